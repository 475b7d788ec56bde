// The search window's filter statement on a small real catalogue: the values
// each mode takes, the books each kind of term leaves, and the joined form
// against the form that runs FIND_BOOKS once per book (same rows, always).

#include "DataModuleFixture.h"
#include "SearchCatalogue.h"
#include "data/FindIndex.h"
#include "data/SearchFilter.h"
#include "dbkit/Sql.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using data::SearchTerm;
using Terms = QList<SearchTerm>;
// Lets the term lists of terms_data() pass through Qt's meta-type system, which QTest columns and
// QFETCH rely on.
Q_DECLARE_METATYPE(SearchTerm)

namespace {

// The codes of the rows a statement gives, sorted; repeated rows stay.
QList<int> codesOf(TDM_frm& dm, const data::BoundStatement& s)
{
    // Runs through the data module's own book query, so each call replaces the list left by the
    // previous one. Two statements can be compared only by the lists returned here.
    dbkit::Query* q = dm.tBooks;
    dm.replaceBookList(q, s.sql, s.params);
    QList<int> codes;
    for (q->first(); !q->eof(); q->next())
        codes << q->field(QStringLiteral("CODE_BOOK"))->asInt();
    std::sort(codes.begin(), codes.end());
    return codes;
}

using data::YearConnective;
using data::YearOperator;

// Random filters over the small catalogue: the joined statement gives the
// very rows of the designed sub-select form, each once.
void compareRandomFilters(TDM_frm& dm, quint32 seed);

} // namespace

// All slots share one seeded catalogue, created before the first and destroyed after the last. Qt
// Test runs slots in the order they are declared, and
// joinedFormOverARebuiltIndexAndRepeatedLinks() stands last because it commits extra links and
// rebuilds the index, which would otherwise change what the others run on.
class SearchFilterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<DataModuleFixture>(kSearchSeed);
        m_dm = &m_db->start();
    }
    void cleanupTestCase()
    {
        // The module belongs to the fixture, so the borrowed pointer is cleared before the fixture
        // goes.
        m_dm = nullptr;
        m_db.reset();
    }

    void referenceValues_data();
    void referenceValues();
    void notANumber_data();
    void notANumber();
    void terms_data();
    void terms();
    void joinedFormGivesTheDesignedRows();
    void allBooks();
    void joinedFormOverARebuiltIndexAndRepeatedLinks();

private:
    std::unique_ptr<DataModuleFixture> m_db;
    // Points into the object owned by m_db and is valid only between initTestCase() and
    // cleanupTestCase().
    TDM_frm* m_dm = nullptr;
};

// V1 to V3 stand for the selected entries, T for the typed pattern and L for the single list entry
// that the test passes. Each row states which of these a mode takes and in what order.
void SearchFilterTest::referenceValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    const QStringList three{"V1", "V2", "V3"};
    const QStringList none;
    QTest::newRow("0 нет, pattern") << 0 << three << "T" << QStringList{"T"};
    QTest::newRow("0 нет, empty pattern") << 0 << three << "" << none;
    QTest::newRow("1 активные, pattern") << 1 << three << "T" << QStringList{"T"};
    // An empty pattern is kept as a value in this mode, whereas mode 0 drops it. The difference
    // matters: an empty value still makes a term, one that matches any linked entry, while no
    // value makes no term.
    QTest::newRow("1 активные, empty pattern") << 1 << none << "" << QStringList{""};
    QTest::newRow("2 выбранные, n=3") << 2 << three << "T" << three;
    QTest::newRow("2 выбранные, n=0") << 2 << none << "T" << none;
    QTest::newRow("3 список") << 3 << three << "T" << QStringList{"L"};
    // The selected entries come first and the list entry is appended, so with nothing selected the
    // list entry alone remains.
    QTest::newRow("4 кроме активных, n=3") << 4 << three << "T" << QStringList{"V1", "V2", "V3", "L"};
    QTest::newRow("4 кроме активных, n=0") << 4 << none << "T" << QStringList{"L"};
    QTest::newRow("5 кроме выбранных") << 5 << three << "T" << QStringList{"T", "L"};
    QTest::newRow("5 кроме выбранных, empty pattern") << 5 << three << "" << QStringList{"", "L"};
    QTest::newRow("6 кроме списка = 1") << 6 << three << "" << QStringList{""};
    QTest::newRow("7 blank item") << 7 << three << "T" << none;
    QTest::newRow("8 blank item") << 8 << three << "T" << none;
    QTest::newRow("no choice") << -1 << three << "T" << none;
}

