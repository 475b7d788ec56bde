// Backups of real catalogues through the Services API: taken while the data
// module holds the database open, restored and proven equal, refused over an
// existing database, and failing cleanly where the disk is full or read-only.

#include "DataModuleFixture.h"
#include "TestDatabase.h"

#include "backup/DailyBackup.h"
#include "backup/DatabaseFile.h"
#include "backup/DatabaseName.h"
#include "backup/VerifiedCopy.h"
#include "dbkit/Error.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

// Codes come before the rows that use them: publisher, year, sign and author 1 are in place when
// book 12 and T_AUTORS_BOOK name them. Several tests lean on these values: damage() looks for the
// bytes 22.37 in a backup, and others count two rows in T_BOOKS and two in T_BETW_INV_NUMBER. A
// change here has to be followed there.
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

// The password is the fixture's own, so the backup calls log in to the same engine the catalogue
// was created on.
backup::Credentials credentials(const CatalogueFixture& c)
{
    return {QStringLiteral("SYSDBA"), c.options.password};
}

// A plain look at a restored copy, closed before the test goes on.
QVariant scalarIn(const QString& database, const QString& password, const QString& sql)
{
    dbkit::CreateOptions options;
    options.password = password;
    // An engine error becomes a null QVariant, so a copy that cannot be opened shows up as a
    // failed comparison in the calling test, with no exception escaping from it. The session is a
    // local of this block and is closed on return.
    try {
        dbkit::Session look(database, options);
        return look.scalar(sql);
    } catch (const dbkit::Error&) {
        return {};
    }
}

