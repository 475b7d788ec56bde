// The admin tool: the demo catalogue and synthetic catalogues on fresh
// databases, and the command line's refusals through the built program.

#include "CatalogueFixture.h"
#include "TestDatabase.h"
#include "admin/Catalogue.h"
#include "admin/InactiveIndexes.h"
#include "data/Schema.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// The fixture's connection, as the tool hands its own to loadDemo and
// generateBooks.
QVariant scalar(dbkit::Session& db, const QString& sql, const QVariantList& binds = {})
{
    return db.scalar(sql, binds);
}

// The first column of each row as text, in the order of the query; NULL becomes an empty string.
QStringList column(dbkit::Session& db, const QString& sql)
{
    QStringList values;
    db.forEachRow(sql, {}, [&](const QVariantList& row) { values << row.value(0).toString(); });
    return values;
}

// A fingerprint of the demo's catalogue: titles, references and persons.
QStringList catalogueDump(dbkit::Session& db)
{
    // In SQL, joining text with NULL gives NULL, so coalesce keeps a missing publisher, year or
    // summary from blanking the book's whole line. The order by code lets two dumps be compared
    // line by line.
    return column(db, QStringLiteral(
        "select b.CODE_BOOK || '|' || b.NAME_BOOK || '|' || coalesce(b.CODE_PUBLISHING, 0) || '|' || "
        "coalesce(b.CODE_YEAR, 0) || '|' || b.AMOUNT_COPIES || '|' || coalesce(b.SUMMARY, '') || '|' || "
        "(select list(a.CODE_AUTOR || ':' || a.CODE_CATEGORY_AUT) from T_AUTORS_BOOK a where a.CODE_BOOK = b.CODE_BOOK) "
        "from T_BOOKS b order by b.CODE_BOOK"));
}

struct ToolResult {
    // Stays -1 when the tool did not start, ran out of time or crashed, so a test for a positive
    // code accepts only a refusal the tool made itself.
    int exitCode = -1;
    QString err;
};

// Runs the built program with its arguments and keeps what it wrote to stderr. It may take two
// minutes, since some commands build whole catalogues.
ToolResult runTool(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt warns on stderr about a missing runtime directory; give it one so
    // only the tool's own message is there.
    static QTemporaryDir runtime;
    // Qt also warns about a runtime directory open to other users, so it gets owner-only rights.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), args);
    if (!p.waitForFinished(120000))
        return {};
    // exitCode means something only after a normal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// As ToolResult, with standard output kept too, and both streams read as UTF-8, since the history
// holds Russian text.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool with `input` on its standard input (a password, as a script
// pipes it) and `password` as ISC_PASSWORD.
ToolRun runToolWith(const QStringList& args, const QByteArray& input, const QString& password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Passed in the environment, where the Firebird client looks for a password, so the arguments
    // need not hold it.
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SHELFWISE_ADMIN_BINARY), args);
    p.write(input);
    // Sends end of input after the bytes, so a command that reads stdin does not wait for more.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The demo and generate tests call the admin functions in this process on fixture catalogues; the
// refusals, createTwice and the user and history commands run the built program. Each test makes
// its own database, so they do not depend on one another.
class AdminTest : public QObject {
    Q_OBJECT

private slots:
    void demoCatalogue();
    void demoSummaryBook();
    void demoIsDeterministic();
    void generateOnEmptyCatalogue();
    void generateAfterExistingBooks();
    void generateAsTheTool();
    void refusals_data();
    void refusals();
    void createTwice();
    void userCommands();
    void historyCommand();
};

