#pragma once
// Creating, dropping and switching databases, and what the server counts of
// them: the pieces an admin tool, backup and the test fixtures need beside
// the kit's attachment.

#include <QString>
#include <QStringList>

namespace dbkit {

struct CreateOptions {
    QString user = QStringLiteral("SYSDBA");
    QString password;            // ignored by the embedded engine
    int pageSize = 8192;
    QString charset = QStringLiteral("UTF8");
};

// Creates an empty database. `name` is a local path (embedded engine) or
// "host:path" (server). Refuses to overwrite a local file that already exists.
// Throws dbkit::Error with the server's message on failure.
void createDatabase(const QString& name, const CreateOptions& options = {});

// Drops (deletes) a database the caller can attach to.
void dropDatabase(const QString& name, const CreateOptions& options = {});

// Whether the server writes every page through to the disk at once (forced
// writes), and switching it. A bulk load runs several times faster without;
// the setting is the database's own and lasts until switched back.
// Throws dbkit::Error.
bool forcedWrites(const QString& name, const CreateOptions& options = {});
void setForcedWrites(const QString& name, bool on, const CreateOptions& options = {});

// Record versions of one table as the server's statistics count them (what
// "gstat -r -t TABLE" prints): the back versions kept in all, and the most
// any one record has. Old versions are freed only once no transaction that
// could still see them is alive, so these tell whether some workstation
// holds garbage collection back. Reaches the embedded engine of this
// process for a local name. Throws dbkit::Error.
struct RecordVersions {
    qint64 total = 0;
    qint64 max = 0;
};
RecordVersions recordVersions(const QString& name, const QString& table, const CreateOptions& options = {});

// True for a name that the embedded engine would open (no "host:" prefix).
bool isLocalDatabaseName(const QString& name);

} // namespace dbkit
