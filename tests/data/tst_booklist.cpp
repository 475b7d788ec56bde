// The book-list operations of the data module on a real catalogue: the
// criterion filter over both book tables, replacing a list's statement while
// another window edits a book, quick find, the register rule and the copy
// statements.

#include "DataModuleFixture.h"
#include "data/Criteria.h"
#include "data/Statements.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"

#include <QtTest>

#include <memory>

namespace {

// Current books 10 and 20 with all their lists, 120 with none; archived 10
// (its current copy still there) and 30 (no current copy: its lists are in
// the archive tables only).
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_ISSUE values (2, 'Стереотип')",
    "insert into T_YEAR values (1, 1999)",
    "insert into T_YEAR values (2, 2005)",
    "insert into T_AUTORS_SIGN values (1, 'И20')",
    "insert into T_AUTORS_SIGN values (2, 'П30')",
    "insert into T_AUTORS values (1, 'Иванов И. И.')",
    "insert into T_AUTORS values (2, 'Иванова А. П.')",
    "insert into T_AUTORS values (3, 'Петров П. П.')",
    "insert into T_CATEGORY_AUT values (1, 'автор')",
    "insert into T_HEADING values (1, 'Физика')",
    "insert into T_HEADING values (2, 'Химия')",
    "insert into T_SERIES values (1, 'Библиотека студента')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_ISSUE, CODE_YEAR, CODE_AUTOR_SIGN, INDE_, "
    "PADDING_INDEX, NOTE, SUMMARY, AMOUNT_COPIES) values "
    "(10, 'Оптика', 1, 1, 1, 1, '22.34', '22.34я73', 'ветхая', 'учебник', 2)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_ISSUE, CODE_YEAR, CODE_AUTOR_SIGN, INDE_, "
    "PADDING_INDEX, NOTE, SUMMARY, AMOUNT_COPIES) values "
    "(20, 'Механика', 2, 2, 2, 2, '22.2', '22.2я7', 'новая', 'задачник', 7)",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (120, 'Оптика и волны')",
    "insert into T_AUTORS_BOOK values (10, 1, 1)",
    "insert into T_AUTORS_BOOK values (10, 2, 1)",
    "insert into T_AUTORS_BOOK values (20, 3, 1)",
    "insert into T_BETW_INV_NUMBER values (10, 'И-10')",
    "insert into T_BETW_INV_NUMBER values (10, 'И-11')",
    "insert into T_BETW_INV_NUMBER values (20, 'И-20')",
    "insert into T_BETW_HEADING values (10, 1)",
    "insert into T_BETW_HEADING values (20, 2)",
    "insert into T_BETW_SERIES values (10, 1)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_ISSUE, CODE_YEAR, CODE_AUTOR_SIGN, "
    "INDE_, PADDING_INDEX, NOTE, SUMMARY, DATA) values "
    "(10, 'Оптика', 1, 1, 1, 1, '22.34', '22.34я73', 'ветхая', 'учебник', current_timestamp)",
    "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_ISSUE, CODE_YEAR, CODE_AUTOR_SIGN, "
    "INDE_, PADDING_INDEX, NOTE, SUMMARY, DATA) values "
    "(30, 'Механика сплошных сред', 2, 2, 2, 2, '22.25', '22.25я7', 'новая', 'монография', current_timestamp)",
    "insert into T_AUTORS_BOOK_ARXIV values (30, 3, 1)",
    "insert into T_BETW_HEADING_ARXIV values (30, 2)",
};