// Loads the demo once and asks for what the rest of the program needs from it: linked lists,
// unique inventory numbers, readable pictures, a filled basket and archive, and register entries
// that match.
void AdminTest::demoCatalogue()
{
    CatalogueFixture c;
    dbkit::Session& db = c.db();
    admin::loadDemo(db.database());

    const int books = scalar(db, QStringLiteral("select count(*) from T_BOOKS")).toInt();
    QVERIFY2(books >= 140 && books <= 160, qPrintable(QString::number(books)));

    QStringList categories = column(db, QStringLiteral("select CATEGORY_AUT from T_CATEGORY_AUT"));
    // Sorted here and not in the query, so the database's collation cannot change the expected
    // order.
    categories.sort();
    QCOMPARE(categories, (QStringList{QStringLiteral("автор"), QStringLiteral("переводчик"),
                                      QStringLiteral("редактор"), QStringLiteral("составитель")}));
    // Listing four categories is not enough; each must be used by some book.
    QCOMPARE(scalar(db, QStringLiteral("select count(distinct CODE_CATEGORY_AUT) from T_AUTORS_BOOK")).toInt(), 4);

    // Names outside the Russian alphabet arrive byte for byte.
    for (const QString& name : {QStringLiteral("Müller K."), QStringLiteral("Éluard P."), QStringLiteral("O'Brien J.")})
        QVERIFY2(scalar(db, QStringLiteral("select count(*) from T_AUTORS a join T_AUTORS_BOOK l on l.CODE_AUTOR = "
                                           "a.CODE_AUTOR where a.AUTOR = ?"), {name}).toInt() > 0,
                 qPrintable(name));

    // Every book has one to five numbers, no number twice in the catalogue,
    // the basket and the archive together, and no fewer copies than numbers.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS b where (select count(*) from T_BETW_INV_NUMBER n "
                                       "where n.CODE_BOOK = b.CODE_BOOK) not between 1 and 5")).toInt(), 0);
    // Counts the surplus: numbers 1, 2, 2 give 3 - 2 = 1. UNION ALL is needed, because a plain
    // UNION would drop the very repeats being looked for.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) - count(distinct INV_NUMBER) from (select INV_NUMBER from "
                                       "T_BETW_INV_NUMBER union all select INV_NUMBER from T_BETW_INV_NUMBER_BASK "
                                       "union all select INV_NUMBER from T_BETW_INV_NUMBER_ARXIV)")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS b where b.AMOUNT_COPIES < (select count(*) from "
                                       "T_BETW_INV_NUMBER n where n.CODE_BOOK = b.CODE_BOOK)")).toInt(), 0);

    // Pictures are Windows bitmaps that load.
    int pictures = 0;
    for (const QVariantList& photo : db.select(QStringLiteral("select PHOTO from T_BOOKS where PHOTO is not null"))) {
        const QByteArray bytes = photo.value(0).toByteArray();
        QVERIFY(bytes.startsWith("BM"));
        // The format is named, so no other decoder may take the bytes.
        const QImage image = QImage::fromData(bytes, "BMP");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 50 && image.height() > 50);
        ++pictures;
    }
    QVERIFY2(pictures >= 5 && pictures <= 8, qPrintable(QString::number(pictures)));

    // Basket and archive records with their lists, under codes of their own.
    for (const QString& suffix : {QStringLiteral("_BASK"), QStringLiteral("_ARXIV")}) {
        // Three or four records each, so basket and archive hold at least six together, which the
        // check of MAX_CODE_BOOK below relies on.
        const int rows = scalar(db, QStringLiteral("select count(*) from T_BOOKS%1").arg(suffix)).toInt();
        QVERIFY2(rows >= 3 && rows <= 4, qPrintable(suffix));
        for (const QString& link : {QStringLiteral("T_AUTORS_BOOK"), QStringLiteral("T_BETW_HEADING"),
                                    QStringLiteral("T_BETW_INV_NUMBER"), QStringLiteral("T_BETW_PREDMET")})
            QVERIFY2(scalar(db, QStringLiteral("select count(*) from %1%2").arg(link, suffix)).toInt() > 0,
                     qPrintable(link + suffix));
        // A shared code would make a record in the basket or archive stand for a live book as
        // well.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS%1 x join T_BOOKS b on b.CODE_BOOK = x.CODE_BOOK")
                                .arg(suffix)).toInt(), 0);
    }
    // The column is spelt with a zero in C0DE; a query with the letter O would not find it.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BETW_HEADING_ARXIV where C0DE_HEADING is null")).toInt(), 0);
    // MAXX is the next free code. With 150 books and at least six other records under codes of
    // their own, counted from 1, the highest is 156 or more and MAXX at least 157, above 150 + 6.
    QVERIFY(scalar(db, QStringLiteral("select MAXX from MAX_CODE_BOOK")).toInt() > books + 6);

    // The faculty cascade reaches books: faculty → department → speciality → subject → book.
    QVERIFY(scalar(db, QStringLiteral(
        "select count(*) from T_FACULTY f join T_SUBFACULTY d on d.CODE_FACULTY = f.CODE_FACULTY "
        "join T_SPETHIAL s on s.CODE_SUBFACULTY = d.CODE_SUBFACULTY join T_BETW t on t.CODE_SPETHIA = s.CODE_SPETHIA "
        "join T_BETW_PREDMET p on p.CODE_PREDMET = t.CODE_PREDMET")).toInt() > 0);

    // Both registers have rows, the inventory book one per number.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from INVENT_BOOK where INV_NUMBER is null")).toInt() > 0);
    // Goes from the register to the numbers: each entry with a number must find it in the
    // catalogue, the basket or the archive. In the catalogue the book code must match too; in the
    // other two the number alone decides.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from INVENT_BOOK i where INV_NUMBER is not null and not exists "
                                       "(select 1 from T_BETW_INV_NUMBER n where n.INV_NUMBER = i.INV_NUMBER "
                                       "and n.CODE_BOOK = i.CODE_BOOK) and not exists (select 1 from "
                                       "T_BETW_INV_NUMBER_BASK n where n.INV_NUMBER = i.INV_NUMBER) and not exists "
                                       "(select 1 from T_BETW_INV_NUMBER_ARXIV n where n.INV_NUMBER = i.INV_NUMBER)"))
                 .toInt(), 0);
}

