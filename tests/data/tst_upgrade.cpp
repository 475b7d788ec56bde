// Catalogues made by earlier releases (their own schema scripts, kept under
// fixtures/) brought to this version: the schema ends equal to a fresh
// catalogue's, every row stays as it was, quick find answers as the plain
// search does; data a step cannot take stops it at the old version; an
// upgrade killed midway is finished by the next.

#include "TestDatabase.h"
#include "backup/Manifest.h"
#include "backup/VerifiedCopy.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {

// FIXTURES_DIR has to be a string literal macro set by the build, since it is joined to "/" by the
// compiler and not at run time.
QString fixture(const QString& file)
{
    return TestDatabase::readScript(QStringLiteral(FIXTURES_DIR "/") + file);
}

// A catalogue as a release created it, with the few books of books.sql.
QString release(const QString& file)
{
    // The order of the two scripts matters: the rows of books.sql need the tables that the
    // release's own script creates.
    return TestDatabase::create(QStringLiteral("release"), {fixture(file), fixture(QStringLiteral("books.sql"))});
}

// A connection of its own for one look, detached again at the end of the
// scope: the embedded engine lets one process attach at a time. What it
// runs is committed at once, as a librarian's tool would.
class Look {
public:
    explicit Look(const QString& name)
        : m_session(name, TestDatabase::options())
    {
    }
    dbkit::Database& db() { return m_session.database(); }
    void exec(const QString& sql)
    {
        m_session.exec(sql);
        m_session.commit();
    }
    // Reads the first column of each row as an integer and sorts the result, so two queries
    // compare equal whatever order they return rows in. Duplicates are kept: a book returned twice
    // by one query and once by the other still counts as a difference.
    QList<int> codes(const QString& sql, const QVariantList& binds = {})
    {
        QList<int> result;
        for (const QVariantList& row : m_session.select(sql, binds))
            result << row.value(0).toInt();
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    dbkit::Session m_session;
};

// Empty when the catalogue carries no version stamp, as with the release 2 catalogue in
// otherDeskRefused. The Look is gone when this returns, so another process can attach afterwards.
std::optional<int> versionOf(const QString& name)
{
    Look look(name);
    return data::storedVersion(look.db());
}

// Every table the release had, by row count and checksum, as `manifest`
// holds them; the quick-find index is derived and packed anew.
QList<backup::TableSum> keptTables(const backup::Manifest& manifest, const backup::Manifest& release)
{
    QStringList had;
    for (const backup::TableSum& t : release.tables)
        had << t.table;
    QList<backup::TableSum> kept;
    for (const backup::TableSum& t : manifest.tables) {
        if (had.contains(t.table) && !t.table.startsWith(QLatin1String("T_FIND_")))
            kept << t;
    }
    return kept;
}

// The generators the release had, at the values it left them.
QList<backup::GeneratorValue> keptGenerators(const backup::Manifest& manifest, const backup::Manifest& release)
{
    QStringList had;
    for (const backup::GeneratorValue& g : release.generators)
        had << g.generator;
    QList<backup::GeneratorValue> kept;
    for (const backup::GeneratorValue& g : manifest.generators) {
        if (had.contains(g.generator))
            kept << g;
    }
    return kept;
}

backup::Manifest manifestOf(const QString& name)
{
    return backup::readManifest(name, {QStringLiteral("SYSDBA"), TestDatabase::password()});
}

// Writes book 4 to the catalogue, so it must run after the rows have been compared with the
// manifest taken before the upgrade.
void checkQuickFind(const QString& name)
{
    Look look(name);
    // A book entered after the upgrade is found: the index's triggers work.
    look.exec(QStringLiteral("INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, DATA) VALUES (4, 'Онежские былины', "
                             "CURRENT_TIMESTAMP)"));
    // Lengths run from one character to five, because the index works on runs of letters:
    // FIND_GRAM_HITS takes a GRAM of at most four, so "ВОЙНА" cannot be looked up as a single run
    // while "1" is shorter than most.
    const QStringList patterns{QStringLiteral("ОН"),   QStringLiteral("ОНЕГ"), QStringLiteral("ВОЙНА"),
                               QStringLiteral("И-00"), QStringLiteral("1"),    QStringLiteral("ПУШ"),
                               QStringLiteral("КЛАС"), QStringLiteral("П9"),   QStringLiteral("ПОЭ"),
                               QStringLiteral("РОС"),  QStringLiteral("МИР"),  QStringLiteral("ZZZ")};
    // Criteria 0 to 13 with twelve patterns make 168 pairs, each answered through the index and by
    // the plain scan.
    for (int crit = 0; crit <= 13; ++crit) {
        for (const QString& pattern : patterns) {
            const QList<int> found = look.codes(QStringLiteral("SELECT Q_CODE_BOOK FROM FIND_BOOKS(?, ?)"), {crit, pattern});
            const QList<int> scanned =
                look.codes(QStringLiteral("SELECT Q_CODE_BOOK FROM FIND_BOOKS_SCAN(?, ?)"), {crit, pattern});
            if (found != scanned)
                QFAIL(qPrintable(QStringLiteral("criterion %1, pattern %2").arg(crit).arg(pattern)));
        }
    }
    // A fixed answer, since the loop above would also pass if both searches failed alike, say by
    // finding nothing. Book 4 is the one inserted above, found by the upper-case start of
    // "Онежские"; book 1 comes with the fixture.
    QCOMPARE(look.codes(QStringLiteral("SELECT Q_CODE_BOOK FROM FIND_BOOKS(0, 'ОНЕ')")), (QList<int>{1, 4}));
}

} // namespace