// Collects the codes of an open dataset in ascending order, so a comparison does not depend on the
// statement's own order. Repeats are kept on purpose: a book found through two authors counts
// twice. The cursor is left at the end, so a caller that needs a current row must move to it
// again.
QList<int> bookCodes(dbkit::Dataset* ds)
{
    QList<int> result;
    for (ds->first(); !ds->eof(); ds->next())
        result << ds->field("CODE_BOOK")->asInt();
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace

// Tests that only read share the catalogue in m_filtered; those that edit, or that depend on the
// list's starting state, build a DataModuleFixture of their own from the same kSeed, so no row
// sees another test's changes.
class BookListTest : public QObject {
    Q_OBJECT
private slots:
    void criterionLists();
    void filterOverBothBookTables_data();
    void filterOverBothBookTables();
    void aWildCardPatternRunsTheDesignedStatement_data();
    void aWildCardPatternRunsTheDesignedStatement();
    void anEmptyPatternGivesTheWindowsBase();
    void replacingTheStatementPostsAPendingEditFirst();
    void aFailingPostKeepsTheListAndTheEdit();
    void quickFindAndLocate();
    void registerRule_data();
    void registerRule();
    void copyStatementsKeepTheirTexts();
    // Lets go of the shared catalogue as the run ends. If no filter row was run the pointer is
    // null and this does nothing.
    void cleanupTestCase() { m_filtered.reset(); }

private:
    // The filter rows only read: they share one catalogue.
    std::unique_ptr<DataModuleFixture> m_filtered;
};

void BookListTest::criterionLists()
{
    const QStringList items = data::criterionItems();
    QCOMPARE(items.size(), data::kCriterionCount);
    QCOMPARE(items.first(), QStringLiteral("название"));
    // The space at the end belongs to the expected text.
    QCOMPARE(items[6], QStringLiteral("инвентарный номер "));
    QCOMPARE(items.last(), QStringLiteral("аннотация"));
    QCOMPARE(data::cardCriterionItems().last(), QStringLiteral("Аннотация"));
    // The archive window offers the first twelve criteria, leaving out 12 and 13, the note and the
    // annotation. filterStatement still composes those two for the archive, and the filter rows
    // below run them.
    QCOMPARE(data::archiveCriterionItems(), items.mid(0, 12));
    // A criterion outside 0 to 13 gives an empty statement instead of a failure, here one step
    // below the range and one above it.
    QVERIFY(data::filterStatement(-1, false).isEmpty());
    QVERIFY(data::filterStatement(14, true).isEmpty());
    // Every statement is composed without a complaint of Qt's in the log.
    static QStringList complaints;
    // The list is static because a message handler is a plain function pointer, so the lambda may
    // not capture anything. Being static it outlives a call, hence the clearing.
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        complaints << m;
    });
    // The two checks catch opposite mistakes: too few arguments leave a %1 in the text, while one
    // too many makes QString::arg log a warning, which ends up in complaints.
    for (int criterion = 0; criterion < data::kCriterionCount; ++criterion)
        for (bool archive : {false, true})
            QVERIFY(!data::filterStatement(criterion, archive).contains(QStringLiteral("%1")));
    // Put back before the comparison, so that a failure there is reported through the usual
    // handler.
    qInstallMessageHandler(previous);
    QCOMPARE(complaints, QStringList{});
    // The archive's heading statement spells this column with a zero, C0DE_HEADING, and the test
    // holds it to that. Row 7 below runs the statement and finds book 30 with it.
    QVERIFY(data::filterStatement(7, true).contains(QStringLiteral("L.C0DE_HEADING")));
    QVERIFY(data::filterStatement(4, true).contains(QStringLiteral("T_AUTORS_BOOK_ARXIV L")));
}

void BookListTest::filterOverBothBookTables_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("current");
    QTest::addColumn<QList<int>>("archive");
    // Typed in lower case: the operation upper-cases the pattern.
    QTest::newRow("0 title") << 0 << "оптик" << QList<int>{10, 120} << QList<int>{10};
    // A pattern may match anywhere in the referenced name, not just in the book's own columns:
    // "наук" becomes "НАУК" and reaches book 10 through its publisher "Наука".
    QTest::newRow("1 publisher") << 1 << "наук" << QList<int>{10} << QList<int>{10};
    QTest::newRow("2 edition") << 2 << "стерео" << QList<int>{20} << QList<int>{30};
    QTest::newRow("3 year") << 3 << "2005" << QList<int>{20} << QList<int>{30};
    // Once per matching author; the archive goes through its own lists, so
    // archived 10 (whose lists stayed in the catalogue) is not found there.
    QTest::newRow("4 author") << 4 << "ов" << QList<int>{10, 10, 20} << QList<int>{30};
    // The code is matched as text, not as a number: "1" is contained in 10 and 120 but not in 20
    // or 30.
    QTest::newRow("5 code") << 5 << "1" << QList<int>{10, 120} << QList<int>{10};
    // Book 10 comes twice, for И-10 and И-11. The archive side is empty, as the seed gives
    // archived books no inventory numbers.
    QTest::newRow("6 inventory number") << 6 << "и-1" << QList<int>{10, 10} << QList<int>{};
    QTest::newRow("7 heading") << 7 << "хим" << QList<int>{20} << QList<int>{30};
    // The series of book 10 is linked in the current tables alone, so its archived copy is not
    // found by it.
    QTest::newRow("8 series") << 8 << "студент" << QList<int>{10} << QList<int>{};
    QTest::newRow("9 author sign") << 9 << "0" << QList<int>{10, 20} << QList<int>{10, 30};
    // "22.2" picks 22.2 and, in the archive, 22.25, but not the 22.34 of book 10.
    QTest::newRow("10 main index") << 10 << "22.2" << QList<int>{20} << QList<int>{30};
    QTest::newRow("11 additional index") << 11 << "я7" << QList<int>{10, 20} << QList<int>{10, 30};
    QTest::newRow("12 note") << 12 << "нов" << QList<int>{20} << QList<int>{30};
    QTest::newRow("13 annotation") << 13 << "учеб" << QList<int>{10} << QList<int>{10};
}

