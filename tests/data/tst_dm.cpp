// The data module on real catalogues: start-up and its failure paths, Post,
// the record rules, the filter builder and durability of completed writes.

#include "DataModuleFixture.h"
#include "data/Statements.h"
#include "dbkit/Error.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {

// Rows the tests count on. Book 12 has its look-up codes and texts filled, two authors and three
// inventory numbers; 112 has a name and a year, 1203 only a name, 7 nothing but its code. The
// codes overlap on purpose of the search tests: "12" is part of 12, 112 and 1203. Book 1203 is
// both current and archived, 500 only archived, and they carry heading 1 on opposite sides.
// Reference rows stand before the books that cite them. A change here shifts expected lists and
// counts throughout the file.
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Иванова А. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_SERIES values (1, 'Библиотека студента')",
    "insert into T_PREDMET values (1, 'Общая физика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, CODE_AUTOR_SIGN, "
    "AMOUNT_PAGES, SUMMARY, NOTE, INDE_, PADDING_INDEX, AMOUNT_VOLUMES, AMOUNT_COPIES) values "
    "(12, 'Книга', 1, 1, 1, 1, 320, 'Учебник', 'ветхая', '22.3', '22.3я73', 'т. 1', 3)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR) values (112, 'УЧЕБНИК ДЛЯ КНИГОВЕДОВ', 2)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (1203, 'Физика')",
    "insert into T_BOOKS (CODE_BOOK) values (7)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (300, 'Записки д''Артаньяна')",
    "insert into T_AUTORS_BOOK values (12, 1, 1)",
    "insert into T_AUTORS_BOOK values (12, 2, 1)",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0012')",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0013')",
    "insert into T_BETW_INV_NUMBER values (12, 'И-0014')",
    "insert into T_BETW_HEADING values (1203, 1)",
    "insert into T_BETW_SERIES values (12, 1)",
    "insert into T_BETW_PREDMET values (12, 1)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_YEAR, DATA) values (1203, 'Физика', 1, current_timestamp)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_YEAR, DATA) values (500, 'Механика', 2, current_timestamp)",
    "insert into T_BETW_HEADING_ARXIV values (500, 1)",
};

// Walks the dataset from its first row and keeps its order, so a comparison also checks sorting. A
// null name comes out as an empty string, as for book 7. The walk moves the cursor to the end; a
// caller that needs a current book must locate it afterwards.
QStringList titles(dbkit::Dataset* ds)
{
    QStringList result;
    for (ds->first(); !ds->eof(); ds->next())
        result << ds->field("NAME_BOOK")->asString();
    return result;
}