// T_SUM_BOOK1 mixes three kinds of entry, told apart by which columns are filled: STATISTIKA for a
// balance, SOURCE or NUMBER_DOKUMENT for a receipt, NUMBER_ACTA_VYB for a withdrawal. Each kind is
// checked on its own sums: a receipt of 10 copies needs its kinds and its two language columns
// each to add up to 10.
void AdminTest::demoSummaryBook()
{
    CatalogueFixture c;
    dbkit::Session& db = c.db();
    admin::loadDemo(db.database());

    // The opening balance bears the label the quarter count looks for.
    const QStringList states = column(db, QStringLiteral("select STATISTIKA from T_SUM_BOOK1 where STATISTIKA is not null"));
    // Checked before states[0] is used, and the year below is taken from this single label.
    QCOMPARE(states.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Состоит на 4 кв\\. \\d{4}$")).match(states[0]).hasMatch(),
             qPrintable(states[0]));
    // The pattern above guarantees four digits at the end: a label ending in 2023 gives 2023, and
    // the first receipt must then fall in 2024.
    const int year = states[0].right(4).toInt();
    QCOMPARE(scalar(db, QStringLiteral("select extract(year from min(DATA)) from T_SUM_BOOK1 where SOURCE is not null"))
                 .toInt(), year + 1);

    // Receipts: all copies on the balance and split by kind and language.
    QCOMPARE(scalar(db, QStringLiteral(
        "select count(*) from T_SUM_BOOK1 where (SOURCE is not null or NUMBER_DOKUMENT is not null) and ("
        "COPIES <> COPIES_TOTAL or BOOKS + JOURNALS + NEWSPAPERS + NORM_TEXN_DOC + THESISES + OTHER <> COPIES_TOTAL "
        "or LANGVIGE + LANGVIGE1 <> COPIES_TOTAL or PRISE_KOP not between 0 and 99 or COPIES <= 0)")).toInt(), 0);
    // The check before it counts bad receipts and would pass with no receipts at all; this one
    // makes sure there are some.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from T_SUM_BOOK1 where SOURCE is not null and "
                                      "NUMBER_DOKUMENT is not null")).toInt() >= 6);
    // Withdrawals: every copy has a reason.
    QCOMPARE(scalar(db, QStringLiteral(
        "select count(*) from T_SUM_BOOK1 where NUMBER_ACTA_VYB is not null and "
        "OLD_V + OLDA + LOSS + NEPROF + OTHERS <> COPIES")).toInt(), 0);
    // Here too, the sums above prove something only if withdrawals exist.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from T_SUM_BOOK1 where NUMBER_ACTA_VYB is not null")).toInt() >= 3);
    // The three kinds never mix, and one entry falls on the last day of a year.
    QCOMPARE(scalar(db, QStringLiteral(
        "select count(*) from T_SUM_BOOK1 where (NUMBER_ACTA_VYB is not null and SOURCE is not null) or "
        "(STATISTIKA is not null and (SOURCE is not null or NUMBER_ACTA_VYB is not null))")).toInt(), 0);
    // The balance is left out by its label, so only an ordinary entry on 31 December counts.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_SUM_BOOK1 where extract(month from DATA) = 12 and "
                                       "extract(day from DATA) = 31 and STATISTIKA is null")).toInt(), 1);
}