void BookListTest::filterOverBothBookTables()
{
    QFETCH(int, criterion);
    QFETCH(QString, text);
    QFETCH(QList<int>, current);
    QFETCH(QList<int>, archive);
    // The first row to run builds the catalogue and the later ones reuse it, whichever of the two
    // filter tests comes first. This works as long as no row writes to it.
    if (!m_filtered) {
        m_filtered = std::make_unique<DataModuleFixture>(kSeed);
        m_filtered->start();
    }
    TDM_frm& dm = *m_filtered->dm;
    for (const bool inArchive : {false, true}) {
        // The last argument is the statement to fall back on for an empty pattern. The rows here
        // all have a text, so it plays no part, which is why the archive pass can be given the
        // current books' one.
        dm.filterBookList(criterion, text, inArchive, data::kBooksByName);
        // The members keep their meaning: the designed statement, and its
        // pattern. The catalogue's list runs them through the quick-find
        // index (the archive has none): the same rows either way.
        QCOMPARE(dm.FilterStatement, data::filterStatement(criterion, inArchive));
        QCOMPARE(dm.FilterPattern, text.toUpper());
        dbkit::Query* list = inArchive ? dm.tBooksArxiv : dm.tBooks;
        // Here the two lists part: the archive runs the designed statement itself, the current
        // list its indexed counterpart for the same criterion.
        QCOMPARE(list->sql(), inArchive ? dm.FilterStatement : data::indexedFilterStatement(criterion));
        QCOMPARE(bookCodes(list), inArchive ? archive : current);
        // Runs the designed statement directly, with the same pattern as its "fin" parameter, and
        // compares the rows. This ties the two statements to each other, repeats included, and not
        // just to the codes written in the table above.
        if (!inArchive) {
            dbkit::Query designed;
            designed.setDatabase(dm.C_DB);
            designed.setSql(dm.FilterStatement);
            designed.setParam("fin", dm.FilterPattern);
            designed.open();
            QCOMPARE(bookCodes(list), bookCodes(&designed));
        }
    }
}

// A pattern the index cannot answer (wild cards) runs the designed statement.
void BookListTest::aWildCardPatternRunsTheDesignedStatement_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("current");
    // "%" stands for any run of characters, so ОПТ%КА fits the "Оптика" in both titles.
    QTest::newRow("0 title, %") << 0 << "опт%ка" << QList<int>{10, 120};
    // "_" stands for exactly one character: "_В" fits Иванов, Иванова and Петров, which gives book
    // 10 twice and book 20 once.
    QTest::newRow("4 author, _") << 4 << "_в" << QList<int>{10, 10, 20};
}

void BookListTest::aWildCardPatternRunsTheDesignedStatement()
{
    QFETCH(int, criterion);
    QFETCH(QString, text);
    QFETCH(QList<int>, current);
    if (!m_filtered) {
        m_filtered = std::make_unique<DataModuleFixture>(kSeed);
        m_filtered->start();
    }
    TDM_frm& dm = *m_filtered->dm;
    dm.filterBookList(criterion, text, false, data::kBooksByName);
    // The rows alone could not show which way was taken, so the text of the statement is compared.
    QCOMPARE(dm.tBooks->sql(), data::filterStatement(criterion, false));
    QCOMPARE(bookCodes(dm.tBooks), current);
}