// Collects the codes without removing repeats, since a joined search may return a book once per
// matching author or inventory number. It leaves the cursor at the end, as titles() does.
QList<int> bookCodes(dbkit::Dataset* ds)
{
    QList<int> result;
    for (ds->first(); !ds->eof(); ds->next())
        result << ds->field("CODE_BOOK")->asInt();
    // Sorting makes the comparison independent of the order in which the server returns the rows;
    // the expected lists must therefore be written in ascending order.
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

// Each test builds its own module and, but for the out-of-range filter test, its own catalogue
// through DataModuleFixture, so no test depends on what another left behind. The usual course is
// to seed the catalogue, start the module, act through its public datasets and flags, and then ask
// the database itself with f.count what was stored, because a dataset could show a row that never
// reached its table.
class DataModuleTest : public QObject {
    Q_OBJECT

private slots:
    void startUpLoadsEverything();
    // Qt Test does not run a slot ending in _data as a test; it calls it before the slot of the
    // same name, which then runs once per row.
    void startUpFailures_data();
    void startUpFailures();
    void postStopsAtTheFirstFailure();
    void newBookGetsAFreshCodeAndIsStored();
    void duplicateFillsFromTheValues();
    void deletingCopiesIntoTheBasket();
    void failingBasketCopyLeavesNothingHalfCopied_data();
    void failingBasketCopyLeavesNothingHalfCopied();
    void archiveAndRestoreCopiesKeepEveryColumn();
    void basketPurgeDeletesOnlyOurOwnUnusedFile();
    void summaryBookComputedRow();
    void filtra_data();
    void filtra();
    void filtraOutOfRangeKeepsTheStatement();
    void postedBookSurvivesAKilledProcess();
};

// Follows the module from start-up through the first bound control to a located book. The order
// matters: the lists have to be seen closed before a control is connected, and the details are
// counted only after the book is located.
void DataModuleTest::startUpLoadsEverything()
{
    DataModuleFixture f(kSeed);
    // The second line shows that only the first one names the database: the login below is asked
    // for the catalogue's own name.
    f.writeConfig({f.catalogue.name, QStringLiteral("ignored second line")});
    TDM_frm& dm = f.start();
    QCOMPARE(f.setupShown, 0);
    QVERIFY(!dm.ConfigMissing);
    QCOMPARE(dm.ConfigLines.first(), f.catalogue.name);
    // Comparing the whole list, not just its first entry, also proves that the login was asked
    // exactly once.
    QCOMPARE(f.loginAsked, QStringList{f.catalogue.name + QStringLiteral("|sysdba")});
    // The expected order is by title, with nameless book 7 in front as an empty string.
    QCOMPARE(titles(dm.tBooks), (QStringList{"", "Записки д'Артаньяна", "Книга", "УЧЕБНИК ДЛЯ КНИГОВЕДОВ", "Физика"}));
    QCOMPARE(dm.tPublishingHouse->recordCount(), 2);
    QCOMPARE(dm.tYear->recordCount(), 2);
    // The lists of windows not open yet wait for their window.
    for (dbkit::Dataset* later : std::initializer_list<dbkit::Dataset*>{
             dm.tSumBook, dm.tInventBook, dm.t_autors_book_inv, dm.tAutorsBook, dm.tBETW_INV_NUMBER, dm.tSubFaculti,
             dm.tAutorsBookArxiv, dm.tFaculti, dm.tAutors})
        QVERIFY2(!later->active(), qPrintable(later->objectName()));
    QVERIFY(!dm.tBooksBask->active() && !dm.qBooks_Find->active());
    // The first control bound to a list's source opens it, with the lists
    // of its look-ups; a list the module does not open so stays closed.
    QObject control;
    // Connecting to dataChanged is what counts as binding a control, so an empty lambda is enough.
    // The control is declared after the fixture and is destroyed before it, which drops the
    // connections while the module still exists.
    for (dbkit::DataSource* s : {dm.tSumBook_, dm.tBETW_INV_NUMBER_, dm.tAutorsBook_, dm.qBooks_Find_})
        QObject::connect(s, &dbkit::DataSource::dataChanged, &control, [] {});
    QVERIFY(dm.tSumBook->active() && dm.tBETW_INV_NUMBER->active() && dm.tAutorsBook->active());
    // Neither list was bound here; they open because tAutorsBook looks up its author and category
    // names in them.
    QVERIFY(dm.tAutors->active() && dm.tCategory->active());
    QVERIFY(!dm.qBooks_Find->active());
    // Look-ups resolve through the fully loaded lists.
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 12));
    // Book 12 holds code 1 for its publisher, year and sign, which the lists turn into "Наука",
    // 1999 and "И20".
    QCOMPARE(dm.tBooks->field("Publishing")->asString(), QStringLiteral("Наука"));
    QCOMPARE(dm.tBooks->field("Year")->asInt(), 1999);
    QCOMPARE(dm.tBooks->field("Autor_sign")->asString(), QStringLiteral("И20"));
    // Details follow the current book.
    QCOMPARE(dm.tBETW_INV_NUMBER->recordCount(), 3);
    // Both details were opened while another book could be current, so these counts hold only if
    // the details are read again when the master moves to book 12.
    QCOMPARE(dm.tAutorsBook->recordCount(), 2);
    QCOMPARE(dm.tAutorsBook->field("Autors")->asString(), QStringLiteral("Иванов И. И."));
    // Starting up must leave the modes off and the filter empty; a mode left on would change what
    // the next insert does.
    QVERIFY(!dm.DuplicateMode && !dm.SumInsert && dm.CurrentRefQuery == nullptr && dm.FilterStatement.isEmpty());
}

