// Backups of real catalogues through the Services API: taken while the data
// module holds the database open, restored and proven equal, refused over an
// existing database, and failing cleanly where the disk is full or read-only.

#include "DataModuleFixture.h"

#include "backup/DailyBackup.h"
#include "backup/DatabaseName.h"
#include "backup/VerifiedCopy.h"
#include "dbkit/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_AUTOR_SIGN, INDE_, DATA) "
    "values (12, 'Физика твёрдого тела', 1, 1, 1, '22.37', '2001-02-03 04:05:06.7')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, DATA, PHOTO) values (13, 'Без года', current_timestamp, "
    "x'424D0102030400FF')",
    "insert into T_AUTORS_BOOK values (12, 1, 1)",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0012')",
    "insert into T_BETW_INV_NUMBER values (13, 'A-13')",
};

backup::Credentials credentials(const CatalogueFixture& c)
{
    return {QStringLiteral("SYSDBA"), c.options.password};
}

// A plain look at a restored copy, closed before the test goes on.
QVariant scalarIn(const QString& database, const QString& password, const QString& sql)
{
    dbkit::CreateOptions options;
    options.password = password;
    const QString name = data::openConnection(database, options, QStringLiteral("look"));
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::database(name);
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            value = q.value(0);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// A mount namespace of the tool's own: root needs no user namespace (and
// keeps its access to the engine's lock files); anyone else asks for one.
QStringList privateMount()
{
    QStringList args{geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm")};
    if (QProcess::execute(QStringLiteral("unshare"), args + QStringList{QStringLiteral("true")}) != 0)
        return {};
    return args;
}

} // namespace

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    void databaseNames_data();
    void databaseNames();
    void backupWhileTheModuleHoldsTheDatabaseHasThePostedBook();
    void roundTripIsIdenticalAndRefusesAnExistingDatabase();
    void aChangedRestoreIsCaught();
    void anOpenDatabaseIsNotReplaced();
    void failedBackupLeavesNoFileUnderItsName_data();
    void failedBackupLeavesNoFileUnderItsName();
    void dailyBackupOncePerDayKeepsSeven();
};

void BackupTest::databaseNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("service");
    QTest::newRow("local") << "/var/db/cat.fdb" << "" << "/var/db/cat.fdb" << "service_mgr";
    QTest::newRow("relative") << "cat.fdb" << "" << "cat.fdb" << "service_mgr";
    QTest::newRow("server") << "lib:/srv/cat.fdb" << "lib" << "/srv/cat.fdb" << "lib:service_mgr";
    QTest::newRow("port") << "lib/3051:/srv/cat.fdb" << "lib/3051" << "/srv/cat.fdb" << "lib/3051:service_mgr";
    QTest::newRow("colon in file") << "/var/db/a:b.fdb" << "" << "/var/db/a:b.fdb" << "service_mgr";
}

void BackupTest::databaseNames()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QString, service);
    const backup::DatabaseName n = backup::DatabaseName::parse(name);
    QCOMPARE(n.host, host);
    QCOMPARE(n.path, path);
    QCOMPARE(n.serviceName(), service);
    QCOMPARE(n.full(), name);
}

void BackupTest::backupWhileTheModuleHoldsTheDatabaseHasThePostedBook()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.tBooks->insert();
    const int code = dm.tBooks->field("CODE_BOOK")->asInt();
    dm.tBooks->edit();
    dm.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Только что введённая книга"));
    dm.Post();

    // The module keeps its attachment and transaction open all along.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("open.fbk"));
    const backup::BackupReport made = backup::makeBackup(f.catalogue.name, file, credentials(f.catalogue));
    QVERIFY(made.bytes > 0);
    QVERIFY(dm.tBooks->active());
    QVERIFY(QFile::exists(backup::manifestPath(file)));

    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
    const backup::RestoreReport restored = backup::restoreVerified(file, copy, credentials(f.catalogue), false);
    QVERIFY(restored.verified);
    QCOMPARE(scalarIn(copy, QString(), QStringLiteral("select NAME_BOOK from T_BOOKS where CODE_BOOK = %1").arg(code))
                 .toString(),
             QStringLiteral("Только что введённая книга"));
    QCOMPARE(restored.manifest, made.manifest);
}