// Two separate databases must give the same dump, so the demo may not draw on the clock, on chance
// or on what a database held before. Only what catalogueDump prints is compared.
void AdminTest::demoIsDeterministic()
{
    CatalogueFixture first, second;
    dbkit::Session &a = first.db(), &b = second.db();
    admin::loadDemo(a.database());
    admin::loadDemo(b.database());
    QCOMPARE(catalogueDump(a), catalogueDump(b));
}

// Fills an empty catalogue with 1000 books and checks that they suit measuring: full references, a
// search that finds them, varied titles and a known number of links per book.
void AdminTest::generateOnEmptyCatalogue()
{
    CatalogueFixture c;
    dbkit::Session& db = c.db();
    admin::generateBooks(db.database(), 1000);

    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS")).toInt(), 1000);
    // Each synthetic book needs all four references, so joins on them lose no rows.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS where CODE_PUBLISHING is null or CODE_YEAR is null "
                                       "or CODE_ISSUE is null or CODE_AUTOR_SIGN is null")).toInt(), 0);
    const int found = scalar(db, QStringLiteral("select count(*) from FIND_BOOKS(0, ?)"), {QStringLiteral("А")}).toInt();
    // The search must find something, and can hold no more rows than there are books.
    QVERIFY2(found > 0 && found <= 1000, qPrintable(QString::number(found)));
    QVERIFY(scalar(db, QStringLiteral("select count(*) from FIND_BOOKS(4, ?)"), {QStringLiteral("ИВАН")}).toInt() > 0);

    // Titles vary, so sorting by title is a real sort.
    QVERIFY(scalar(db, QStringLiteral("select count(distinct NAME_BOOK) from T_BOOKS")).toInt() > 900);
    const QStringList firstByTitle = column(db, QStringLiteral("select first 20 CODE_BOOK from T_BOOKS order by NAME_BOOK"));
    const QStringList firstByCode = column(db, QStringLiteral("select first 20 CODE_BOOK from T_BOOKS order by CODE_BOOK"));
    // If titles rose along with the codes, both lists would be equal and sorting by title would
    // cost next to nothing.
    QVERIFY(firstByTitle != firstByCode);

    // The links come in the proportions benchmarks rely on.
    const double persons = scalar(db, QStringLiteral("select count(*) from T_AUTORS_BOOK")).toDouble() / 1000;
    // Read as a double before dividing: 1950 numbers give 1.95, where whole-number division would
    // give 1.
    const double numbers = scalar(db, QStringLiteral("select count(*) from T_BETW_INV_NUMBER")).toDouble() / 1000;
    // Links per book: about one and a half persons and two numbers, with a margin on either side.
    QVERIFY2(persons > 1.3 && persons < 1.7, qPrintable(QString::number(persons)));
    QVERIFY2(numbers > 1.8 && numbers < 2.2, qPrintable(QString::number(numbers)));
    QVERIFY(scalar(db, QStringLiteral("select count(*) from T_BETW_HEADING")).toInt() > 800);

    // Synthetic books are nobody's changes.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_HISTORY")).toInt(), 0);

    // A reference row the program adds later gets a fresh key at once.
    db.exec(QStringLiteral("insert into T_AUTORS (AUTOR) values (?)"), {QStringLiteral("Новый автор")});
    // 1000 / 5 + 50 = 250 generated persons and the one just added, 251 in all. The insert names
    // no key, so it also shows that the key counter has moved past the generated rows.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_AUTORS")).toInt(), 1000 / 5 + 50 + 1);
}