void DataModuleTest::startUpFailures_data()
{
    QTest::addColumn<QString>("config");  // "<none>" for no file
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("message");  // %1 the configuration file, %2 the first line
    QTest::addColumn<bool>("loginAsked");
    QTest::newRow("no file") << "<none>" << false << true << QString() << "Файл настройки %1 не найден" << false;
    QTest::newRow("empty file") << "" << false << true << QString() << "Файл настройки %1 пуст" << false;
    // A lone line break gives one empty line, so the file does not count as missing and the
    // message differs from that for an empty file.
    QTest::newRow("empty first line") << "\r\n" << false << false << QString()
                                      << "В файле настройки %1 не указана база данных" << false;
    // The expected text stops after the line break because the reason that follows comes from the
    // database layer.
    QTest::newRow("bad path") << "/nonexistent/dir/x.fdb\r\n" << false << false << "/nonexistent/dir/x.fdb"
                              << "Не удалось подключиться к базе данных %2:\n" << true;
    QTest::newRow("cancelled login") << "<db>" << true << false << "<db>"
                                     << "Не удалось подключиться к базе данных %2:\nВход в базу данных отменён" << true;
}

// Prepares the configuration file, runs the module's start-up by hand and checks the one error it
// throws, the setup dialog, and the state the module is left in.
void DataModuleTest::startUpFailures()
{
    QFETCH(QString, config);
    QFETCH(bool, cancel);
    QFETCH(bool, missing);
    QFETCH(QString, firstLine);
    QFETCH(QString, message);
    QFETCH(bool, loginAsked);
    DataModuleFixture f;
    const QString ini = f.programDir + QStringLiteral("shelfwise.ini");
    QFile::remove(ini);
    if (config == QLatin1String("<db>"))
        f.writeConfig({f.catalogue.name});
    else if (config != QLatin1String("<none>")) {
        // The bytes are written as given, which allows an empty file and a bare line break. The
        // QFile closes at the end of this block, so the content is on disk before the module reads
        // it.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config.toUtf8());
    }
    if (firstLine == QLatin1String("<db>"))
        firstLine = f.catalogue.name;
    // The answer to the login has to be set before the module runs its start-up, as the question
    // is asked from inside it.
    f.cancelLogin = cancel;
    f.create();
    QString error;
    // If nothing is thrown, error stays empty, and the comparison below fails because no expected
    // message is empty.
    try {
        f.dm->DataModuleCreate();
    } catch (const dbkit::Error& e) {
        error = e.message();
    }
    // One error that says what to mend, and one setup dialog.
    message.replace(QLatin1String("%1"), QDir::toNativeSeparators(ini)).replace(QLatin1String("%2"), firstLine);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QCOMPARE(f.setupShown, 1);
    QCOMPARE(!f.loginAsked.isEmpty(), loginAsked);
    QCOMPARE(f.dm->ConfigMissing, missing);
    // A missing or empty file has no first line to compare. In the other cases the line that was
    // read must still be there after the failure; value(0) gives an empty string instead of
    // asserting on an empty list.
    if (!missing)
        QCOMPARE(f.dm->ConfigLines.value(0), firstLine);
    // A failed start must not leave the books or a reference list open.
    QVERIFY(!f.dm->tBooks->active());
    QVERIFY(!f.dm->tPublishingHouse->active());
}