// Qt Test calls the private slots, and a slot ending in _data fills the rows for the test of the
// same name. Each test makes a catalogue of its own, so none relies on what another left behind.
class TstUpgrade : public QObject {
    Q_OBJECT

private slots:
    void eachRelease_data();
    void eachRelease();
    void comparisonSeesChanges_data();
    void comparisonSeesChanges();
    void doubledRegisterEntryStops_data();
    void doubledRegisterEntryStops();
    void newerCatalogueRefused();
    void otherDeskRefused();
    void theVersionTravelsWithABackup();
    void killedUpgradeCompletes();
};

void TstUpgrade::eachRelease_data()
{
    QTest::addColumn<QString>("file");
    // Statements run on the release's catalogue before the upgrade, standing for changes made on
    // site; empty for a catalogue left as released.
    QTest::addColumn<QStringList>("byHand");
    // The schema version the upgrade must start from. It is not the release number in the row's
    // name: release 3 counts as version 4 and release 8 as version 9, while releases 4 and 5 both
    // count as version 5.
    QTest::addColumn<int>("recognised");
    QTest::newRow("1 catalogue") << "release1-catalogue.sql" << QStringList() << 1;
    QTest::newRow("2 exchange") << "release2-exchange.sql" << QStringList() << 2;
    QTest::newRow("3 quick find") << "release3-quick-find.sql" << QStringList() << 4;
    QTest::newRow("4 name indexes") << "release4-reference-name-indexes.sql" << QStringList() << 5;
    QTest::newRow("5 register keys") << "release5-register-unique.sql" << QStringList() << 5;
    QTest::newRow("6 four letters") << "release6-four-letter-lists.sql" << QStringList() << 7;
    QTest::newRow("7 backward titles") << "release7-title-backward-index.sql" << QStringList() << 7;
    QTest::newRow("8 short lists") << "release8-plan-short-lists.sql" << QStringList() << 9;
    QTest::newRow("9 rarest run") << "release9-rarest-run.sql" << QStringList() << 10;
    // What README told and reindex did to a release 3 catalogue.
    QTest::newRow("3 with keys by hand and reindex")
        << "release3-quick-find.sql"
        << QStringList{"CREATE UNIQUE INDEX INVENT_BOOK_INV_NUMBER ON INVENT_BOOK (INV_NUMBER)",
                       "CREATE UNIQUE INDEX INVENT_BOOK_REGISTERED ON INVENT_BOOK COMPUTED BY (CASE WHEN "
                       "INV_NUMBER IS NULL THEN CODE_BOOK END)",
                       "CREATE DESCENDING INDEX T_BOOKS_NAME_DESC ON T_BOOKS (NAME_BOOK)",
                       "CREATE INDEX T_AUTORS_NAME ON T_AUTORS (AUTOR)"}
        << 4;
}

