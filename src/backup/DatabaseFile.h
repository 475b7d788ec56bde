#pragma once
// A database by its name, local or on a server, as a restore meets it: is
// it there, who else has it open, and removing one that a restore made.
// Firebird offers no listing and no renaming of databases on a server, so
// the restore finds its own leftovers by name (DatabaseFile::besides).

#include "backup/DatabaseName.h"

#include <QString>

namespace backup {

enum class Presence {
    Missing,   // no such file
    Present,   // attached and looked at
    Busy,      // there, but the engine will not let us in (shut down while
               // a restore builds it, held by another program, damaged)
};

struct DatabaseState {
    Presence presence = Presence::Missing;
    qint64 others = 0;      // attachments besides ours and the engine's own
    QString engineText;     // why a Busy database could not be attached
};

// Looks at `database` (a full name). Throws dbkit::Error only when the
// server itself cannot be reached.
DatabaseState inspect(const QString& database, const Credentials& credentials);

// Drops `database`. A database being shut down by an interrupted restore is
// waited for up to `patienceMs`. Throws dbkit::Error when it stays in use.
void dropDatabase(const QString& database, const Credentials& credentials, int patienceMs = 20000);
// dropDatabase() that never throws, for cleaning up after a failure that is
// being reported already; a missing database is fine.
void dropQuietly(const QString& database, const Credentials& credentials) noexcept;

// Creates an empty database: the mark a restore leaves while it rebuilds a
// catalogue under its final name. Throws dbkit::Error.
void createMark(const QString& database, const Credentials& credentials);

// "Подключений: 3" in a sentence: the other attachments of a catalogue.
QString attachmentsText(qint64 count);

} // namespace backup