// Generates twice on top of the demo. Each run has to start from the codes, inventory numbers and
// reference rows it finds, not from an empty catalogue.
void AdminTest::generateAfterExistingBooks()
{
    CatalogueFixture c;
    dbkit::Session& db = c.db();
    admin::loadDemo(db.database());
    // The next free code, and so the border between the demo and all that is generated later.
    const int before = scalar(db, QStringLiteral("select MAXX from MAX_CODE_BOOK")).toInt();
    const int years = scalar(db, QStringLiteral("select count(*) from T_YEAR")).toInt();
    const int demoPersons = scalar(db, QStringLiteral("select count(*) from T_AUTORS_BOOK")).toInt();
    admin::generateBooks(db.database(), 300);
    admin::generateBooks(db.database(), 200);

    // 300 + 200. A run that reused a code below the border would leave fewer than 500 here.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS where CODE_BOOK >= ?"), {before}).toInt(), 500);
    // Covers the demo and both runs together, so the second run must not start its numbering over.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) - count(distinct INV_NUMBER) from T_BETW_INV_NUMBER")).toInt(), 0);
    // Years and categories are reused, not repeated.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) - count(distinct \"YEAR\") from T_YEAR")).toInt(), 0);
    QVERIFY(scalar(db, QStringLiteral("select count(*) from T_YEAR")).toInt() >= years);
    // The four categories of the demo serve the synthetic books too.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_CATEGORY_AUT")).toInt(), 4);
    // The demo's books keep their lists; the new ones have theirs.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_AUTORS_BOOK where CODE_BOOK < ?"), {before}).toInt(),
             demoPersons);
    // At about one and a half persons a book, 500 books give some 750 links; 600 leaves room for
    // chance.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from T_AUTORS_BOOK where CODE_BOOK >= ?"), {before}).toInt() > 600);
}

