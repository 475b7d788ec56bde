/*
 * Checks how a list of detail heights is cut into pages, each given as its first detail and its
 * number of details. One table of cases feeds two tests: the first pages the complete list in one
 * call, the second hands the heights one by one to a Cutter and must get the same pages. A case
 * added to the table is therefore held to both ways.
 */
#include "reportkit/Paginator.h"

#include <QTest>

using reportkit::Paginator;
using Pages = QList<Paginator::Page>;

Q_DECLARE_METATYPE(Paginator::Input)

class TstPaginator : public QObject {
    Q_OBJECT
private slots:
    void paginate_data();
    void paginate();
    // Qt Test finds a test's data by its name plus "_data", so this forwards to the shared table.
    void cutterGivesEachPageWhenItIsFinal_data() { paginate_data(); }
    void cutterGivesEachPageWhenItIsFinal();
};

// Page 100 high, footer 10, header 10, title 20: the first page holds 60 of
// detail, the others 80.
static Paginator::Input input(QList<double> details, bool printIfEmpty = true, double afterTitle = 0)
{
    Paginator::Input in;
    in.contentHeight = 100;
    in.title = 20;
    in.afterTitle = afterTitle;
    in.header = 10;
    in.footer = 10;
    in.details = std::move(details);
    in.printIfEmpty = printIfEmpty;
    return in;
}

void TstPaginator::paginate_data()
{
    QTest::addColumn<Paginator::Input>("in");
    QTest::addColumn<Pages>("expected");

    // The pair {0, 0} is a page without details, while an empty list means no page at all.
    QTest::newRow("empty prints one page") << input({}) << Pages{{0, 0}};
    QTest::newRow("empty prints nothing when asked") << input({}, false) << Pages{};
    QTest::newRow("one row") << input({5}) << Pages{{0, 1}};
    QTest::newRow("first page filled exactly") << input(QList<double>(6, 10)) << Pages{{0, 6}};
    QTest::newRow("one over breaks") << input(QList<double>(7, 10)) << Pages{{0, 6}, {6, 1}};
    // The first page takes 60 / 10 = 6 rows and the next 80 / 10 = 8, which leaves one for a
    // third.
    QTest::newRow("later pages hold more") << input(QList<double>(15, 10))
                                           << Pages{{0, 6}, {6, 8}, {14, 1}};
    // The band leaves 60 - 15 = 45 on page one, enough for four rows of 10.
    QTest::newRow("band after title takes first-page room")
        << input(QList<double>(7, 10), true, 15) << Pages{{0, 4}, {4, 3}};
    QTest::newRow("tall row moves whole to next page")
        << input({30, 25, 30}) << Pages{{0, 2}, {2, 1}};
    // 70 exceeds the 60 of page one but fits the 80 of page two, so page one goes out without
    // details.
    QTest::newRow("row too tall for page one but not for others")
        << input({70}) << Pages{{0, 0}, {0, 1}};
    QTest::newRow("row taller than any page stands alone")
        << input({10, 200, 10}) << Pages{{0, 1}, {1, 1}, {2, 1}};
    // Unlike the 70 above, 200 fits no page, so moving it on would gain nothing.
    QTest::newRow("giant first row stays on page one")
        << input({200, 10}) << Pages{{0, 1}, {1, 1}};
    // Adding 0.1 in binary 600 times does not land exactly on 60, so the fit has to allow for
    // rounding.
    QTest::newRow("fractional heights that sum to the room fit")
        << input(QList<double>(600, 0.1)) << Pages{{0, 600}};
}

void TstPaginator::paginate()
{
    QFETCH(Paginator::Input, in);
    QFETCH(Pages, expected);
    const Pages pages = Paginator::paginate(in);
    // A failed comparison leaves the test here, which keeps the loop from indexing past the end of
    // expected.
    QCOMPARE(pages.size(), expected.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        QCOMPARE(pages[i].firstDetail, expected[i].firstDetail);
        QCOMPARE(pages[i].detailCount, expected[i].detailCount);
    }
}

// Band by band, each page comes out when the band that opens the next one is
// added, and never changes after.
void TstPaginator::cutterGivesEachPageWhenItIsFinal()
{
    QFETCH(Paginator::Input, in);
    QFETCH(Pages, expected);
    Paginator::Cutter cutter(in);
    Pages pages;
    for (int band = 0; band < in.details.size(); ++band) {
        if (const std::optional<Paginator::Page> closed = cutter.add(in.details[band])) {
            // A page closed by add cannot be the last, as the band that closed it still needs a
            // page.
            QVERIFY(pages.size() + 1 < expected.size());
            QCOMPARE(*closed, expected[pages.size()]);
            // With seven rows of 10, band 6 closes {0, 6} and is itself the first detail of {6,
            // 1}.
            QCOMPARE(expected[pages.size() + 1].firstDetail, band);
            pages.append(*closed);
        }
    }
    // The page still open comes out here, or nothing when an empty input is to print none.
    const std::optional<Paginator::Page> last = cutter.finish();
    QCOMPARE(last.has_value(), !expected.isEmpty());
    if (last)
        pages.append(*last);
    QCOMPARE(pages, expected);
}

QTEST_APPLESS_MAIN(TstPaginator)
#include "tst_Paginator.moc"
