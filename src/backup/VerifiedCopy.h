#pragma once
// Backups that can be proven: a backup file travels with the manifest of the
// database it was made from, and a restore is checked against it (or against
// the source database itself) before it takes the target's name.

#include "backup/Backup.h"
#include "backup/Manifest.h"

#include <optional>

namespace backup {

struct BackupReport {
    qint64 bytes = 0;
    Manifest manifest;
};

// backupDatabase(), then the source's manifest beside the file
// (manifestPath). Throws dbkit::Error.
BackupReport makeBackup(const QString& database, const QString& file, const Credentials& credentials,
                        const Progress& progress = {});

struct RestoreReport {
    Manifest manifest;      // of the restored database
    bool verified = false;  // compared with a manifest and found equal
};

// Restores `file` into `database`. A local target is restored under a
// temporary name beside it and renamed only after the check passed, so a
// failed restore never touches an existing database. The check uses
// `source` when given, else the manifest beside the file; with neither the
// report says unverified. A difference is an error (dbkit::Error naming the
// tables) and the restored copy is removed.
RestoreReport restoreVerified(const QString& file, const QString& database, const Credentials& credentials,
                              bool replace, const std::optional<QString>& source = {},
                              const Progress& progress = {});

} // namespace backup