// A mount namespace of the tool's own: root needs no user namespace (and
// keeps its access to the engine's lock files); anyone else asks for one.
QStringList privateMount()
{
    // With -r the caller is mapped to root inside a new user namespace, which is what lets an
    // ordinary user mount there.
    QStringList args{geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm")};
    // A trial run of `true` shows whether the machine permits this. QProcess::execute gives a
    // negative number when unshare cannot be started or crashes, so a missing tool also ends in
    // the empty list, which the caller takes as a reason to skip.
    if (QProcess::execute(QStringLiteral("unshare"), args + QStringList{QStringLiteral("true")}) != 0)
        return {};
    return args;
}

// A catalogue seeded with kSeed, no longer attached by the fixture.
void seed(CatalogueFixture& c)
{
    // The commit has to come before the detach, or the rows would not be there for the connections
    // that open the catalogue next. Detaching matters for a local catalogue, which another process
    // cannot attach while this one holds it open.
    dbkit::Session& db = c.db();
    for (const QString& statement : kSeed) {
        try {
            db.exec(statement);
        } catch (const dbkit::Error& e) {
            // qFatal ends the whole run: with half of the seed in place, the row counts and
            // checksums compared later would fail for reasons that have nothing to do with
            // backups.
            qFatal("seed failed: %s\n%s", qPrintable(statement), qPrintable(e.message()));
        }
    }
    db.commit();
    c.detach();
}

// A new database name where the catalogue lives: beside it on the server,
// in the test's directory when local.
QString besides(const CatalogueFixture& c, const QString& file)
{
    // With file "new.fdb", a local catalogue gives new.fdb in the fixture's temporary directory,
    // while a server one gives its own name followed by ".new.fdb". The second form keeps the new
    // database on the same server and in a place where it can already create files.
    return backup::DatabaseName::parse(c.name).isLocal() ? c.dir.filePath(file) : c.name + QLatin1Char('.') + file;
}

// What a restore into `database` may have left: its temporaries and marks.
QStringList leftovers(const QString& database, const backup::Credentials& login)
{
    // An empty list means the restore tidied up. How it is found depends on where the database
    // lives, since a server's directory cannot be listed from here.
    QStringList found;
    const backup::DatabaseName name = backup::DatabaseName::parse(database);
    if (name.isLocal()) {
        const QFileInfo target(database);
        // For a target cat.fdb the pattern is "cat.fdb.*", which finds cat.fdb.restoring-123 but
        // not cat.fdb itself, as a dot must follow the full name. Backups and their checksum files
        // may share that prefix and are dropped from the result.
        found = target.absoluteDir().entryList({target.fileName() + QStringLiteral(".*")}, QDir::Files);
        found.removeIf([](const QString& f) { return f.endsWith(QLatin1String(".fbk")) || f.endsWith(u".sums"); });
    } else {
        // On a server the three side names a restore works with are asked for one by one. Whatever
        // is not plainly Missing counts as left behind, so a side database that is there but
        // cannot be opened is reported too.
        const backup::SideNames side = backup::SideNames::of(database);
        for (const QString& n : {side.restoring, side.previous, side.rebuilding})
            if (backup::inspect(n, login).presence != backup::Presence::Missing)
                found << n;
    }
    return found;
}

// Every answer but Missing counts as existing, so a database that is present but busy or
// unreadable does not pass for an absent one.
bool exists(const QString& database, const backup::Credentials& login)
{
    return backup::inspect(database, login).presence != backup::Presence::Missing;
}

// The damaged copies of a sound backup a librarian may come with.
enum class Damage { Cut, FlippedValue, FlippedHeader, WrongFile, NoSums };

// Writes an altered copy of `sound` to `file` and leaves `sound` as it is. The manifest is copied
// along first, so in every case but NoSums the restore has the true sums to compare with.
// QFile::copy does not overwrite, so `file` should be a name not used before.
void damage(const QString& sound, const QString& file, Damage how)
{
    QFile in(sound);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    QFile::copy(backup::manifestPath(sound), backup::manifestPath(file));
    switch (how) {
    case Damage::Cut:
        bytes.truncate(bytes.size() / 2);
        break;
    case Damage::FlippedValue: {
        // A value the engine cannot tell from a sound one: only the sums can.
        const qsizetype at = bytes.indexOf(QByteArray("22.37"));
        // indexOf gives -1 when the text is not found, and -1 + 4 would then change byte 3, near
        // the start of the file: a different damage from the one this case is about.
        QVERIFY(at > 0);
        // Index 4 of "22.37" is the 7, so the value becomes 22.38. The length stays the same and
        // nothing after it moves, which keeps the file readable for the engine.
        bytes[at + 4] = '8';
        break;
    }
    case Damage::FlippedHeader:
        // Inverts the 32 bytes from 8 to 39. Flipping every bit guarantees that each of them
        // really changes, whatever it held; writing a fixed value could by chance leave some as
        // they were.
        for (int i = 8; i < 40; ++i)
            bytes[i] = char(~bytes[i]);
        break;
    case Damage::WrongFile:
        // The line is 39 characters long, so this makes a text of 15,600 bytes: a file that is not
        // short, yet has nothing of a backup in it.
        bytes = QByteArray("This is a list of books, not a backup.\n").repeated(400);
        break;
    case Damage::NoSums:
        // The backup's bytes stay sound here; the missing manifest is the sole ground for refusing
        // it.
        QFile::remove(backup::manifestPath(file));
        break;
    }
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

} // namespace

// Needed before Damage can be a column type in addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class BackupTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the private slots by name and runs them in this order. One ending in _data
    // fills the table for the slot with the same name without the ending, so the two must be
    // renamed together.
    void theManifestHashesTheBytesEarlierCopiesWereSummedFrom();
    void backupWhileTheModuleHoldsTheDatabaseHasThePostedBook();
    void roundTripIsIdenticalAndRefusesAnExistingDatabase();
    void aChangedRestoreIsCaught();
    void anOpenDatabaseIsNotReplaced();
    void failedBackupLeavesNoFileUnderItsName_data();
    void failedBackupLeavesNoFileUnderItsName();
    void dailyBackupOncePerDayKeepsSeven();
    void aDamagedBackupChangesNothing_data();
    void aDamagedBackupChangesNothing();
    void aBackupTakenWhileADeskCommitsRestoresAndPasses();
    void refusalsAreASentenceWithTheEngineTextBelow_data();
    void refusalsAreASentenceWithTheEngineTextBelow();
    void aKilledRestoreLeavesTheCatalogueAndTheNextCallCleansUp_data();
    void aKilledRestoreLeavesTheCatalogueAndTheNextCallCleansUp();
};