// Three edits are pending at once: the book, an inventory number that clashes, and a heading.
// Post() stores the book, fails on the number and never gets to the heading. The states show which
// edits are still waiting, and a second call finishes the work once the number is corrected.
void DataModuleTest::postStopsAtTheFirstFailure()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    // Book 112 has no inventory numbers or headings in the seed, so the counts at the end start
    // from zero.
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 112));
    dm.tBooks->edit();
    dm.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Учебник для книговедов"));
    dm.openList(dm.tBETW_INV_NUMBER);  // the card shows them
    dm.openList(dm.tBETW_HEADING);
    dm.tBETW_INV_NUMBER->append();
    dm.tBETW_INV_NUMBER->field("INV_NUMBER")->setValue(QStringLiteral("И-0012"));  // taken by book 12
    dm.tBETW_HEADING->append();
    dm.tBETW_HEADING->field("CODE_HEADING")->setValue(1);
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, dm.Post());
    // The book was posted before the failure and stays stored; the error does not take it back.
    QCOMPARE(dm.tBooks->state(), dbkit::DatasetState::Browse);
    QCOMPARE(f.count("select count(*) from T_BOOKS where NAME_BOOK = 'Учебник для книговедов'"), 1);
    // The refused row keeps its insert state, so the user's input is still there to be mended.
    QCOMPARE(dm.tBETW_INV_NUMBER->state(), dbkit::DatasetState::Insert);
    QCOMPARE(dm.tBETW_HEADING->state(), dbkit::DatasetState::Insert);
    QCOMPARE(f.count("select count(*) from T_BETW_HEADING where CODE_BOOK = 112"), 0);
    // Only the bad value is replaced. The second Post() meets a book already in browse state and
    // must go on to both waiting rows.
    dm.tBETW_INV_NUMBER->field("INV_NUMBER")->setValue(QStringLiteral("И-0112"));
    dm.Post();
    QCOMPARE(f.count("select count(*) from T_BETW_HEADING where CODE_BOOK = 112"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 112"), 1);
}

// Here insert() does more than open an empty row: the module gives the book a code and stores it
// at once, so the dataset is back in browse state when the call returns.
void DataModuleTest::newBookGetsAFreshCodeAndIsStored()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    // Five seconds of slack keep a small difference between the clock readings from failing the
    // date check below.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
    dm.tBooks->insert();
    QCOMPARE(dm.tBooks->state(), dbkit::DatasetState::Browse);
    const int code = dm.tBooks->field("CODE_BOOK")->asInt();
    // 1203 is the highest code in the seed, so anything above it can't collide with a current or
    // an archived book.
    QVERIFY(code > 1203);
    // The nulls are checked in the table: a plain new book must not pick up values meant for a
    // duplicate.
    QCOMPARE(f.count(QStringLiteral("select count(*) from T_BOOKS where CODE_BOOK = %1 and NAME_BOOK is null "
                                    "and CODE_PUBLISHING is null and AMOUNT_COPIES is null")
                         .arg(code)),
             1);
    QVERIFY(dm.tBooks->field("DATA")->asDateTime() >= before);
    dm.tBooks->insert();
    QVERIFY(dm.tBooks->field("CODE_BOOK")->asInt() > code);
}

// With DuplicateMode on, insert() fills the new row from DuplicateValues. Apart from the name, the
// values are those of book 12, so the stored copy can be compared with that book.
void DataModuleTest::duplicateFillsFromTheValues()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.DuplicateMode = true;
    // The values are given by position, in the order of the structure's members; reordering those
    // members would silently change what this line means wherever the types agree.
    dm.DuplicateValues = {QStringLiteral("КнигаКопия"), 1, 1, 320, 1, QStringLiteral("Учебник"),
                          QStringLiteral("ветхая"), QStringLiteral("22.3"), QStringLiteral("22.3я73"), 1,
                          QStringLiteral("т. 1"), 3};
    dm.tBooks->insert();
    const int code = dm.tBooks->field("CODE_BOOK")->asInt();
    // The copy is joined to book 12 and compared column by column. In SQL a comparison with null
    // is not true, so a single column left empty brings the count down to 0.
    QCOMPARE(f.count(QStringLiteral("select count(*) from T_BOOKS a join T_BOOKS b on b.CODE_BOOK = 12 "
                                    "where a.CODE_BOOK = %1 and a.NAME_BOOK = 'КнигаКопия' and "
                                    "a.CODE_PUBLISHING = b.CODE_PUBLISHING and a.CODE_YEAR = b.CODE_YEAR and "
                                    "a.CODE_ISSUE = b.CODE_ISSUE and a.CODE_AUTOR_SIGN = b.CODE_AUTOR_SIGN and "
                                    "a.AMOUNT_PAGES = b.AMOUNT_PAGES and a.SUMMARY = b.SUMMARY and a.NOTE = b.NOTE "
                                    "and a.INDE_ = b.INDE_ and a.PADDING_INDEX = b.PADDING_INDEX and "
                                    "a.AMOUNT_VOLUMES = b.AMOUNT_VOLUMES and a.AMOUNT_COPIES = b.AMOUNT_COPIES")
                         .arg(code)),
             1);
    // Only the book's own columns are duplicated: the two author links of book 12 are not carried
    // over.
    QCOMPARE(f.count(QStringLiteral("select count(*) from T_AUTORS_BOOK where CODE_BOOK = %1").arg(code)), 0);
    // Codes of 0 or none leave the duplicate's lists empty; the mode stays on.
    QVERIFY(dm.DuplicateMode);
    // A code of 0 and an invalid QVariant are two ways of saying "none", and both must be stored
    // as null. The issue code, left at 1, shows that the other values still apply.
    dm.DuplicateValues.CODE_PUBLISHING = 0;
    dm.DuplicateValues.CODE_YEAR = QVariant();
    dm.tBooks->insert();
    QVERIFY(dm.tBooks->field("CODE_PUBLISHING")->isNull());
    QVERIFY(dm.tBooks->field("CODE_YEAR")->isNull());
    QCOMPARE(dm.tBooks->field("CODE_ISSUE")->asInt(), 1);
}