// The tool's own load (forced writes off, the book table's plain indexes
// built after it) leaves the catalogue the plain load leaves, with every
// index active and the write mode as it was; an index a cut-off load left
// inactive is built by reindex.
void AdminTest::generateAsTheTool()
{
    CatalogueFixture plain;
    CatalogueFixture tool;
    // Read before the load, to be compared afterwards. On the server the mode is not asked for,
    // and the comparison below is left out to match.
    const bool forced = TestDatabase::onServer() || dbkit::forcedWrites(tool.name, tool.options);
    admin::generateBooks(plain.db().database(), 400);
    // The extra arguments choose the tool's own way of loading; the count is the same as in the
    // plain load, so the two dumps can be compared.
    admin::generateBooks(tool.db().database(), 400, true, &tool.options);

    QCOMPARE(catalogueDump(tool.db()), catalogueDump(plain.db()));
    const QString inactive = QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_INACTIVE = 1");
    // An index left inactive would not show in the data, only in slower queries or missing checks,
    // so the system table is asked.
    QCOMPARE(scalar(tool.db(), inactive).toInt(), 0);
    if (!TestDatabase::onServer())
        QCOMPARE(dbkit::forcedWrites(tool.name, tool.options), forced);
    for (const char* pattern : {"ОСНОВ", "ИКИ", "Я"})
        QCOMPARE(column(tool.db(), QStringLiteral("select Q_CODE_BOOK from FIND_BOOKS(0, '%1') order by 1").arg(QLatin1String(pattern))),
                 column(plain.db(), QStringLiteral("select Q_CODE_BOOK from FIND_BOOKS(0, '%1') order by 1").arg(QLatin1String(pattern))));
    // The title index answers again: its plan is the index's.
    QCOMPARE(column(tool.db(), QStringLiteral("select first 5 NAME_BOOK from T_BOOKS order by NAME_BOOK")),
             column(plain.db(), QStringLiteral("select first 5 NAME_BOOK from T_BOOKS order by NAME_BOOK")));

    // Puts the catalogue in the state a cut-off load leaves, with one index switched off.
    tool.db().runScript(QStringLiteral("ALTER INDEX T_BOOKS_NAME_DESC INACTIVE"));
    // The returned names are the indexes it built, so active ones must not be listed.
    QCOMPARE(admin::InactiveIndexes::activateAll(tool.db().database()), QStringList{QStringLiteral("T_BOOKS_NAME_DESC")});
    QCOMPARE(scalar(tool.db(), inactive).toInt(), 0);
}

// The "@" stands for the temporary directory, which exists only once refusals runs. makeFile asks
// for a taken.fdb there beforehand.
void AdminTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("makeFile");

    QTest::newRow("unknown option") << QStringList{QStringLiteral("create"), QStringLiteral("@/new.fdb"),
                                                   QStringLiteral("--colour")} << false;
    QTest::newRow("unknown command") << QStringList{QStringLiteral("drop"), QStringLiteral("@/new.fdb")} << false;
    QTest::newRow("existing file") << QStringList{QStringLiteral("create"), QStringLiteral("@/taken.fdb")} << true;
    // The path goes through a plain file, so it cannot be created even by a user whom directory
    // permissions would not stop.
    QTest::newRow("unwritable path") << QStringList{QStringLiteral("create"), QStringLiteral("@/taken.fdb/inner.fdb")}
                                     << true;
    QTest::newRow("missing --books") << QStringList{QStringLiteral("generate"), QStringLiteral("@/taken.fdb")} << true;
    QTest::newRow("bad --books") << QStringList{QStringLiteral("generate"), QStringLiteral("@/taken.fdb"),
                                                QStringLiteral("--books"), QStringLiteral("many")} << true;
    QTest::newRow("no database") << QStringList{QStringLiteral("create")} << false;
}