// The .sums files written so far must go on verifying: every column type
// the engine stores, read as stored, gives the checksum it gave when they
// were written.
void BackupTest::theManifestHashesTheBytesEarlierCopiesWereSummedFrom()
{
    // T_EVERY gets three rows: one with a value in every column, one with a zero and empty
    // strings, and one that is NULL but for the boolean. Together they cover the difference
    // between empty and absent, negative numbers, fractions of a second, and Cyrillic in two
    // character sets.
    const QString name = TestDatabase::create(QStringLiteral("sums"), {QStringLiteral(
        "CREATE TABLE T_EVERY (I SMALLINT, L INTEGER, B BIGINT, N NUMERIC(18,4), D DECIMAL(9,2), "
        "F FLOAT, DP DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP, OK BOOLEAN, "
        "C CHAR(3), V VARCHAR(20), W VARCHAR(10) CHARACTER SET WIN1251, O CHAR(4) CHARACTER SET OCTETS, "
        "MT BLOB SUB_TYPE TEXT, MW BLOB SUB_TYPE TEXT CHARACTER SET WIN1251, BB BLOB SUB_TYPE BINARY);\n"
        "CREATE TABLE T_EMPTY (X INTEGER);\n"
        "CREATE GENERATOR G_EVERY;\n"
        "SET GENERATOR G_EVERY TO 4711;\n"
        "INSERT INTO T_EVERY VALUES (-7, 123456, -9000000000, 12.3456, -0.5, 1.5, 2.25, '1999-12-31', "
        "'23:59:58.1234', '2001-02-03 04:05:06.7', TRUE, 'Жу', 'Физика твёрдого тела', 'Ёлка', x'00FF10AB', "
        "'Заметки о книге', 'Аннотация', x'424D0102030400FF');\n"
        "INSERT INTO T_EVERY (I, C, V) VALUES (0, '', '');\n"
        "INSERT INTO T_EVERY (OK) VALUES (FALSE);\n")});
    // Comparing the text, not just the parsed manifest, also pins the layout of the file: the
    // heading line, tabs between fields, tables by name with their row counts, then generators
    // with their values. T_EMPTY must be listed even with 0 rows.
    const backup::Manifest m = backup::readManifest(name, {QStringLiteral("SYSDBA"), TestDatabase::password()});
    QCOMPARE(m.toText(), QByteArray("shelfwise-manifest 1\n"
                                    "table\tT_EMPTY\t0\t00000000000000000000000000000000\n"
                                    "table\tT_EVERY\t3\td772436fa012288442f82ceff8231221\n"
                                    "generator\tG_EVERY\t4711\n"));
    TestDatabase::drop(name);
}

void BackupTest::backupWhileTheModuleHoldsTheDatabaseHasThePostedBook()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.tBooks->insert();
    // The code is read straight after insert(), so it is already assigned by then. It is kept to
    // find this one book in the restored copy later.
    const int code = dm.tBooks->field("CODE_BOOK")->asInt();
    dm.tBooks->edit();
    dm.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Только что введённая книга"));
    dm.Post();

    // The module keeps its attachment and transaction open all along.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("open.fbk"));
    // makeBackup is given a name and a login, not the module's session, so it sees the new book
    // only if Post() really committed it.
    const backup::BackupReport made = backup::makeBackup(f.catalogue.name, file, credentials(f.catalogue));
    QVERIFY(made.bytes > 0);
    // The backup must not have closed the dataset the librarian is working in.
    QVERIFY(dm.tBooks->active());
    QVERIFY(QFile::exists(backup::manifestPath(file)));

    const QString copy = dir.filePath(QStringLiteral("copy.fdb"));
    const backup::RestoreReport restored = backup::restoreVerified(file, copy, credentials(f.catalogue), false);
    QVERIFY(restored.verified);
    QCOMPARE(scalarIn(copy, QString(), QStringLiteral("select NAME_BOOK from T_BOOKS where CODE_BOOK = %1").arg(code))
                 .toString(),
             QStringLiteral("Только что введённая книга"));
    // Ties the two ends together: what was summed when the backup was made is what the restored
    // copy was checked against.
    QCOMPARE(restored.manifest, made.manifest);
}