// remove() first copies the book and its details to the basket tables and then deletes the
// originals. The counts 1, 2 and 3 are the book, its authors and its inventory numbers in the
// seed.
void DataModuleTest::deletingCopiesIntoTheBasket()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 12));
    dm.tBooks->remove();
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK where CODE_BOOK = 12"), 1);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_BASK where CODE_BOOK = 12"), 2);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER_BASK where CODE_BOOK = 12"), 3);
    QCOMPARE(f.count("select count(*) from T_BOOKS where CODE_BOOK = 12"), 0);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 12"), 0);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK where CODE_BOOK = 12"), 0);
}

// Each row is a trigger that makes the server refuse one step. The first breaks off among the
// copies, after earlier ones have been made; the second lets the copies through and refuses the
// deletion, so there is the most to undo.
void DataModuleTest::failingBasketCopyLeavesNothingHalfCopied_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("fourth copy statement fails")
        << "create trigger TEST_REFUSE for T_BETW_INV_NUMBER_BASK before insert as begin exception E_TEST; end";
    QTest::newRow("the deletion itself fails")
        << "create trigger TEST_REFUSE for T_BOOKS before delete as begin exception E_TEST; end";
}

// Whichever step fails, the copies already made must be undone, the book must stay in the
// catalogue and the caller must get the error.
void DataModuleTest::failingBasketCopyLeavesNothingHalfCopied()
{
    QFETCH(QString, refusal);
    // The exception is created before the trigger because the trigger's body names it.
    DataModuleFixture f(kSeed + QStringList{"create exception E_TEST 'refused'", refusal});
    TDM_frm& dm = f.start();
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 12));
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, dm.tBooks->remove());
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK"), 0);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_BASK"), 0);
    QCOMPARE(f.count("select count(*) from T_BOOKS where CODE_BOOK = 12"), 1);
    // The cursor still stands on the book that could not be deleted.
    QCOMPARE(dm.tBooks->field("CODE_BOOK")->asInt(), 12);
    // Later writes are durable again: the savepoint is gone.
    dm.tBooks->edit();
    dm.tBooks->field("NOTE")->setValue(QStringLiteral("новая"));
    dm.tBooks->post();
    QCOMPARE(f.count("select count(*) from T_BOOKS where NOTE = 'новая'"), 1);
}