void BookListTest::anEmptyPatternGivesTheWindowsBase()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    // Narrows the list first, so that the full set of books afterwards can only come from the
    // empty pattern.
    dm.filterBookList(0, "оптик", false, data::kBooksByName);
    dm.filterBookList(0, QString(), false, data::kBooksUnordered);
    QCOMPARE(dm.tBooks->sql(), data::kBooksUnordered);
    QCOMPARE(bookCodes(dm.tBooks), (QList<int>{10, 20, 120}));
    // With an empty pattern the criterion makes no difference: 3 is the year here, and the base
    // statement comes out unchanged, as it did for 0.
    dm.filterBookList(3, QString(), true, data::kArchiveBooksUnordered);
    QCOMPARE(dm.tBooksArxiv->sql(), data::kArchiveBooksUnordered);
    QCOMPARE(bookCodes(dm.tBooksArxiv), (QList<int>{10, 30}));
    // Goes back to the statement the data module started with, not to the base passed to the last
    // filter call.
    dm.restoreBookList();
    QCOMPARE(dm.tBooks->sql(), data::kBooksAtStart);
}

void BookListTest::replacingTheStatementPostsAPendingEditFirst()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    // One window edits the current book and its inventory number...
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 20));
    // The edit is left open on purpose. Book 20 does not match the filter that follows, so an edit
    // not posted by then would vanish together with its row.
    dm.tBooks->edit();
    dm.tBooks->field("NAME_BOOK")->setValue(QStringLiteral("Механика, 2-е изд."));
    dm.openList(dm.tBETW_INV_NUMBER);  // the card shows it
    // A second open edit, in a list that belongs to the book. Both have to be posted before the
    // book list is replaced, since its new rows no longer include book 20.
    dm.tBETW_INV_NUMBER->edit();
    dm.tBETW_INV_NUMBER->field("INV_NUMBER")->setValue(QStringLiteral("И-21"));
    // ...while another one filters the list.
    dm.filterBookList(0, "опт", false, data::kBooksByName);
    QCOMPARE(bookCodes(dm.tBooks), (QList<int>{10, 120}));
    // Counted in the tables, because the filtered list no longer shows the book and could not tell
    // whether the edit was stored.
    QCOMPARE(f.count("select count(*) from T_BOOKS where NAME_BOOK = 'Механика, 2-е изд.'"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER where INV_NUMBER = 'И-21'"), 1);

    // The archive's edits are posted the same way.
    dm.replaceBookList(dm.tBooksArxiv, data::kArchiveBooks);
    dm.tBooksArxiv->first();
    dm.tBooksArxiv->edit();
    dm.tBooksArxiv->field("NOTE")->setValue(QStringLiteral("списана"));
    // Reopening keeps the statement but reads the rows again, which would lose an open edit just
    // as replacing it would.
    dm.reopenBookList(dm.tBooksArxiv);
    QCOMPARE(f.count("select count(*) from T_BOOKS_ARXIV where NOTE = 'списана'"), 1);
}

void BookListTest::aFailingPostKeepsTheListAndTheEdit()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    QVERIFY(dm.tBooks->locate("CODE_BOOK", 10));
    dm.tBooks->edit();
    // The seed has publishers 1 and 2, so the database refuses the row when it is posted, not when
    // the value is set.
    dm.tBooks->field("CODE_PUBLISHING")->setValue(99);  // no such publisher
    QVERIFY_THROWS_EXCEPTION(dbkit::Error, dm.filterBookList(0, "мех", false, data::kBooksByName));
    // The post has to come before anything is changed: when it throws, the old statement is still
    // in place, the book is still being edited and the typed 99 is still there for the user to
    // correct.
    QCOMPARE(dm.tBooks->sql(), data::kBooksAtStart);
    QVERIFY(dm.tBooks->editing());
    QCOMPARE(dm.tBooks->field("CODE_PUBLISHING")->asInt(), 99);
}