void BackupTest::roundTripIsIdenticalAndRefusesAnExistingDatabase()
{
    CatalogueFixture source;
    {
        QSqlDatabase db = source.db();
        for (const QString& statement : kSeed)
            QVERIFY2(QSqlQuery(db).exec(statement), qPrintable(statement));
        db.commit();
    }
    source.detach();
    const backup::Credentials login = credentials(source);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("round.fbk"));
    backup::makeBackup(source.name, file, login);

    // The copy goes where the source is: beside it on the server, or local.
    const backup::DatabaseName where = backup::DatabaseName::parse(source.name);
    const QString copy = where.isLocal() ? dir.filePath(QStringLiteral("round.fdb"))
                                         : source.name + QStringLiteral(".round.fdb");
    const backup::RestoreReport first = backup::restoreVerified(file, copy, login, false);
    QVERIFY(first.verified);
    QCOMPARE(backup::readManifest(copy, login), backup::readManifest(source.name, login));
    // Every table of the schema is counted, not only those with rows.
    QVERIFY(first.manifest.tables.size() >= 33);
    const auto books = std::find_if(first.manifest.tables.cbegin(), first.manifest.tables.cend(),
                                    [](const backup::TableSum& t) { return t.table == QLatin1String("T_BOOKS"); });
    QVERIFY(books != first.manifest.tables.cend());
    QCOMPARE(books->rows, 2);

    // A second restore to the same name is refused and leaves the copy as it was.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, copy, login, false));
    QCOMPARE(backup::readManifest(copy, login), first.manifest);
    // Asked to, it replaces it; against the live source as well as the manifest.
    const backup::RestoreReport again = backup::restoreVerified(file, copy, login, true, source.name);
    QVERIFY(again.verified);
    if (!where.isLocal()) {
        dbkit::CreateOptions options;
        options.password = login.password;
        dbkit::dropDatabase(copy, options);
    }
}

void BackupTest::aChangedRestoreIsCaught()
{
    CatalogueFixture source;
    {
        QSqlDatabase db = source.db();
        for (const QString& statement : kSeed)
            QVERIFY(QSqlQuery(db).exec(statement));
        db.commit();
    }
    source.detach();
    const backup::Credentials login = credentials(source);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.fbk"));
    const backup::Manifest before = backup::makeBackup(source.name, file, login).manifest;

    // One changed value, one changed picture byte, one row more: each is named.
    {
        QSqlDatabase db = source.db();
        QVERIFY(QSqlQuery(db).exec("update T_BOOKS set INDE_ = '22.38' where CODE_BOOK = 12"));
        QVERIFY(QSqlQuery(db).exec("update T_BOOKS set PHOTO = x'424D0102030400FE' where CODE_BOOK = 13"));
        QVERIFY(QSqlQuery(db).exec("insert into T_BETW_INV_NUMBER values (13, 'A-14')"));
        db.commit();
    }
    source.detach();
    QStringList diff = backup::differences(before, backup::readManifest(source.name, login));
    // The quick-find index and the history of changes follow every change
    // of a book: their own tables (and the history's sequence) differ too,
    // which says nothing more.
    diff.removeIf([](const QString& line) {
        return line.startsWith(u"T_FIND_") || line.startsWith(u"T_HISTORY") || line.contains(u"G_T_HISTORY");
    });
    QCOMPARE(diff.size(), 2);
    QVERIFY2(diff[0].startsWith(u"T_BETW_INV_NUMBER: 3 строк, в источнике 2"), qPrintable(diff[0]));
    QVERIFY2(diff[1].startsWith(u"T_BOOKS: значения"), qPrintable(diff[1]));

    // Restoring the old backup "against" the changed source fails, and
    // leaves no database behind.
    const QString copy = dir.filePath(QStringLiteral("c.fdb"));
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, copy, login, false, source.name));
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("c.fdb*")}, QDir::Files), QStringList());
}

