#include "TestDatabase.h"

#ifdef SHELFWISE_TEST_RESTORE
#include "backup/Backup.h"
#endif
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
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
    // Id128 is 32 hex digits without braces or hyphens, so tag "uikit" gives "uikit-<32
    // digits>.fdb" and parallel runs on one server don't collide.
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
    // Recorded before the database exists, so one that fails halfway through create() is still
    // dropped at exit.
    created() << name;
    return name;
}

QString TestDatabase::create(const QString& tag, const QStringList& scripts)
{
    const auto build = [&scripts](const QString& name) {
        dbkit::createDatabase(name, options());
        dbkit::Session session(name, options());
        for (const QString& script : scripts)
            session.runScript(script);
    };
    if (onServer())
        return createOnServer(tag, QStringLiteral("db"), scripts, build);
    // Embedded, the scripts run once per build tree: every database of the
    // same scripts is a copy of the one built first (a file copy is a
    // thousandth of the time).
    return copyOf(sharedTemplate(QStringLiteral("db"), scripts, build), tag);
}

QString TestDatabase::createOnServer(const QString& tag, const QString& kind, const QStringList& key,
                                     const std::function<void(const QString& name)>& build)
{
    const QString name = reserve(tag);
#ifdef SHELFWISE_TEST_RESTORE
    const backup::Credentials credentials{options().user, password()};
    // The backup is this machine's file (the service streams it), so the
    // server may be another machine; its name is part of the key.
    QStringList serverKey = key;
    serverKey << qEnvironmentVariable("SHELFWISE_TEST_SERVER");
    const QString file = sharedTemplate(QStringLiteral("server-") + kind, serverKey,
                                        [&](const QString& backupFile) {
        const QString source = reserve(QStringLiteral("template-") + kind);
        build(source);
        backup::backupDatabase(source, backupFile, credentials);
        drop(source);
    }, QStringLiteral(".fbk"));
    backup::restoreDatabase(file, name, credentials, false);
#else
    build(name);
#endif
    return name;
}

QString TestDatabase::sharedTemplate(const QString& kind, const QStringList& key,
                                     const std::function<void(const QString& name)>& build,
                                     const QString& suffix)
{
    static QHash<QString, QString> known;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(kind.toUtf8());
    QDateTime built;  // when the newest library that builds templates was
#ifdef SHELFWISE_TEST_TEMPLATE_BUILDERS
    for (const QString& library : QStringLiteral(SHELFWISE_TEST_TEMPLATE_BUILDERS).split(QLatin1Char('|'))) {
        const QDateTime time = QFileInfo(library).lastModified();
        hash.addData(QByteArray::number(time.toMSecsSinceEpoch()));
        built = std::max(built, time);
    }
#endif
    for (const QString& part : key) {
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(part.toUtf8());
    }
    const QString id = kind + QLatin1Char('-') + QString::fromLatin1(hash.result().toHex().left(20));
    if (const auto it = known.constFind(id); it != known.constEnd())
        return it.value();

    QString folder = qEnvironmentVariable("SHELFWISE_TEST_TEMPLATES");
#ifdef SHELFWISE_TEST_TEMPLATES_DIR
    if (folder.isEmpty())
        folder = QStringLiteral(SHELFWISE_TEST_TEMPLATES_DIR);
#endif
    QString file;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        // No shared place: one template for this process, dropped with it.
        if (suffix == QLatin1String(".fdb")) {
            file = reserve(QStringLiteral("template-") + kind);
        } else {
            file = directory().filePath(id + suffix);
        }
        build(file);
    } else {
        file = QDir(folder).filePath(id + suffix);
        // Test processes start side by side: one builds, the others wait
        // for it. The template appears under its name only when whole.
        QLockFile lock(file + QStringLiteral(".lock"));
        lock.setStaleLockTime(10 * 60 * 1000);
        if (!lock.tryLock(10 * 60 * 1000))
            throw dbkit::Error(QStringLiteral("Cannot lock the test template %1").arg(file));
        if (!QFileInfo::exists(file)) {
            // Templates older than the libraries were built by a previous
            // build of them: no key names them any more.
            if (built.isValid()) {
                const QDir dir(folder);
                for (const QFileInfo& old :
                     dir.entryInfoList({QStringLiteral("*.fdb"), QStringLiteral("*.fbk")}, QDir::Files))
                    if (old.lastModified() < built)
                        QFile::remove(old.filePath());
            }
            const QString part = file + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
            QFile::remove(part);
            try {
                build(part);
            } catch (...) {
                QFile::remove(part);
                throw;
            }
            if (!QFile::rename(part, file)) {
                QFile::remove(part);
                throw dbkit::Error(QStringLiteral("Cannot keep the test template %1").arg(file));
            }
        }
    }
    known.insert(id, file);
    return file;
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
    // Off the list first, whatever happens next, so cleanup() doesn't try the same name again.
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
    // A copy, because drop() removes names from the list while this loop runs over them.
    const QStringList names = created();
    for (const QString& name : names)
        drop(name);
}