void BackupTest::roundTripIsIdenticalAndRefusesAnExistingDatabase()
{
    CatalogueFixture source;
    {
        dbkit::Session& db = source.db();
        for (const QString& statement : kSeed)
            db.exec(statement);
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
    // The false refuses to replace an existing database; at this point `copy` does not exist yet,
    // so the restore goes ahead.
    const backup::RestoreReport first = backup::restoreVerified(file, copy, login, false);
    QVERIFY(first.verified);
    // Both manifests are read afresh from the two databases, so the equality does not rest on what
    // the restore reported about itself.
    QCOMPARE(backup::readManifest(copy, login), backup::readManifest(source.name, login));
    // Every table of the schema is counted, not only those with rows.
    QVERIFY(first.manifest.tables.size() >= 33);
    const auto books = std::find_if(first.manifest.tables.cbegin(), first.manifest.tables.cend(),
                                    [](const backup::TableSum& t) { return t.table == QLatin1String("T_BOOKS"); });
    QVERIFY(books != first.manifest.tables.cend());
    // Two, because kSeed inserts books 12 and 13.
    QCOMPARE(books->rows, 2);

    // A second restore to the same name is refused and leaves the copy as it was.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, copy, login, false));
    QCOMPARE(backup::readManifest(copy, login), first.manifest);
    // Asked to, it replaces it; against the live source as well as the manifest.
    const backup::RestoreReport again = backup::restoreVerified(file, copy, login, true, source.name);
    QVERIFY(again.verified);
    // A local copy goes away with the temporary directory. One on the server lies outside it and
    // has to be dropped by name.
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
        dbkit::Session& db = source.db();
        for (const QString& statement : kSeed)
            db.exec(statement);
        db.commit();
    }
    source.detach();
    const backup::Credentials login = credentials(source);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("b.fbk"));
    // This manifest describes the seed and is kept as the reference; the source is edited below,
    // after the backup is finished.
    const backup::Manifest before = backup::makeBackup(source.name, file, login).manifest;

    // One changed value, one changed picture byte, one row more: each is named.
    {
        dbkit::Session& db = source.db();
        // exec() gives the number of rows changed. Checking for 1 makes sure the edit took place,
        // since an update that matched nothing would leave no difference to find.
        QCOMPARE(db.exec("update T_BOOKS set INDE_ = '22.38' where CODE_BOOK = 12"), 1);
        QCOMPARE(db.exec("update T_BOOKS set PHOTO = x'424D0102030400FE' where CODE_BOOK = 13"), 1);
        db.exec("insert into T_BETW_INV_NUMBER values (13, 'A-14')");
        db.commit();
    }
    source.detach();
    // The first argument plays the source and the second the copy, which is why the expected text
    // below says 3 rows against 2 in the source.
    QStringList diff = backup::differences(before, backup::readManifest(source.name, login));
    // The quick-find index and the history of changes follow every change
    // of a book: their own tables (and the history's sequence) differ too,
    // which says nothing more.
    diff.removeIf([](const QString& line) {
        return line.startsWith(u"T_FIND_") || line.startsWith(u"T_HISTORY") || line.contains(u"G_T_HISTORY");
    });
    // Three edits give two lines: the changed value and the changed picture byte both fall in
    // T_BOOKS, which has a single checksum, and the extra row falls in T_BETW_INV_NUMBER.
    QCOMPARE(diff.size(), 2);
    QVERIFY2(diff[0].startsWith(u"T_BETW_INV_NUMBER: 3 строк, в источнике 2"), qPrintable(diff[0]));
    QVERIFY2(diff[1].startsWith(u"T_BOOKS: значения"), qPrintable(diff[1]));

    // Restoring the old backup "against" the changed source fails, and
    // leaves no database behind.
    const QString copy = dir.filePath(QStringLiteral("c.fdb"));
    // The file agrees with its own manifest, so the failure can come only from the last argument,
    // which asks for a comparison with the source as it is now.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, copy, login, false, source.name));
    QVERIFY(!QFile::exists(copy));
    // The trailing star also matches names that merely begin with c.fdb, so temporaries would be
    // seen as well as the copy.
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
    // Taken while the module is running and before the first attempt, to compare with the state
    // after both refusals.
    const backup::Manifest before = backup::readManifest(f.catalogue.name, {});

    // Held by this process's engine: the monitoring table shows the module.
    try {
        backup::restoreVerified(file, f.catalogue.name, {}, true);
        QFAIL("an open database was replaced");
    } catch (const dbkit::Error& e) {
        QVERIFY2(e.message().contains(u"открыт на других рабочих местах"), qPrintable(e.message()));
    }
    // Held by another process: the tool's engine cannot even attach.
    QProcess tool;
    // The tool runs as a separate process with an engine of its own, so it meets the lock this
    // process holds, where the call above was stopped by the list of connections.
    tool.start(QStringLiteral(SHELFWISE_ADMIN_BINARY),
               {QStringLiteral("restore"), file, f.catalogue.name, QStringLiteral("--replace")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(u"занят или недоступен"),
             "the tool replaced a database another program holds open");

    // After both refusals the module must still have its table open, the content must be unchanged
    // and no temporary may lie beside the catalogue.
    QVERIFY(dm.tBooks->active());
    QCOMPARE(backup::readManifest(f.catalogue.name, {}), before);
    QCOMPARE(QDir(QFileInfo(f.catalogue.name).path()).entryList({QStringLiteral("*.restoring-*")}, QDir::Files),
             QStringList());
}