// Uses the archive copy twice: first as the result to check against the catalogue, then as the
// untouched reference for the book after its trip through the basket.
void DataModuleTest::archiveAndRestoreCopiesKeepEveryColumn()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.runStatements(data::forBook(data::kToArchive, 12));
    // %1 is the table holding the copy. Equality fails on nulls, so the query gives 1 only if both
    // rows have values in the compared columns and they agree, including the date in DATA.
    const QString same = QStringLiteral(
        "select count(*) from T_BOOKS a join %1 b on b.CODE_BOOK = a.CODE_BOOK where a.CODE_BOOK = 12 and "
        "a.NAME_BOOK = b.NAME_BOOK and a.CODE_PUBLISHING = b.CODE_PUBLISHING and a.CODE_YEAR = b.CODE_YEAR and "
        "a.AMOUNT_PAGES = b.AMOUNT_PAGES and a.CODE_ISSUE = b.CODE_ISSUE and a.SUMMARY = b.SUMMARY and "
        "a.NOTE = b.NOTE and a.INDE_ = b.INDE_ and a.PADDING_INDEX = b.PADDING_INDEX and "
        "a.CODE_AUTOR_SIGN = b.CODE_AUTOR_SIGN and a.AMOUNT_VOLUMES = b.AMOUNT_VOLUMES and "
        "a.AMOUNT_COPIES = b.AMOUNT_COPIES and a.DATA = b.DATA");
    // The query starts from T_BOOKS, so a result of 1 also shows that archiving leaves the
    // original in place.
    QCOMPARE(f.count(same.arg("T_BOOKS_ARXIV")), 1);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_ARXIV where CODE_BOOK = 12"), 2);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER_ARXIV where CODE_BOOK = 12"), 3);
    QCOMPARE(f.count("select count(*) from T_BETW_SERIES_ARXIV where CODE_BOOK = 12"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_PREDMET_ARXIV where CODE_BOOK = 12"), 1);
    // Archiving again is refused by the archive's key and leaves one copy.
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, dm.runStatements(data::forBook(data::kToArchive, 12)));
    // Still 2 and not 4: the refused second run added no author links.
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_ARXIV where CODE_BOOK = 12"), 2);

    // To the basket and back: the same book, the same numbers.
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 12));
    dm.tBooks->remove();
    // This runs after remove(), which is what puts the book into the basket; without it there
    // would be nothing to bring back.
    dm.runStatements(data::forBook(data::kFromBasket, 12));
    // The catalogue row is now the restored one, while the archive row dates from before the
    // deletion, so equality proves that the round trip lost nothing in these columns.
    QCOMPARE(f.count(same.arg("T_BOOKS_ARXIV")), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 12"), 3);
    // Restoring also clears the basket; otherwise the book would be in both places.
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK"), 0);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_BASK"), 0);
}

// Five basket rows name five kinds of file: one in Basa that nothing else uses, one the archive
// still names, one outside Basa, and a symbolic and a hard link in Basa to files outside. Purging
// the basket may remove names in Basa that are no longer used, but must leave the outside files
// and their permissions as they were.
void DataModuleTest::basketPurgeDeletesOnlyOurOwnUnusedFile()
{
    DataModuleFixture f(kSeed);
    const QString ours = f.programDir + QStringLiteral("Basa/12.pdf");
    const QString shared = f.programDir + QStringLiteral("Basa/500.pdf");
    const QString foreign = f.catalogue.dir.filePath(QStringLiteral("elsewhere.pdf"));
    for (const QString& path : {ours, shared, foreign}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
        file.close();
        // Read-only files make the purge prove that it can delete them, and the later check that
        // it did not loosen permissions on a link's target.
        file.setPermissions(QFileDevice::ReadOwner);
    }
    // Links in Basa to files elsewhere: the purge removes Basa's names only.
    const QString outside = f.catalogue.dir.filePath(QStringLiteral("outside.pdf"));
    QFile::copy(foreign, outside);
    QFile(outside).setPermissions(QFileDevice::ReadOwner);
    const QString symbolic = f.programDir + QStringLiteral("Basa/903.pdf");
    const QString hard = f.programDir + QStringLiteral("Basa/904.pdf");
    // In both calls the existing file comes first and the new name second. A hard link can't cross
    // file systems, so the program folder and the catalogue's folder must be on the same one.
    QCOMPARE(::symlink(QFile::encodeName(outside), QFile::encodeName(symbolic)), 0);
    QCOMPARE(::link(QFile::encodeName(foreign), QFile::encodeName(hard)), 0);
    {
        // The rows are written directly, before the module starts, and committed so that its own
        // work will see them.
        dbkit::Session& db = f.catalogue.db();
        auto basket = [&](int code, const QString& path) {
            db.exec("insert into T_BOOKS_BASK (CODE_BOOK, NAME_BOOK, DATA, NAME_DIR) values (?, 'x', current_timestamp, ?)",
                    {code, path});
        };
        basket(900, ours);
        basket(901, shared);
        basket(902, foreign);
        basket(903, symbolic);
        basket(904, hard);
        // This second reference, from archived book 500, is what must keep the shared file alive
        // when basket row 901 goes.
        db.exec("update T_BOOKS_ARXIV set NAME_DIR = ? where CODE_BOOK = 500", {shared});
        db.commit();
    }
    TDM_frm& dm = f.start();
    dm.tBooksBask->open();
    // Each removal drops the current row, so the loop ends when the basket is empty; a removal
    // that failed would throw rather than loop for ever.
    while (!dm.tBooksBask->isEmpty())
        dm.tBooksBask->remove();
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK"), 0);
    QVERIFY(!QFile::exists(ours));     // read-only, ours, unused: gone
    QVERIFY(QFile::exists(shared));    // the archive still names it
    QVERIFY(QFile::exists(foreign));   // not in Basa: never touched
    // The symbolic link is tested with isSymLink because exists() follows a link and would report
    // on its target instead.
    QVERIFY(!QFileInfo(symbolic).isSymLink() && !QFile::exists(hard));
    for (const QString& kept : {outside, foreign}) {
        QVERIFY(QFile::exists(kept));
        // The mask keeps Qt's owner, group and other bits and leaves out the "user" bits, which
        // describe the current user's own access. A hard link shares its permissions with the
        // other name, so changing them through Basa would show here.
        QCOMPARE(int(QFile(kept).permissions() & 0x7077), int(QFileDevice::ReadOwner));
    }
}