void TstUpgrade::eachRelease()
{
    QFETCH(QString, file);
    QFETCH(QStringList, byHand);
    QFETCH(int, recognised);
    const QString name = release(file);
    // The temporary Look lives for one statement, so each change is committed and its connection
    // closed before the next one and before the upgrade, which refuses a catalogue that others
    // have open.
    for (const QString& statement : byHand)
        Look(name).exec(statement);
    // Taken after the statements by hand, so it describes exactly what the upgrade is given.
    const backup::Manifest before = manifestOf(name);
    // Guards the comparisons below: with an empty or half-loaded fixture they would pass without
    // proving anything.
    QVERIFY(before.rowCount() >= 40);
    int backups = 0;
    QStringList lines;
    data::UpgradeHooks hooks;
    // The hook gets the version the upgrade starts from. Counting the calls shows later that one
    // upgrade asks for one backup, however many steps it takes.
    hooks.backup = [&](int from) {
        QCOMPARE(from, recognised);
        ++backups;
    };
    hooks.report = [&](const QString& line) { lines << line; };
    const data::UpgradeResult result = data::upgradeCatalogue(name, TestDatabase::options(), hooks);
    QVERIFY(result.stamped);
    QCOMPARE(result.fromVersion, recognised);
    QCOMPARE(result.toVersion, data::currentSchemaVersion());
    QCOMPARE(result.differences, QStringList());
    QCOMPARE(backups, 1);
    // Each step reports one line ending in ": готово", so the count equals the distance between
    // versions: a catalogue recognised as 1 needs three more such lines than one recognised as 4.
    // The cast gives QCOMPARE two values of the same type.
    QCOMPARE(int(std::count_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.endsWith(QStringLiteral(": готово")); })),
             data::currentSchemaVersion() - recognised);
    QCOMPARE(versionOf(name), std::optional<int>(data::currentSchemaVersion()));
    // The expected side goes through keptTables too, because a release that already had quick-find
    // tables would otherwise list them on one side only.
    QCOMPARE(keptTables(manifestOf(name), before), keptTables(before, before));
    QCOMPARE(keptGenerators(manifestOf(name), before), before.generators);
    checkQuickFind(name);

    // Again: nothing to do, nothing written, no backup.
    const backup::Manifest upgraded = manifestOf(name);
    // The same hooks are passed again, so a backup made by this second run would raise the counter
    // to 2.
    const data::UpgradeResult again = data::upgradeCatalogue(name, TestDatabase::options(), hooks);
    QCOMPARE(again.fromVersion, data::currentSchemaVersion());
    QVERIFY(!again.stamped);
    QCOMPARE(again.differences, QStringList());
    QCOMPARE(backups, 1);
    // Whole manifests this time, quick-find tables included: a run with nothing to do must not
    // even pack the index anew.
    QCOMPARE(manifestOf(name), upgraded);
    TestDatabase::drop(name);
}

void TstUpgrade::comparisonSeesChanges_data()
{
    QTest::addColumn<QString>("change");
    // The start of the expected difference. "-" marks what only the fresh schema has, such as the
    // dropped index; "+" marks what only this catalogue has, such as the new role. For an altered
    // object the row looks for its new form, on the "+" side.
    QTest::addColumn<QString>("line");
    QTest::newRow("index") << "DROP INDEX T_BOOKS_NAME_DESC" << "- index T_BOOKS_NAME_DESC on T_BOOKS (NAME_BOOK)";
    QTest::newRow("column type") << "ALTER TABLE T_BOOK_ISBN ALTER ISBN TYPE VARCHAR(20)" << "+ column T_BOOK_ISBN.ISBN";
    QTest::newRow("grant") << "REVOKE SELECT ON T_SCHEMA_VERSION FROM PUBLIC" << "- grant S on T_SCHEMA_VERSION";
    QTest::newRow("trigger") << "ALTER TRIGGER T_BOOKS_FIND INACTIVE" << "+ trigger T_BOOKS_FIND";
    QTest::newRow("role") << "CREATE ROLE SW_SOMEONE" << "+ role SW_SOMEONE";
    QTest::newRow("procedure body")
        << "ALTER PROCEDURE FIND_GRAM_HITS (CRIT SMALLINT, GLEN SMALLINT, GRAM VARCHAR(4)) RETURNS (HITS INTEGER) "
           "AS BEGIN HITS = 0; SUSPEND; END"
        << "+ procedure FIND_GRAM_HITS";
}

void TstUpgrade::comparisonSeesChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, line);
    const QString name = TestDatabase::reserve(QStringLiteral("fresh"));
    data::createCatalogue(name, TestDatabase::options());
    {
        // The scope closes this connection before the database is dropped.
        Look look(name);
        // Engine-made names differ from the reference catalogue's: equal.
        QCOMPARE(data::schemaDifferences(data::freshSchemaDescription(), data::describeSchema(look.db())),
                 QStringList());
        look.exec(change);
        const QStringList differences =
            data::schemaDifferences(data::freshSchemaDescription(), data::describeSchema(look.db()));
        // Only the beginning is matched, so a row need not spell out the details that follow the
        // name, such as a column's new type.
        QVERIFY2(std::any_of(differences.begin(), differences.end(),
                             [&](const QString& d) { return d.startsWith(line); }),
                 qPrintable(differences.join(QLatin1Char('\n'))));
    }
    TestDatabase::drop(name);
}