void BackupTest::failedBackupLeavesNoFileUnderItsName_data()
{
    QTest::addColumn<QString>("mountOptions");
    QTest::addColumn<QString>("message");
    // The first column is put into the script's remount command; the second is a regular
    // expression, so the bar in the read-only row accepts either wording.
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
        dbkit::Session& db = source.db();
        for (const QString& statement : kSeed)
            db.exec(statement);
        db.commit();
    }
    source.detach();

    // The place is a small or read-only tmpfs in a mount namespace of the
    // tool's own, holding the previous backup; the tool runs inside it.
    QTemporaryDir dir;
    const QString place = dir.filePath(QStringLiteral("place"));
    QVERIFY(QDir().mkpath(place));
    // The arguments after the script become $0 "sh", $1 the place, $2 the tool and $3 the
    // catalogue. The old backup is written before the remount, since a read-only place would
    // refuse it. Under set -e a failing tool would end the script, so `|| rc=$?` keeps its code,
    // lets the listing and the old file be printed, and hands the code on at the end.
    const QString script = QStringLiteral(
        "set -e; mount -t tmpfs -o size=64k tmpfs \"$1\"; printf old > \"$1/cat.fbk\"; "
        "mount -o remount,%1 \"$1\"; "
        "rc=0; \"$2\" backup \"$3\" \"$1/cat.fbk\" || rc=$?; ls -A \"$1\"; cat \"$1/cat.fbk\"; echo; exit $rc")
                               .arg(mountOptions);
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The Firebird client takes the password from this variable, so it need not appear among the
    // arguments. The environment passes through unshare and sh to the tool.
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
    CatalogueFixture::createLocal(database);
    const QString programDir = dir.path() + QLatin1Char('/');
    backup::DailyBackup daily(programDir);
    // A fixed date is passed in place of today's, so nine days can be played through at once and
    // the file names are known beforehand.
    const QDate day(2026, 12, 1);
    QVERIFY(!daily.enabled());
    QCOMPARE(daily.runAtExit(database, day), std::nullopt);  // off by default
    daily.setEnabled(true);
    // A second object for the same directory sees the setting, so it is stored on disk and
    // outlives the object that changed it.
    QVERIFY(backup::DailyBackup(programDir).enabled());

    // Nine runs cover 1 to 9 December. Keeping seven prunes the 1st and 2nd, which leaves the 9th
    // as the first name and the 3rd as the last: existing() lists the newest first.
    for (int i = 0; i < 9; ++i)
        QVERIFY(daily.runAtExit(database, day.addDays(i)));
    QCOMPARE(daily.runAtExit(database, day.addDays(8)), std::nullopt);  // once a day
    QCOMPARE(daily.existing().size(), backup::DailyBackup::kKeep);
    QCOMPARE(daily.existing().first(), QStringLiteral("shelfwise-2026-12-09.fbk"));
    QCOMPARE(daily.existing().last(), QStringLiteral("shelfwise-2026-12-03.fbk"));
    // Each file keeps its manifest; the pruned ones lost theirs too.
    QCOMPARE(QDir(daily.folder()).entryList(QDir::Files).size(), 2 * backup::DailyBackup::kKeep);
}