void SearchFilterTest::referenceValues()
{
    QFETCH(int, mode);
    QFETCH(QStringList, selected);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QCOMPARE(data::referenceValues(mode, selected, pattern, QStringLiteral("L")), expected);
    // No values, no term: the blank items and n = 0 add nothing.
    QCOMPARE(SearchTerm::found(1, expected).isEmpty(), expected.isEmpty());
}

void SearchFilterTest::notANumber_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("bad");  // null: both fine
    QTest::newRow("numbers") << "1990" << "2005" << QString();
    QTest::newRow("blanks around") << " 1990 " << "2005" << QString();
    QTest::newRow("one side") << "" << "2005" << QString();
    QTest::newRow("letters left") << "19x0" << "2005" << "19x0";
    QTest::newRow("letters right") << "1990" << "две тысячи" << "две тысячи";
    QTest::newRow("fraction") << "1990.5" << "" << "1990.5";
    // The value consists of digits only but exceeds 2,147,483,647, the largest 32-bit integer, so
    // it is reported like a text that is no number.
    QTest::newRow("beyond an integer") << "" << "99999999999" << "99999999999";
}

void SearchFilterTest::notANumber()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, bad);
    const SearchTerm t = SearchTerm::yearRange(left, YearOperator::GreaterOrEqual, YearConnective::And,
                                               YearOperator::LessOrEqual, right);
    // An absent result becomes a null string, which compares equal to the null in the data rows,
    // so one comparison covers both outcomes.
    QCOMPARE(t.notANumber().value_or(QString()), bad);
    // A year sample is matched as text and not converted, so letters in it are not reported.
    QVERIFY(!SearchTerm::yearContains(QStringLiteral("19x")).notANumber());
}