// Each row must end in a positive exit code and a single line of message, and leave the directory
// as it was.
void AdminTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(bool, makeFile);
    QTemporaryDir dir;
    if (makeFile) {
        QFile f(dir.filePath(QStringLiteral("taken.fdb")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    for (QString& a : args)
        a.replace(QLatin1Char('@'), dir.path());

    const ToolResult r = runTool(args);
    // Greater than zero and not merely different from it: a crash or a timeout is reported as -1.
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.startsWith(QLatin1String("shelfwise-admin: ")), qPrintable(r.err));
    // Exactly one line, so neither usage text nor a library's warning may come with the message.
    QVERIFY2(r.err.endsWith(QLatin1Char('\n')) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
    // A refused create must not leave a half-made database behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("new.fdb"))));
    if (makeFile) {
        QFile f(dir.filePath(QStringLiteral("taken.fdb")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file named in the command was there before, so its bytes must be untouched.
        QCOMPARE(f.readAll(), QByteArray("not a database"));
    }
}

// Runs create, a refused second create and generate on one path, all through the built program.
void AdminTest::createTwice()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twice.fdb"));
    // No --demo in the second run: it is the existing file that has to stop it.
    const ToolResult first = runTool({QStringLiteral("create"), path, QStringLiteral("--demo")});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY(first.err.isEmpty());
    const qint64 size = QFileInfo(path).size();
    QVERIFY(size > 0);

    const ToolResult second = runTool({QStringLiteral("create"), path});
    QVERIFY(second.exitCode > 0);
    QVERIFY2(second.err.startsWith(QLatin1String("shelfwise-admin: ")) && second.err.count(QLatin1Char('\n')) == 1,
             qPrintable(second.err));

    // The refused second run left the first catalogue as it was, and the
    // tool can still fill it.
    const ToolResult generate = runTool({QStringLiteral("generate"), path, QStringLiteral("--books"), QStringLiteral("50")});
    QVERIFY2(generate.exitCode == 0, qPrintable(generate.err));
    // The test attaches only after the last run, so it holds no connection to the file while the
    // tool works.
    dbkit::Session db(path);
    // The demo's 150 books and the 50 generated ones; an overwritten catalogue would not add up to
    // 200.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from T_BOOKS")).toInt(), 150 + 50);
}

// Follows one account through add, list, role, password and remove, then checks that bad requests
// are refused in one line.
void AdminTest::userCommands()
{
    if (!TestDatabase::onServer())
        QSKIP("accounts need the Firebird server (SHELFWISE_TEST_SERVER)");
    CatalogueFixture c;
    const QString admin = TestDatabase::password();
    // Accounts are shared by the whole server, so the name must be new on each run. The prefix and
    // 12 hex digits make 18 characters, within Firebird's 31 for a name.
    const QString name = QStringLiteral("swt_a_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The server keeps the unquoted name in upper case, so listings and system tables are searched
    // for this form.
    const QString NAME = name.toUpper();
    // The quotes in both passwords would break a statement that put them in unescaped.
    const QString first = QStringLiteral("it's \"one\"");
    const QString second = QStringLiteral("two'2");
    // Each call pipes the input and a line end, as a script would, and then searches both output
    // streams for the passwords. It stops with qFatal because QVERIFY returns without a value,
    // which a lambda returning a result cannot do.
    auto tool = [&](const QStringList& args, const QString& input = {}) {
        const ToolRun r = runToolWith(args, input.toUtf8() + '\n', admin);
        // No password ever reaches the screen.
        for (const QString& secret : {first, second, admin})
            if (r.out.contains(secret) || r.err.contains(secret))
                qFatal("a password was printed");
        return r;
    };
    // A failed check returns from the test at once; this destructor still removes the account
    // then. It is declared after the catalogue and the lambda it calls, so both are alive when it
    // runs.
    struct Remove {
        std::function<void()> run;
        ~Remove() { run(); }
    } remove{[&] { tool({"user", "remove", c.name, name}); }};

    ToolRun r = tool({"user", "add", c.name, name, "--role", "SW_READER"}, first);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, NAME + " created, role SW_READER\n");
    r = tool({"user", "list", c.name});
    QVERIFY2(r.out.contains(QRegularExpression("^" + NAME + " +SW_READER +Просмотр$", QRegularExpression::MultilineOption)),
             qPrintable(r.out));
    // The role is a plain argument here, where add takes it after --role.
    QCOMPARE(tool({"user", "role", c.name, name, "SW_STOCK"}).exitCode, 0);
    QCOMPARE(tool({"user", "password", c.name, name}, second).exitCode, 0);

    // The new password logs in, with the new role.
    {
        // The same options that create a database also carry the login of a session.
        dbkit::CreateOptions login;
        login.user = name;
        login.password = second;
        dbkit::Session db(c.name, login);
        // Privilege M in this system table records membership of a role.
        QCOMPARE(scalar(db, "select count(*) from RDB$USER_PRIVILEGES where RDB$USER = ? and RDB$PRIVILEGE = 'M' "
                            "and RDB$RELATION_NAME = 'SW_STOCK'", {NAME}).toInt(), 1);
        // One membership in all: had the change of role only granted the new one, SW_READER would
        // still be there and the count would be 2.
        QCOMPARE(scalar(db, "select count(*) from RDB$USER_PRIVILEGES where RDB$USER = ? and RDB$PRIVILEGE = 'M'",
                        {NAME}).toInt(), 1);
    }

    // Refusals are one line; no statement ran for a name that is no identifier.
    QTemporaryDir dir;
    // In turn: a name that is no identifier, an unknown role, SYSDBA's role, SYSDBA's password
    // with the name in lower case, a local file without accounts, and an unknown user.
    for (const QStringList& args : QList<QStringList>{
             {"user", "add", c.name, "x'; drop user SYSDBA; --", "--role", "SW_READER", "--password", "p"},
             {"user", "add", c.name, name + "2", "--role", "SW_KING", "--password", "p"},
             {"user", "role", c.name, "SYSDBA", "SW_READER"},
             {"user", "password", c.name, "sysdba", "--password", "p"},
             {"user", "add", dir.filePath("local.fdb"), name, "--role", "SW_READER", "--password", "p"},
             {"user", "remove", c.name, "nobody_" + name}}) {
        r = tool(args);
        // The arguments are in the failure text, as the loop has no row names to tell the cases
        // apart.
        QVERIFY2(r.exitCode == 1 && r.err.startsWith("shelfwise-admin: ") && r.err.count('\n') == 1,
                 qPrintable(args.join(' ') + ": " + r.err));
    }
    r = tool({"user", "remove", c.name, name});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!tool({"user", "list", c.name}).out.contains(NAME));
    // The account is gone, so the guard is emptied and does not ask for a second removal.
    remove.run = [] {};
}

// Lists, filters and prunes the history through the built program, on an embedded catalogue as
// well as on the server.
void AdminTest::historyCommand()
{
    CatalogueFixture c;
    const QString& name = c.name;
    {
        dbkit::Session& db = c.db();
        db.exec("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (1, 'Оптика')");
        db.exec("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (2, 'Акустика')");
        db.exec("update T_BOOKS set NAME_BOOK = 'Волны' where CODE_BOOK = 2");
        // The tool is another process and sees only what is committed.
        db.commit();
        // Lets go of the database before the tool attaches to it.
        c.detach();
    }
    const QString password = TestDatabase::password();
    ToolRun r = runToolWith({"history", name, "--book", "2"}, {}, password);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // The heading, then the insert and the update of book 2; the change to book 1 is filtered out.
    // Checked before the lines are used by index.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("CODE_HISTORY\tCHANGED_AT\tUSER_NAME\tTABLE_NAME"));
    QVERIFY2(lines[2].endsWith("\tT_BOOKS\t2\t2\tU\tNAME_BOOK\tАкустика\tВолны"), qPrintable(lines[2]));
    r = runToolWith({"history", name, "--user", "nobody", "--since", "2000-01-01"}, {}, password);
    // Only the heading: a filter that matches nothing is no error.
    QCOMPARE(r.out.count('\n'), 1);
    r = runToolWith({"history", name, "--since", "2999-01-01"}, {}, password);
    QCOMPARE(r.out.count('\n'), 1);

    // Pruning without an export is refused; with one, the file holds what went.
    QTemporaryDir dir;
    r = runToolWith({"history", name, "--prune-before", "2999-01-01"}, {}, password);
    // Refused before any row is removed, as the next run still finds all three.
    QCOMPARE(r.exitCode, 1);
    const QString file = dir.filePath("old.txt");
    r = runToolWith({"history", name, "--prune-before", "2999-01-01", "--export", file}, {}, password);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A bare date is taken as midnight at its start, and the message says so in full.
    QVERIFY2(r.out.startsWith("3 history rows before 2999-01-01 00:00:00"), qPrintable(r.out));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    // The heading and the three rows that went.
    QCOMPARE(exported.readAll().count('\n'), 4);
    r = runToolWith({"history", name}, {}, password);
    // Only the heading is left, so the pruning itself has written nothing to the history.
    QCOMPARE(r.out.count('\n'), 1);
}

QTEST_MAIN(AdminTest)
#include "tst_admin.moc"