namespace {
// Supplies fixed figures in place of a window's. The values are 1 to 34, no two alike, so a value
// stored one column too early or too late is noticed.
struct FixedSums : TSumSource {
    QString SumLabel() const override { return QStringLiteral("Итого за 1 кв. 2026"); }
    std::array<int, 34> SumValues() const override
    {
        std::array<int, 34> v{};
        for (int i = 0; i < 34; ++i)
            v[i] = i + 1;
        return v;
    }
};
} // namespace

// SumInsert makes the next append on tSumBook write a finished totals row: label and figures come
// from the sum source and the row is posted at once. The flag serves one row only, so the second
// append behaves as an ordinary one.
void DataModuleTest::summaryBookComputedRow()
{
    DataModuleFixture f;
    TDM_frm& dm = f.start();
    FixedSums sums;
    // The module keeps a pointer to a local object. It is taken back at the end because sums is
    // destroyed before the fixture.
    dm.setSumSource(&sums);
    dm.openList(dm.tSumBook);  // the summary book window shows it
    dm.SumInsert = true;
    dm.tSumBook->append();
    QVERIFY(!dm.SumInsert);
    QCOMPARE(dm.tSumBook->state(), dbkit::DatasetState::Browse);
    // The figures go in by position: the 1st value lands in COPIES, the 32nd in LOSS and the 34th
    // in OTHERS. Checking both ends and one between catches a shift.
    QCOMPARE(f.count("select count(*) from T_SUM_BOOK1 where STATISTIKA = 'Итого за 1 кв. 2026' and COPIES = 1 "
                     "and OTHERS = 34 and LOSS = 32"),
             1);
    // A row the user inserts stays empty and in insert state.
    dm.tSumBook->append();
    QCOMPARE(dm.tSumBook->state(), dbkit::DatasetState::Insert);
    QVERIFY(dm.tSumBook->field("STATISTIKA")->isNull());
    dm.tSumBook->cancel();
    dm.setSumSource(nullptr);
}