void BackupTest::aDamagedBackupChangesNothing_data()
{
    QTest::addColumn<Damage>("how");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("sentence");
    const QString unreadable = QStringLiteral("не восстанавливается: файл обрезан, повреждён или не является");
    const QString unequal = QStringLiteral("Восстановленная база не совпадает с источником");
    // Four kinds of damage in two places give eight rows, and the missing sums below make nine. A
    // flipped value has a sentence of its own because the engine restores such a file without
    // complaint and the comparison with the sums is what stops it.
    for (const bool replace : {true, false}) {
        const char* where = replace ? "over the catalogue" : "to a new name";
        QTest::addRow("cut, %s", where) << Damage::Cut << replace << unreadable;
        QTest::addRow("flipped value, %s", where) << Damage::FlippedValue << replace << unequal;
        QTest::addRow("flipped header, %s", where) << Damage::FlippedHeader << replace << unreadable;
        QTest::addRow("wrong file, %s", where) << Damage::WrongFile << replace << unreadable;
    }
    QTest::addRow("no sums, over the catalogue")
        << Damage::NoSums << true << QStringLiteral("нет контрольных сумм");
}

void BackupTest::aDamagedBackupChangesNothing()
{
    QFETCH(Damage, how);
    QFETCH(bool, replace);
    QFETCH(QString, sentence);
    CatalogueFixture catalogue;
    seed(catalogue);
    const backup::Credentials login = credentials(catalogue);
    const QString sound = catalogue.dir.filePath(QStringLiteral("sound.fbk"));
    backup::makeBackup(catalogue.name, sound, login);
    const QString file = catalogue.dir.filePath(QStringLiteral("damaged.fbk"));
    damage(sound, file, how);
    // Read before the attempt, so that "changes nothing" is checked against the catalogue's
    // content and not just against its being there.
    const backup::Manifest before = backup::readManifest(catalogue.name, login);

    const QString target = replace ? catalogue.name : besides(catalogue, QStringLiteral("new.fdb"));
    try {
        backup::restoreVerified(file, target, login, replace);
        QFAIL("a damaged backup was restored");
    } catch (const dbkit::Error& e) {
        // The first line is the sentence meant for the librarian; the engine's own text may follow
        // below it. So only that line is checked for the wording and the closing full stop.
        const QString first = e.message().section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.contains(sentence) && first.endsWith(QLatin1Char('.')), qPrintable(e.message()));
    }
    QCOMPARE(backup::readManifest(catalogue.name, login), before);
    QCOMPARE(leftovers(target, login), QStringList());
    if (!replace)
        QVERIFY(!exists(target, login));
}

void BackupTest::aBackupTakenWhileADeskCommitsRestoresAndPasses()
{
    CatalogueFixture catalogue;
    seed(catalogue);
    const backup::Credentials login = credentials(catalogue);
    // A desk that keeps committing small edits, on a connection of its own.
    std::atomic<bool> stop{false};
    // The two atomics are all the threads share: the test sets `stop`, the desk counts its
    // commits. The desk opens its own Session inside the thread, so no connection is used from two
    // threads.
    std::atomic<int> commits{0};
    std::thread desk([&] {
        dbkit::Session db(catalogue.name, catalogue.options);
        for (int i = 0; !stop; ++i) {
            try {
                db.exec(QStringLiteral("update T_BOOKS set NOTE = '%1' where CODE_BOOK = 12").arg(i));
                db.exec(QStringLiteral("insert into T_BETW_INV_NUMBER values (13, 'D-%1')").arg(i));
                db.commit();
                ++commits;
            } catch (const dbkit::Error&) {
                // A statement refused by the engine must not end the thread, so the transaction is
                // undone and the loop goes on with the next number.
                db.rollback();
            }
        }
    });
    // Waiting for three commits makes sure the desk is connected and writing before the backup
    // begins; otherwise a quick backup could be over before the first edit.
    while (commits < 3)
        QThread::msleep(5);
    const int first = commits;
    const QString file = catalogue.dir.filePath(QStringLiteral("live.fbk"));
    backup::BackupReport made;
    try {
        made = backup::makeBackup(catalogue.name, file, login);
    } catch (...) {
        // A std::thread destroyed while still joinable ends the program, so the desk is stopped
        // and joined before the exception goes on.
        stop = true;
        desk.join();
        throw;
    }
    // Counted before the desk is told to stop, so the commits it finishes on its way out are not
    // credited to the backup's time.
    const int during = commits - first;
    stop = true;
    desk.join();
    QVERIFY2(during > 1, "the desk did not commit while the backup ran");

    const QString copy = besides(catalogue, QStringLiteral("live.fdb"));
    const backup::RestoreReport restored = backup::restoreVerified(file, copy, login, false);
    QVERIFY(restored.verified);
    // The edits kept coming, so this holds only if the backup and its manifest describe the same
    // moment. Sums taken a commit later would already differ in NOTE and in the number of
    // T_BETW_INV_NUMBER rows.
    QCOMPARE(restored.manifest, made.manifest);
    backup::dropDatabase(copy, login);
}