void TstUpgrade::doubledRegisterEntryStops_data()
{
    QTest::addColumn<QString>("doubling");
    // The part of the message that names the doubled entry and the records holding it, so that the
    // librarian knows which ones to look at.
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("mend");
    QTest::newRow("inventory number")
        << "INSERT INTO INVENT_BOOK (CODE_INV, CODE_BOOK, SERIAL_NUMBER, INV_NUMBER, DATA) VALUES (9, 3, '9', "
           "'И-001', CURRENT_TIMESTAMP)"
        << "инвентарный номер «И-001» (записи 2, 9)" << "DELETE FROM INVENT_BOOK WHERE CODE_INV = 9";
    // INV_NUMBER is left out and so is null. Entries without a number are told apart by their
    // book, and book 1 already has such an entry in record 1, so record 9 doubles it.
    QTest::newRow("registration")
        << "INSERT INTO INVENT_BOOK (CODE_INV, CODE_BOOK, SERIAL_NUMBER, DATA) VALUES (9, 1, '9', CURRENT_TIMESTAMP)"
        << "книга 1 зарегистрирована 2 раза (записи 1, 9)" << "DELETE FROM INVENT_BOOK WHERE CODE_INV = 9";
}

void TstUpgrade::doubledRegisterEntryStops()
{
    QFETCH(QString, doubling);
    QFETCH(QString, named);
    QFETCH(QString, mend);
    // This release is recognised as version 5, so the step to version 6, which makes register
    // entries unique, is the first to run and the one that must stop.
    const QString name = release(QStringLiteral("release4-reference-name-indexes.sql"));
    Look(name).exec(doubling);
    QString message;
    // If nothing is thrown, the message stays empty and the first check on it fails.
    try {
        data::upgradeCatalogue(name, TestDatabase::options());
    } catch (const dbkit::Error& e) {
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("Обновление до версии 6 («register-unique») остановлено: в книге учёта "
                                              "повторяются записи")),
             qPrintable(message));
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral("Каталог остался в версии 5.")), qPrintable(message));
    QCOMPARE(versionOf(name), std::optional<int>(5));
    {
        Look look(name);
        // The index belongs to the step that stopped, so finding it here would mean that the step
        // was left half done. COUNT gives one row, hence a list holding a single 0.
        QCOMPARE(look.codes(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                                           "'INVENT_BOOK_INV_NUMBER'")),
                 QList<int>{0});
        // Removes record 9 and commits. The scope then closes the connection, without which the
        // upgrade below would be refused as it is in otherDeskRefused.
        look.exec(mend);
    }
    // The second run takes up at version 5 and has to reach a schema equal to a fresh one, with
    // the doubling gone.
    const data::UpgradeResult result = data::upgradeCatalogue(name, TestDatabase::options());
    QCOMPARE(result.fromVersion, 5);
    QCOMPARE(result.differences, QStringList());
    TestDatabase::drop(name);
}

void TstUpgrade::newerCatalogueRefused()
{
    const QString name = TestDatabase::reserve(QStringLiteral("newer"));
    data::createCatalogue(name, TestDatabase::options());
    const int current = data::currentSchemaVersion();
    QCOMPARE(versionOf(name), std::optional<int>(current));
    // Only the stamp is raised; the schema is still the current one. The refusal therefore has to
    // come from the stored number alone.
    Look(name).exec(QStringLiteral("UPDATE T_SCHEMA_VERSION SET VERSION = %1").arg(current + 1));
    // Read after the stamp was raised, so the comparison at the end covers the stamp as well as
    // the rows.
    const backup::Manifest before = manifestOf(name);
    bool backedUp = false;
    data::UpgradeHooks hooks;
    hooks.backup = [&](int) { backedUp = true; };
    QString message;
    try {
        data::upgradeCatalogue(name, TestDatabase::options(), hooks);
    } catch (const dbkit::Error& e) {
        message = e.message();
    }
    QCOMPARE(message, QStringLiteral("Каталог версии %1 создан более новой программой; эта программа знает версии до "
                                     "%2. Обновите программу; каталог не изменён")
                          .arg(current + 1)
                          .arg(current));
    QVERIFY(!backedUp);
    QCOMPARE(manifestOf(name), before);
    TestDatabase::drop(name);
}