// One row or more for each criterion from 0 to 13, with some repeated for the archive. The
// patterns are in upper case while most of the seed is not, so a match also shows that case is
// ignored: "КНИГ" finds "Книга" (12) and "УЧЕБНИК ДЛЯ КНИГОВЕДОВ" (112).
void DataModuleTest::filtra_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("0 КНИГ") << 0 << "КНИГ" << false << QList<int>{12, 112};
    QTest::newRow("1 publisher") << 1 << "НАУК" << false << QList<int>{12};
    QTest::newRow("2 edition") << 2 << "2-Е" << false << QList<int>{12};
    QTest::newRow("3 year") << 3 << "2005" << false << QList<int>{112};
    // "Иванов И. И." and "Иванова А. П." both contain the pattern, and the join returns book 12
    // once for each.
    QTest::newRow("4 two authors, twice") << 4 << "ИВАНОВ" << false << QList<int>{12, 12};
    // The code is searched as text, anywhere in it: 12, 112 and 1203 contain "12", while 7 and 300
    // do not.
    QTest::newRow("5 code 12") << 5 << "12" << false << QList<int>{12, 112, 1203};
    // The numbers И-0012, И-0013 and И-0014 all contain "И-001", hence three rows for one book.
    QTest::newRow("6 inventory") << 6 << "И-001" << false << QList<int>{12, 12, 12};
    QTest::newRow("7 heading") << 7 << "ФИЗ" << false << QList<int>{1203};
    QTest::newRow("8 series") << 8 << "СТУДЕНТ" << false << QList<int>{12};
    QTest::newRow("9 sign") << 9 << "И2" << false << QList<int>{12};
    QTest::newRow("10 main index") << 10 << "22.3" << false << QList<int>{12};
    QTest::newRow("11 additional index") << 11 << "Я73" << false << QList<int>{12};
    QTest::newRow("12 note") << 12 << "ВЕТХ" << false << QList<int>{12};
    QTest::newRow("13 annotation") << 13 << "УЧЕБ" << false << QList<int>{12};
    QTest::newRow("archive 0 title") << 0 << "МЕХ" << true << QList<int>{500};
    QTest::newRow("archive 5 code") << 5 << "50" << true << QList<int>{500};
    QTest::newRow("apostrophe is literal") << 0 << "Д'АРТ" << false << QList<int>{300};
    // Only the archived copy of 1203 has a year; the current one has none, so this row can't be
    // met from T_BOOKS.
    QTest::newRow("archive 3 year") << 3 << "1999" << true << QList<int>{1203};
    // The archive joins its own lists: archived 500 has the heading there,
    // while 1203 has it only in its current copy's lists.
    QTest::newRow("archive 7 heading") << 7 << "ФИЗ" << true << QList<int>{500};
}

// Filtra() only builds the statement and keeps the pattern. The test then does what is left to the
// caller: close the list, give it the statement, bind the pattern as "fin" and open it.
void DataModuleTest::filtra()
{
    QFETCH(int, criterion);
    QFETCH(QString, pattern);
    QFETCH(bool, archive);
    QFETCH(QList<int>, expected);
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.Filtra(criterion, pattern, archive);
    QCOMPARE(dm.FilterPattern, pattern);
    dbkit::Query* books = archive ? dm.tBooksArxiv : dm.tBooks;
    books->close();
    books->setSql(dm.FilterStatement);
    // The pattern travels as a parameter and not inside the statement text, which is why an
    // apostrophe in it needs no doubling.
    books->setParam("fin", dm.FilterPattern);
    books->open();
    QCOMPARE(bookCodes(books), expected);
}

// Building a filter needs no database, so the module here is neither started nor given a
// catalogue. 14 and -1 lie just outside the range 0 to 13. The first call shows that nothing is
// built from nothing, the later one that an earlier filter survives together with its pattern.
void DataModuleTest::filtraOutOfRangeKeepsTheStatement()
{
    TDM_frm dm;
    dm.Filtra(14, "X", false);
    QVERIFY(dm.FilterStatement.isEmpty());
    dm.Filtra(0, "A", false);
    const QString statement = dm.FilterStatement;
    dm.Filtra(-1, "B", true);
    QCOMPARE(dm.FilterStatement, statement);
    QCOMPARE(dm.FilterPattern, QStringLiteral("A"));
}

// A second program posts a book and reports it, and is then killed. The row can be found
// afterwards only if posting had already committed it.
void DataModuleTest::postedBookSurvivesAKilledProcess()
{
    DataModuleFixture f(kSeed);
    // The fixture lets go of its own connection first, so the child works on the catalogue without
    // it.
    f.catalogue.detach();
    QProcess child;
    child.setProgram(QStringLiteral(DM_CHILD));
    child.setArguments({f.programDir});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the child's environment, so it does not appear among its
    // arguments.
    env.insert("CHILD_PASSWORD", f.catalogue.options.password);
    child.setProcessEnvironment(env);
    child.start();
    QVERIFY(child.waitForStarted());
    QByteArray out;
    // The output may arrive in pieces, so it is gathered over repeated attempts until the word is
    // complete, for at most 30 seconds. Killing the child before this would test nothing, as the
    // post might not have happened.
    QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("posted"), 30000);
    child.kill();  // SIGKILL: no commit, no clean detach
    // The count must not start until the process is really gone.
    child.waitForFinished();
    QCOMPARE(f.count("select count(*) from T_BOOKS where NAME_BOOK = 'Книга из убитого процесса'"), 1);
}

QTEST_GUILESS_MAIN(DataModuleTest)
#include "tst_dm.moc"