void BackupTest::refusalsAreASentenceWithTheEngineTextBelow_data()
{
    // An empty engineText means that the sentence must stand alone. A %1 in the sentence is filled
    // with the catalogue's name when it is compared.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("engineText");
    QTest::newRow("exists") << "exists"
                            << "уже существует; восстановление поверх неё не запрошено: восстановите копию под "
                               "другим именем или разрешите замену." << "";
    QTest::newRow("open elsewhere") << "open"
                                    << "открыт на других рабочих местах (подключений: 1), заменить его сейчас нельзя: "
                                       "закройте программу на всех рабочих местах и повторите восстановление." << "";
    QTest::newRow("no file") << "no file" << "нет: укажите существующий файл резервной копии." << "";
    QTest::newRow("cut") << "cut" << "не восстанавливается: файл обрезан, повреждён или не является резервной "
                                     "копией; каталог «%1» не изменён — возьмите другую копию."
                         << "Unexpected I/O error while reading from backup file";
}

void BackupTest::refusalsAreASentenceWithTheEngineTextBelow()
{
    QFETCH(QString, situation);
    QFETCH(QString, sentence);
    QFETCH(QString, engineText);
    CatalogueFixture catalogue;
    seed(catalogue);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.fbk"));
    backup::makeBackup(catalogue.name, file, credentials(catalogue));
    // The full command line is built first and each situation then spoils one thing. With
    // --replace taken off, the existing catalogue is what gets refused; args[1] is the backup
    // file.
    QStringList args{QStringLiteral("restore"), file, catalogue.name, QStringLiteral("--replace")};
    if (situation == QLatin1String("exists"))
        args.removeLast();
    if (situation == QLatin1String("open")) {
        if (backup::DatabaseName::parse(catalogue.name).isLocal())
            QSKIP("another process cannot even attach a local catalogue held open (anOpenDatabaseIsNotReplaced)");
        // Opens the connection that seed() had closed and keeps it for the rest of the test. It is
        // the single one the expected message counts.
        catalogue.db();  // the fixture's connection: a desk
    }
    if (situation == QLatin1String("no file"))
        args[1] = dir.filePath(QStringLiteral("none.fbk"));
    if (situation == QLatin1String("cut"))
        QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));

    // The tool prints the sentence, and the engine's text on lines below it.
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), catalogue.options.password);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), args);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 1);
    // Splitting text that ends in a line break leaves an empty last item, so a lone sentence gives
    // two items. With engine text, item 1 is the blank line between and item 2 its first line.
    const QStringList lines = QString::fromUtf8(tool.readAllStandardError()).split(QLatin1Char('\n'));
    // The end of the line is compared because the sentences start with names that vary from run to
    // run.
    QVERIFY2(lines.first().startsWith(u"shelfwise-admin: ") && lines.first().endsWith(sentence.contains(u"%1") ? sentence.arg(catalogue.name) : sentence),
             qPrintable(lines.join(QLatin1Char('\n'))));
    if (engineText.isEmpty()) {
        QCOMPARE(lines.size(), 2);  // the sentence and the final line break
    } else {
        QCOMPARE(lines.value(1), QString());
        QVERIFY2(lines.value(2).contains(engineText), qPrintable(lines.join(QLatin1Char('\n'))));
    }
}

void BackupTest::aKilledRestoreLeavesTheCatalogueAndTheNextCallCleansUp_data()
{
    QTest::addColumn<QString>("killWhen");
    QTest::newRow("the copy is restored beside the catalogue") << "temporary";
    QTest::newRow("the catalogue itself is rebuilt") << "rebuilding";
}

