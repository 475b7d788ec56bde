#pragma once
// Backups that can be proven: a backup file travels with the manifest of
// what it holds, and a restore is checked against it (or against a source
// database) before it takes the target's name.

#include "backup/Backup.h"
#include "backup/Manifest.h"

#include <optional>

namespace backup {

struct BackupReport {
    qint64 bytes = 0;
    Manifest manifest;
};

// backupDatabase(), proven by restoring the file into a temporary database
// on this machine; the manifest beside the file (manifestPath) is read from
// that restored copy, so it describes exactly what the file holds even when
// desks wrote to the catalogue meanwhile. An older backup of that name is
// replaced only by a proven one. Throws dbkit::Error (a Russian sentence,
// the engine's text below).
BackupReport makeBackup(const QString& database, const QString& file, const Credentials& credentials,
                        const Progress& progress = {});

struct RestoreReport {
    Manifest manifest;      // of the restored database
    bool verified = false;  // compared with a manifest and found equal
};

// Restores `file` into `database`, all or nothing. The backup is restored
// under a temporary name beside the target (on a server, in the same
// directory through the server) and checked against `source` when given,
// else the manifest beside the file; only a proven copy takes the target's
// name. With `replace` an existing catalogue is replaced, never while others
// have it open and never by an unproven copy; on a server, where databases
// cannot be renamed, the old catalogue is first copied beside itself and
// proven, and put back should the last step fail. A failure or an
// interruption (a stale temporary of a killed run is removed by the next
// call) leaves the target as it was. Without a manifest and a source the
// restore to a new name is reported unverified. Throws dbkit::Error (a
// Russian sentence, the engine's text below); whatever `progress` throws
// cancels, with the same guarantees, and is passed on.
RestoreReport restoreVerified(const QString& file, const QString& database, const Credentials& credentials,
                              bool replace, const std::optional<QString>& source = {},
                              const Progress& progress = {});

// The names a restore into `database` uses beside it on a server: the
// copy being proven, the proven old catalogue, and the mark that the
// target itself is being rebuilt.
struct SideNames {
    QString restoring;
    QString previous;
    QString rebuilding;
    static SideNames of(const QString& database);
};

} // namespace backup