void SearchFilterTest::terms_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<QList<int>>("expected");
    using data::BookColumn;
    auto found = [](int crit, const QStringList& values) { return SearchTerm::found(crit, values); };
    const auto range = [](const QString& a, YearOperator p, YearConnective c, YearOperator q, const QString& b) {
        return SearchTerm::yearRange(a, p, c, q, b);
    };

    // The title term is always there: a book without a title never passes.
    QTest::newRow("no terms") << "" << Terms{} << QList<int>{10, 20, 30, 40, 112, 1203};
    QTest::newRow("title, lower case") << "ка" << Terms{} << QList<int>{10, 30, 1203};
    QTest::newRow("empty terms add nothing")
        << "" << Terms{SearchTerm(), found(1, {}), SearchTerm::contains(BookColumn::Note, "")}
        << QList<int>{10, 20, 30, 40, 112, 1203};

    QTest::newRow("publisher pattern") << "" << Terms{found(1, {"наук"})} << QList<int>{10, 30, 112};
    // An empty pattern accepts any publisher but still requires one. Book 1203 passes the title
    // term and drops out here.
    QTest::newRow("publisher empty pattern: any publisher")
        << "" << Terms{found(1, {""})} << QList<int>{10, 20, 30, 40, 112};
    QTest::newRow("publisher with apostrophe") << "" << Terms{found(1, {"O'Reilly"})} << QList<int>{40};
    QTest::newRow("publisher apostrophe as blank") << "" << Terms{found(1, {"O Reilly"})} << QList<int>{};
    // A book with two matching authors appears once, unlike in FIND_BOOKS itself, which lists it
    // for each author.
    QTest::newRow("two authors of one book: listed once")
        << "" << Terms{found(4, {"иванов"})} << QList<int>{10, 30, 112};
    QTest::newRow("author with apostrophe") << "" << Terms{found(4, {"д'Артаньян Ш."})} << QList<int>{40};
    QTest::newRow("three headings or-ed")
        << "" << Terms{found(7, {"Физика", "Математика", "Физическая химия"})} << QList<int>{10, 20, 30, 40};
    QTest::newRow("series or list entry") << "" << Terms{found(8, {"студ", "Учебники"})} << QList<int>{10, 20, 30};
    QTest::newRow("edition") << "" << Terms{found(2, {"изд"})} << QList<int>{10};
    QTest::newRow("author sign") << "" << Terms{found(9, {"п3"})} << QList<int>{20};
    QTest::newRow("inventory number") << "" << Terms{found(6, {"и-2"})} << QList<int>{10, 20};
    QTest::newRow("filters joined with and")
        << "" << Terms{found(1, {"наук"}), found(7, {"физ"}), found(8, {"учеб"})} << QList<int>{30};
    QTest::newRow("and with the title")
        << "ика" << Terms{found(1, {"наук"}), found(4, {"иван"})} << QList<int>{10, 30};
    QTest::newRow("untitled book left out") << "" << Terms{found(4, {"петров"})} << QList<int>{20};

    QTest::newRow("main index") << "" << Terms{SearchTerm::contains(BookColumn::Index, "22.1")} << QList<int>{20};
    QTest::newRow("additional index, case-blind")
        << "" << Terms{SearchTerm::contains(BookColumn::PaddingIndex, "я73")} << QList<int>{10};
    QTest::newRow("note") << "" << Terms{SearchTerm::contains(BookColumn::Note, "Физ")} << QList<int>{40};
    QTest::newRow("summary") << "" << Terms{SearchTerm::contains(BookColumn::Summary, "вуз")} << QList<int>{10};
    // As text, 123 contains 12 as well, but that book has no title and is left out.
    QTest::newRow("bar code contains") << "" << Terms{SearchTerm::codeContains("12")} << QList<int>{112, 1203};

    QTest::newRow("year sample") << "" << Terms{SearchTerm::yearContains("99")} << QList<int>{10, 40};
    QTest::newRow("year sample, letters") << "" << Terms{SearchTerm::yearContains("г")} << QList<int>{};
    QTest::newRow("year picked") << "" << Terms{SearchTerm::yearEquals(2005)} << QList<int>{20, 112};
    // A missing year still makes a term, and one that no book satisfies. That is the opposite of a
    // range with both sides empty, which adds nothing.
    QTest::newRow("year picked, none") << "" << Terms{SearchTerm::yearEquals(QVariant())} << QList<int>{};
    const auto ge = YearOperator::GreaterOrEqual, gt = YearOperator::Greater, le = YearOperator::LessOrEqual,
               lt = YearOperator::Less;
    const auto andC = YearConnective::And, orC = YearConnective::Or;
    QTest::newRow(">= and <=") << "" << Terms{range("2000", ge, andC, le, "2010")} << QList<int>{20, 30, 112};
    QTest::newRow("> and <") << "" << Terms{range("1999", gt, andC, lt, "2010")} << QList<int>{20, 112};
    QTest::newRow("< or >") << "" << Terms{range("1995", lt, orC, gt, "2006")} << QList<int>{30, 40};
    QTest::newRow("<= or >=") << "" << Terms{range("1990", le, orC, ge, "2010")} << QList<int>{30, 40};
    QTest::newRow("right side only") << "" << Terms{range("", ge, andC, lt, "2000")} << QList<int>{10, 40};
    // The empty right side is dropped together with its connective. Books 20 and 112, from 2005,
    // fail the strict comparison and leave only book 30.
    QTest::newRow("left side only") << "" << Terms{range("2005", gt, orC, le, "")} << QList<int>{30};
    QTest::newRow("sides with blanks") << "" << Terms{range(" 2005 ", ge, andC, le, " 2005")} << QList<int>{20, 112};
    QTest::newRow("both sides empty: no term") << "" << Terms{range("", ge, andC, le, "")}
                                               << QList<int>{10, 20, 30, 40, 112, 1203};
    // Thirteen terms plus a title, all joined with and, so book 10 has to satisfy each of them. It
    // exercises many parameters in one statement.
    QTest::newRow("everything at once")
        << "а" << Terms{SearchTerm::contains(BookColumn::PaddingIndex, "22"), SearchTerm::contains(BookColumn::Index, "22"),
                        found(6, {"И-"}), found(1, {"нау"}), found(2, {""}), found(7, {"физ"}), found(8, {"биб"}),
                        found(4, {"ива"}), found(9, {"и"}), range("1999", ge, andC, le, "1999"),
                        SearchTerm::codeContains("1"), SearchTerm::contains(BookColumn::Note, "ветх"),
                        SearchTerm::contains(BookColumn::Summary, "учеб")}
        << QList<int>{10};
}