void BackupTest::aKilledRestoreLeavesTheCatalogueAndTheNextCallCleansUp()
{
    QFETCH(QString, killWhen);
    CatalogueFixture catalogue;
    const bool local = backup::DatabaseName::parse(catalogue.name).isLocal();
    // There is no rebuilding step to interrupt for a local catalogue, so this row applies to a
    // server alone.
    if (killWhen == QLatin1String("rebuilding") && local)
        QSKIP("a local catalogue is replaced by one rename");
    seed(catalogue);
    const backup::Credentials login = credentials(catalogue);
    if (local) {
        // An embedded engine killed halfway can leave the lock files every
        // engine on this machine shares held for minutes, so the local case
        // plants what a killed restore leaves: its temporary, named after a
        // process that is gone.
        QProcess gone;
        // A real process is started and waited for, which gives a number that belonged to
        // something on this machine and has ended.
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished() && pid > 0);
        const QString stale = QStringLiteral("%1.restoring-%2").arg(catalogue.name).arg(pid);
        QFile half(stale);
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(QByteArray(65536, '\x5a'));
        half.close();
        const QString file = catalogue.dir.filePath(QStringLiteral("cut.fbk"));
        backup::makeBackup(catalogue.name, file, login);
        const backup::Manifest before = backup::readManifest(catalogue.name, login);
        // The backup is cut so that the restore fails. The stale temporary must be gone all the
        // same, which shows that clearing up does not depend on a successful restore.
        QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, catalogue.name, login, true));
        QVERIFY(!QFile::exists(stale));
        QCOMPARE(leftovers(catalogue.name, login), QStringList());
        QCOMPARE(backup::readManifest(catalogue.name, login), before);
        return;
    }
    // A bigger source, so the restore over the catalogue takes a while.
    CatalogueFixture bigger;
    bigger.detach();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    QProcess generate;
    generate.setProcessEnvironment(env);
    generate.start(QStringLiteral(SHELFWISE_ADMIN_BINARY),
                   {QStringLiteral("generate"), bigger.name, QStringLiteral("--books"), QStringLiteral("3000")});
    QVERIFY(generate.waitForFinished(120000));
    QCOMPARE(generate.exitCode(), 0);
    const QString file = catalogue.dir.filePath(QStringLiteral("bigger.fbk"));
    backup::makeBackup(bigger.name, file, login);
    // This is the manifest of the small catalogue, not of the bigger one in the backup, so a
    // restore that went through would be noticed.
    const backup::Manifest before = backup::readManifest(catalogue.name, login);

    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(SHELFWISE_ADMIN_BINARY),
               {QStringLiteral("restore"), file, catalogue.name, QStringLiteral("--replace")});
    QVERIFY(tool.waitForStarted());
    const backup::SideNames side = backup::SideNames::of(catalogue.name);
    // An empty name stands for the other row of the table, where any leftover of the restore is
    // the sign to strike; here it is the rebuilding mark in particular.
    const QString watched = killWhen == QLatin1String("rebuilding") ? side.rebuilding : QString();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool seen = watched.isEmpty() ? !leftovers(catalogue.name, login).isEmpty() : exists(watched, login);
        if (seen)
            break;
        // If the tool has ended by itself there is nothing left to kill, so the test fails at once
        // and does not wait out the minute allowed below.
        QVERIFY2(tool.state() == QProcess::Running, "the restore ended before it could be killed");
        QVERIFY(clock.elapsed() < 60000);
        QThread::msleep(10);
    }
    ::kill(pid_t(tool.processId()), SIGKILL);
    // Waits until the killed process is really gone, so that the next restore meets its remains
    // and not a tool still running.
    QVERIFY(tool.waitForFinished(10000));
    // Without something left behind, the clean-up checked below would prove nothing.
    QVERIFY(!leftovers(catalogue.name, login).isEmpty());
    // Beside the catalogue nothing was done to it. (Killed while the server
    // rebuilds it, it is whole again after the next call.)
    if (watched.isEmpty())
        QCOMPARE(backup::readManifest(catalogue.name, login), before);

    // The next call, even one that is refused, puts things right first.
    QVERIFY(QFile::resize(file, QFileInfo(file).size() / 2));
    // The cut file makes this call fail, yet it still has to clear the side databases and give
    // back the catalogue as it was in `before`, also where the kill fell in the middle of the
    // rebuilding.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, backup::restoreVerified(file, catalogue.name, login, true));
    QCOMPARE(leftovers(catalogue.name, login), QStringList());
    QCOMPARE(backup::readManifest(catalogue.name, login), before);
}

// The guiless main sets up a QCoreApplication, so no display is needed. The moc file is included
// because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