void BookListTest::quickFindAndLocate()
{
    DataModuleFixture f(kSeed);
    TDM_frm& dm = f.start();
    dm.filterBookList(0, "оптик", false, data::kBooksByName);
    // Quick find has a query of its own and looks past the list's filter: it finds book 20 while
    // the list holds 10 and 120.
    dm.quickFind(0, "механ");
    QVERIFY(dm.qBooks_Find->active());
    QCOMPARE(dm.qBooks_Find->field("Q_CODE_BOOK")->asInt(), 20);
    // The filter left the book out: nothing moves.
    const int before = dm.tBooks->field("CODE_BOOK")->asInt();
    // Finding and moving are separate steps. A found book that is missing from the list gives
    // false and leaves the cursor on its row.
    QVERIFY(!dm.locateFound());
    QCOMPARE(dm.tBooks->field("CODE_BOOK")->asInt(), before);
    dm.restoreBookList();
    // The earlier find result is still open, so once the list is whole again the same book can be
    // reached without a new search.
    QVERIFY(dm.locateFound());
    QCOMPARE(dm.tBooks->field("CODE_BOOK")->asInt(), 20);

    // The archive list gets its statement first, as locateFound(true) moves within it. The find
    // itself uses a second query, so the two lists keep separate results.
    dm.replaceBookList(dm.tBooksArxiv, data::kArchiveBooks);
    dm.quickFind(0, "сплошн", true);
    QVERIFY(dm.qBooks_Find_Arxiv->active());
    QVERIFY(dm.locateFound(true));
    QCOMPARE(dm.tBooksArxiv->field("CODE_BOOK")->asInt(), 30);

    // An empty text closes the find query, and with no result open there is nothing to locate.
    dm.quickFind(0, QString());
    QVERIFY(!dm.qBooks_Find->active());
    QVERIFY(!dm.locateFound());
}

void BookListTest::registerRule_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("numbers");
    QTest::addColumn<bool>("match");
    QTest::addColumn<bool>("registrationBook");
    QTest::newRow("one copy, one number") << 1 << 1 << true << false;
    QTest::newRow("four copies, three numbers") << 4 << 3 << false << false;
    QTest::newRow("four copies, four numbers") << 4 << 4 << true << false;
    // From five copies on, a single number may stand for the whole lot. Below five, the count of
    // numbers must equal the count of copies, as the 4 and 3 row shows.
    QTest::newRow("five copies, one number") << 5 << 1 << true << true;
    QTest::newRow("five copies, five numbers") << 5 << 5 << true << true;
    // Two numbers for five copies is neither one for the lot nor one for each, so it does not
    // match. The book to enter it in depends on the copies alone and stays the registration book.
    QTest::newRow("five copies, two numbers") << 5 << 2 << false << true;
}

void BookListTest::registerRule()
{
    QFETCH(int, copies);
    QFETCH(int, numbers);
    QFETCH(bool, match);
    QFETCH(bool, registrationBook);
    QCOMPARE(data::copiesMatchNumbers(copies, numbers), match);
    QCOMPARE(data::entersRegistrationBook(copies), registrationBook);
    // 7 is just a book code passed to both sides. The expected text comes from the function for
    // the chosen book, so this row checks the choice and not the wording.
    QCOMPARE(data::registerEntry(7, copies),
             registrationBook ? data::intoRegistrationBook(7) : data::intoInventoryBook(7));
}

void BookListTest::copyStatementsKeepTheirTexts()
{
    // The inserts name no target columns, so values go in by position. This order therefore has to
    // agree with the column order of the tables; swapping two names here would put data in the
    // wrong column.
    const QString books = QStringLiteral("CODE_BOOK,name_book,code_publishing,code_year,amount_pages,code_issue,"
                                         "photo,summary,note,inde_,padding_index,code_autor_sign,amount_volumes,"
                                         "amount_copies,data,name_dir");
    // The text stops after "code_book = " because the code is added at the end.
    QCOMPARE(data::kToBasket.first(),
             QStringLiteral("INSERT INTO t_books_bask  select ") + books + " from t_books where code_book = ");
    QCOMPARE(data::kToArchive.first(),
             QStringLiteral("INSERT INTO t_books_arxiv select ") + books + " from t_books where code_book = ");
    QCOMPARE(data::kFromBasket.first(),
             QStringLiteral("INSERT INTO t_books select ") + books + " from t_books_bask where code_book = ");
    // The place in the list is checked along with the text. The book's own row is inserted by the
    // first statement, ahead of the links that refer to it.
    QCOMPARE(data::kToArchive[2],
             QStringLiteral("INSERT INTO t_betw_heading_arxiv select CODE_BOOK,CODE_HEADING from t_betw_heading "
                            "where code_book = "));
    QCOMPARE(data::kFromBasket[5], QStringLiteral("INSERT INTO t_betw_series select CODE_BOOK,CODE_SERIES from "
                                                  "t_betw_series_bask where code_book = "));
    QCOMPARE(data::kToBasket.size(), 6);
    // Deleting from the basket comes last, after the statements that read from it.
    QCOMPARE(data::kFromBasket.last(), QStringLiteral("DELETE from t_books_bask where code_book = "));
}

QTEST_GUILESS_MAIN(BookListTest)
#include "tst_booklist.moc"
