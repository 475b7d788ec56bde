#include "TestDatabase.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdlib>
#include <memory>

namespace {

QStringList& created()
{
    static QStringList names;
    return names;
}

QTemporaryDir& directory()
{
    static QTemporaryDir dir;
    return dir;
}

void cleanupAtExit()
{
    TestDatabase::cleanup();
}

} // namespace

bool TestDatabase::onServer()
{
    return !qEnvironmentVariableIsEmpty("SHELFWISE_TEST_SERVER");
}

QString TestDatabase::password()
{
    return qEnvironmentVariable("SHELFWISE_TEST_PASSWORD");
}

dbkit::CreateOptions TestDatabase::options()
{
    dbkit::CreateOptions options;
    options.password = password();
    return options;
}

QString TestDatabase::readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw dbkit::Error(QStringLiteral("Cannot read script %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

QString TestDatabase::reserve(const QString& tag)
{
    static bool registered = false;
    if (!registered) {
        // Built before the handler is registered, so they outlive it.
        created();
        directory();
        std::atexit(cleanupAtExit);
        registered = true;
    }
    const QString file = QStringLiteral("%1-%2.fdb").arg(tag, QUuid::createUuid().toString(QUuid::Id128));
    const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
    QString name;
    if (server.isEmpty()) {
        if (!directory().isValid())
            throw dbkit::Error(QStringLiteral("No temporary directory for test databases"));
        name = directory().filePath(file);
    } else {
        name = server + QLatin1Char('/') + file;
    }
    created() << name;
    return name;
}

QString TestDatabase::create(const QString& tag, const QStringList& scripts)
{
    const QString name = reserve(tag);
    dbkit::createDatabase(name, options());
    dbkit::Session session(name, options());
    for (const QString& script : scripts)
        session.runScript(script);
    return name;
}

QString TestDatabase::copyOf(const QString& source, const QString& tag)
{
    const QString name = reserve(tag);
    if (!QFile::copy(source, name))
        throw dbkit::Error(QStringLiteral("Cannot copy %1 to %2").arg(source, name));
    // A copy of a read-only file (a template) must be writable.
    QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
    return name;
}

void TestDatabase::connect(dbkit::Database& database, const QString& name)
{
    database.setDatabaseName(name);
    QStringList params{QStringLiteral("user_name=sysdba"), QStringLiteral("lc_ctype=WIN1251")};
    if (!password().isEmpty())
        params << QStringLiteral("password=") + password();
    database.setParams(params);
    database.setLoginPrompt(false);
    database.connect();
}

void TestDatabase::drop(const QString& name)
{
    created().removeAll(name);
    if (dbkit::isLocalDatabaseName(name)) {
        QFile::remove(name);
        return;
    }
    try {
        dbkit::dropDatabase(name, options());
    } catch (...) {
        // A database still attached by a killed child or a leaked handle is
        // left for the server's administrator; the test result stands.
    }
}

void TestDatabase::cleanup()
{
    const QStringList names = created();
    for (const QString& name : names)
        drop(name);
}
