#pragma once
// Backup and restore of a catalogue in gbak's format through the Services
// API. The backup file always lives on this machine: the service streams it
// to us, so "host:path" databases back up to a local file, and a file is
// written under its final name only once it is complete.

#include "backup/DatabaseName.h"

#include <QString>

#include <functional>

namespace backup {

// Bytes moved so far and the expected total (0 when unknown). Called often;
// keep it cheap.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes a backup of `database` to `file`, replacing an older file of that
// name only when the new one is complete. Throws dbkit::Error; on failure no
// file and no partial file is left under `file`.
void backupDatabase(const QString& database, const QString& file, const Credentials& credentials,
                    const Progress& progress = {});

// Restores `file` into a new database `database`. The engine refuses to
// create over an existing database; `replace` lets it overwrite one.
// Throws dbkit::Error.
void restoreDatabase(const QString& file, const QString& database, const Credentials& credentials,
                     bool replace, const Progress& progress = {});

} // namespace backup