void SearchFilterTest::terms()
{
    QFETCH(QString, title);
    QFETCH(Terms, terms);
    QFETCH(QList<int>, expected);
    const data::BoundStatement joined = data::searchStatement(title, terms);
    // Values never reach the text.
    const QString text = QString(joined.sql).remove(QRegularExpression(QStringLiteral(":P[0-9]+")));
    for (const QVariant& value : joined.params)
        if (value.typeId() == QMetaType::QString && value.toString().size() > 1)
            QVERIFY2(!text.contains(value.toString(), Qt::CaseInsensitive), qPrintable(joined.sql));
    QCOMPARE(codesOf(*m_dm, joined), expected);
    // The sub-select form has to meet the same hand-written expectation, so an error common to
    // both forms cannot hide behind their agreement.
    QCOMPARE(codesOf(*m_dm, data::searchStatement(title, terms, data::FoundForm::SubSelect)), expected);
}

void SearchFilterTest::joinedFormGivesTheDesignedRows()
{
    // The seed is fixed, so a mismatch comes back with the same filters on the next run.
    compareRandomFilters(*m_dm, 20260112);
}

// Read through a rebuilt index the rarest term drives by its packed lists;
// a book linked twice to the same author or with two matching numbers is
// still one row.
void SearchFilterTest::joinedFormOverARebuiltIndexAndRepeatedLinks()
{
    for (const char* sql : {"insert into T_AUTORS_BOOK values (10, 1, 1)", "insert into T_AUTORS_BOOK values (30, 2, 1)",
                            "insert into T_BETW_INV_NUMBER values (10, 'И-21')"})
        dbkit::exec(*m_dm->C_DB, QString::fromUtf8(sql));
    // The added links are committed before the index is rebuilt. The retaining form keeps the
    // transaction context open for the statements that follow.
    m_dm->C_TR->commitRetaining();
    data::rebuildFindIndex(*m_dm->C_DB);
    QCOMPARE(codesOf(*m_dm, data::searchStatement(QString(), {SearchTerm::found(4, {"иванов"})})),
             (QList<int>{10, 30, 112}));
    // Book 10 matched this pattern before И-21 was added, so it now has two matching numbers and
    // still has to give one row.
    QCOMPARE(codesOf(*m_dm, data::searchStatement(QString(), {SearchTerm::found(6, {"и-2"})})), (QList<int>{10, 20}));
    compareRandomFilters(*m_dm, 20270103);
}

namespace {

void compareRandomFilters(TDM_frm& dm, quint32 seed)
{
    // Only criteria searched through SearchTerm::found() are drawn. Year, code and the book's own
    // text columns have separate constructors. The bound of 7 used below has to follow the length
    // of this array.
    const int criteria[] = {1, 2, 4, 6, 7, 8, 9};
    // The mix includes an empty value that matches broadly, one that matches nothing, apostrophes
    // and different cases. Values may repeat within a term, which must not repeat a book.
    const QStringList values{"", "наук", "ИВАНОВ", "физ", "и-2", "zzzz", "д'", "а", "Учебники", "O'Reilly"};
    const QStringList titles{"", "а", "ИКА"};
    QRandomGenerator random(seed);
    // Each round joins one to three terms of one to three values, and about every third round adds
    // a one-digit year sample. All draws come from one generator, so inserting or reordering a
    // draw changes every later filter for the same seed.
    for (int round = 0; round < 120; ++round) {
        Terms terms;
        const int count = 1 + random.bounded(3);
        for (int i = 0; i < count; ++i) {
            QStringList v;
            const int n = 1 + random.bounded(3);
            for (int k = 0; k < n; ++k)
                v << values[random.bounded(values.size())];
            terms << SearchTerm::found(criteria[random.bounded(7)], v);
        }
        if (random.bounded(3) == 0)
            terms << SearchTerm::yearContains(QString::number(random.bounded(10)));
        const QString title = titles[random.bounded(titles.size())];
        // The sub-select result serves as the reference. As codesOf() keeps repeated codes, a book
        // listed twice by the joined form fails the comparison even if the set of books agrees.
        const QList<int> designed = codesOf(dm, data::searchStatement(title, terms, data::FoundForm::SubSelect));
        const QList<int> joined = codesOf(dm, data::searchStatement(title, terms));
        QCOMPARE(joined, designed);
    }
}

} // namespace

void SearchFilterTest::allBooks()
{
    // Without a title term the untitled book 123 is included, which makes seven codes instead of
    // the six an empty filter gives.
    const QList<int> all = codesOf(*m_dm, {data::allBooksStatement(), {}});
    QCOMPARE(all, (QList<int>{10, 20, 30, 40, 112, 123, 1203}));
    QCOMPARE(data::allBooksStatement(), QStringLiteral("SELECT * FROM T_BOOKS"));
}

QTEST_GUILESS_MAIN(SearchFilterTest)
#include "tst_searchfilter.moc"