void TstUpgrade::otherDeskRefused()
{
    const QString name = release(QStringLiteral("release2-exchange.sql"));
    bool backedUp = false;
    data::UpgradeHooks hooks;
    hooks.backup = [&](int) { backedUp = true; };
    QString message;
    {
        // Held open across the call: this is the one connection the message counts.
        Look desk(name);
        try {
            data::upgradeCatalogue(name, TestDatabase::options(), hooks);
        } catch (const dbkit::Error& e) {
            message = e.message();
        }
    }
    QCOMPARE(message, QStringLiteral("Каталог открыт другими программами (соединений: 1); закройте программу на всех "
                                     "рабочих местах и повторите обновление"));
    QVERIFY(!backedUp);
    // This release has no stamp, so a version found here would have been written by the refused
    // upgrade.
    QCOMPARE(versionOf(name), std::nullopt);
    TestDatabase::drop(name);
}

void TstUpgrade::theVersionTravelsWithABackup()
{
    const QString name = TestDatabase::reserve(QStringLiteral("stamped"));
    data::createCatalogue(name, TestDatabase::options());
    QTemporaryDir dir;
    const backup::Credentials login{QStringLiteral("SYSDBA"), TestDatabase::password()};
    // The catalogue has to be created and stamped before the copy is made, as the restored one can
    // get its version only from the backup.
    backup::makeBackup(name, dir.filePath(QStringLiteral("copy.fbk")), login);
    const QString restored = TestDatabase::reserve(QStringLiteral("restored"));
    QVERIFY(backup::restoreVerified(dir.filePath(QStringLiteral("copy.fbk")), restored, login, false).verified);
    QCOMPARE(versionOf(restored), std::optional<int>(data::currentSchemaVersion()));
    // gbak writes details the scripts leave out (a TIMESTAMP's sub-type 0):
    // the restored catalogue still compares equal to a fresh one.
    const data::UpgradeResult check = data::upgradeCatalogue(restored, TestDatabase::options());
    QCOMPARE(check.fromVersion, data::currentSchemaVersion());
    QCOMPARE(check.differences, QStringList());
    TestDatabase::drop(restored);
    TestDatabase::drop(name);
}

void TstUpgrade::killedUpgradeCompletes()
{
    const QString name = release(QStringLiteral("release1-catalogue.sql"));
    const backup::Manifest before = manifestOf(name);
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Firebird takes the password from ISC_PASSWORD when a program passes none, so it need not
    // appear among the arguments below.
    env.insert(QStringLiteral("ISC_PASSWORD"), TestDatabase::password());
    // Starts the upgrade as a process of its own, since SIGKILL within the test would end the test
    // itself. It returns once the program has started; waiting for the end is left to the caller.
    auto admin = [&](QProcess& p, const QString& backupFile) {
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(SHELFWISE_ADMIN),
                {QStringLiteral("upgrade"), name, QStringLiteral("--backup"), dir.filePath(backupFile)});
        QVERIFY(p.waitForStarted());
    };
    {
        QProcess p;
        admin(p, QStringLiteral("first.fbk"));
        // Killed as soon as the first step has committed: later steps,
        // packing the index and the check are still to come.
        QByteArray out;
        // Output is gathered over the rounds because the line may arrive in pieces. The loop also
        // ends when the process does, so a failed upgrade cannot hang the test.
        while (!out.contains("версия 2 (exchange): готово") && p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        // A process that has already ended would leave nothing to interrupt, and the rest of the
        // test would prove nothing.
        QVERIFY2(p.state() == QProcess::Running, out.constData());
        ::kill(pid_t(p.processId()), SIGKILL);
        // The killed process must be gone before versionOf attaches, as the embedded engine serves
        // one process at a time.
        QVERIFY(p.waitForFinished());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("first.fbk"))));
    }
    const std::optional<int> left = versionOf(name);
    // Step 2 was reported done, so 2 is the least. Further steps may commit between that report
    // and the kill, so the exact version is not fixed; reaching the current one would mean the
    // kill came too late.
    QVERIFY(left && *left >= 2 && *left < data::currentSchemaVersion());
    {
        QProcess p;
        admin(p, QStringLiteral("second.fbk"));
        // Allows two minutes in place of Qt's default of thirty seconds, as this run does all the
        // remaining steps, the packing and the check.
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + QString::fromUtf8(p.readAllStandardError())));
        // The start named here must be the version the killed run left behind, which shows that
        // finished steps are not repeated.
        QVERIFY2(out.contains(QStringLiteral("каталог обновлён с версии %1 до %2; схема совпадает со схемой нового "
                                             "каталога")
                                  .arg(*left)
                                  .arg(data::currentSchemaVersion())),
                 qPrintable(out));
    }
    // Compared with the manifest from before the first run, so rows lost or changed by either run
    // would show.
    QCOMPARE(keptTables(manifestOf(name), before), keptTables(before, before));
    checkQuickFind(name);
    TestDatabase::drop(name);
}

// Sets up a QCoreApplication without a GUI, so the tests also run on a machine with no display.
QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