void BackupTest::anOpenDatabaseIsNotReplaced()
{
    DataModuleFixture f(kSeed);
    if (!backup::DatabaseName::parse(f.catalogue.name).isLocal())
        QSKIP("a server guards its own databases");
    TDM_frm& dm = f.start();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("held.fbk"));
    backup::makeBackup(f.catalogue.name, file, {});
    const backup::Manifest before = backup::readManifest(f.catalogue.name, {});

    // Held by this process's engine: the monitoring table shows the module.
    try {
        backup::restoreVerified(file, f.catalogue.name, {}, true);
        QFAIL("an open database was replaced");
    } catch (const dbkit::Error& e) {
        QVERIFY2(e.message().contains(u"открыта"), qPrintable(e.message()));
    }
    // Held by another process: the tool's engine cannot even attach.
    QProcess tool;
    tool.start(QStringLiteral(SHELFWISE_ADMIN_BINARY),
               {QStringLiteral("restore"), file, f.catalogue.name, QStringLiteral("--replace")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(u"занята или недоступна"),
             "the tool replaced a database another program holds open");

    QVERIFY(dm.tBooks->active());
    QCOMPARE(backup::readManifest(f.catalogue.name, {}), before);
    QCOMPARE(QDir(QFileInfo(f.catalogue.name).path()).entryList({QStringLiteral("*.restoring-*")}, QDir::Files),
             QStringList());
}

void BackupTest::failedBackupLeavesNoFileUnderItsName_data()
{
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<QString>("message");
    QTest::newRow("full") << "size=64k" << "No space left on device";
    QTest::newRow("read-only") << "ro" << "Read-only file system|not writable";
}

void BackupTest::failedBackupLeavesNoFileUnderItsName()
{
    QFETCH(QString, mountOptions);
    QFETCH(QString, message);
    const QStringList unshare = privateMount();
    if (unshare.isEmpty())
        QSKIP("no private mount namespace here (unshare)");
    CatalogueFixture source;
    {
        QSqlDatabase db = source.db();
        for (const QString& statement : kSeed)
            QVERIFY(QSqlQuery(db).exec(statement));
        db.commit();
    }
    source.detach();

    // The place is a small or read-only tmpfs in a mount namespace of the
    // tool's own, holding the previous backup; the tool runs inside it.
    QTemporaryDir dir;
    const QString place = dir.filePath(QStringLiteral("place"));
    QVERIFY(QDir().mkpath(place));
    const QString script = QStringLiteral(
        "set -e; mount -t tmpfs -o size=64k tmpfs \"$1\"; printf old > \"$1/cat.fbk\"; "
        "mount -o remount,%1 \"$1\"; "
        "rc=0; \"$2\" backup \"$3\" \"$1/cat.fbk\" || rc=$?; ls -A \"$1\"; cat \"$1/cat.fbk\"; echo; exit $rc")
                               .arg(mountOptions);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), source.options.password);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("unshare"), unshare + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), script,
                                           QStringLiteral("sh"), place, QStringLiteral(SHELFWISE_ADMIN_BINARY),
                                           source.name});
    QVERIFY(tool.waitForFinished(60000));
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(err.contains(u"файл копии") && err.contains(QRegularExpression(message)), qPrintable(err));
    // Only the previous backup is there, untouched: no partial file, no temporary.
    QCOMPARE(out, QStringLiteral("cat.fbk\nold\n"));
}

void BackupTest::dailyBackupOncePerDayKeepsSeven()
{
    // The daily backup is for a local catalogue, whatever the suite runs on.
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("local.fdb"));
    data::createCatalogue(database);
    const QString programDir = dir.path() + QLatin1Char('/');
    backup::DailyBackup daily(programDir);
    const QDate day(2026, 12, 1);
    QVERIFY(!daily.enabled());
    QCOMPARE(daily.runAtExit(database, day), std::nullopt);  // off by default
    daily.setEnabled(true);
    QVERIFY(backup::DailyBackup(programDir).enabled());

    for (int i = 0; i < 9; ++i)
        QVERIFY(daily.runAtExit(database, day.addDays(i)));
    QCOMPARE(daily.runAtExit(database, day.addDays(8)), std::nullopt);  // once a day
    QCOMPARE(daily.existing().size(), backup::DailyBackup::kKeep);
    QCOMPARE(daily.existing().first(), QStringLiteral("shelfwise-2026-12-09.fbk"));
    QCOMPARE(daily.existing().last(), QStringLiteral("shelfwise-2026-12-03.fbk"));
    // Each file keeps its manifest; the pruned ones lost theirs too.
    QCOMPARE(QDir(daily.folder()).entryList(QDir::Files).size(), 2 * backup::DailyBackup::kKeep);
}

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
