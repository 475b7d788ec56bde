#pragma once
// Where test databases come from. By default each is a new embedded database
// in a temporary directory of the test process. With SHELFWISE_TEST_SERVER
// set to "host:/directory" it is "host:/directory/<unique>.fdb" on that
// Firebird server, reached with the password in SHELFWISE_TEST_PASSWORD.

#include "dbkit/DatabaseAdmin.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dbkit {
class Database;
}

class TestDatabase {
public:
    // Creates a fresh database whose file name starts with `tag`, runs the
    // scripts in order (each through dbkit::runScript) and returns its name.
    // Embedded, the scripts run once per build tree (sharedTemplate()); each
    // database is a copy. Throws dbkit::Error.
    static QString create(const QString& tag, const QStringList& scripts = {});
    // The name for a new database that the caller creates itself (the
    // catalogue fixtures build theirs from the schema); it is dropped with
    // the others at exit unless drop() came first.
    static QString reserve(const QString& tag);
    // A new embedded database that is a copy of the local file `source`
    // (a template made once per process), dropped at exit like the others.
    static QString copyOf(const QString& source, const QString& tag);
    // An embedded database that `build` makes at the name it is given, made
    // once for every test process of this build tree asking for the same
    // kind and key (so the key must hold everything the build depends on),
    // kept between runs. The caller copies it (copyOf) and never attaches it.
    // `suffix` names what the file holds (a database, a backup).
    static QString sharedTemplate(const QString& kind, const QStringList& key,
                                  const std::function<void(const QString& name)>& build,
                                  const QString& suffix = QStringLiteral(".fdb"));
    // A new database on the test server whose file name starts with `tag`,
    // made as `build` makes one. The server restores it from a backup of
    // the first one built for this kind, key and server (a restore costs a
    // fifth of running the scripts); without the backup library in the
    // build, `build` makes each. Dropped at exit like the others.
    static QString createOnServer(const QString& tag, const QString& kind, const QStringList& key,
                                  const std::function<void(const QString& name)>& build);
    // The text of a script file (for schema files kept beside the sources).
    static QString readScript(const QString& path);

    static bool onServer();
    // The password for the test databases (empty for the embedded engine).
    static QString password();
    static dbkit::CreateOptions options();

    // Points `database` at `name` with user sysdba and the test password,
    // login prompt off, and connects it.
    static void connect(dbkit::Database& database, const QString& name);

    // Drops one database made by create(); errors are ignored.
    static void drop(const QString& name);
    // Drops every database this process created (also run at exit).
    static void cleanup();
};
