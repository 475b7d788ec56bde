/*
 * Compares a report laid out step by step with the same report prepared in one go, and checks the
 * band store that holds the result. A ReportRun started from the report pulls records from the
 * source only as pages are requested, until it is completed or stopped; its pages, record texts,
 * painted images and exported text must equal those of prepare(). A counting source shows when the
 * walk over the records begins and ends. The band test stands apart and works on PreparedBands
 * directly, without a report or a source.
 */
#include "SampleReport.h"

#include "reportkit/CellDrawing.h"
#include "reportkit/CsvExporter.h"
#include "reportkit/ReportRun.h"
#include "reportkit/TextExporter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace reportkit;

// A run laid out only as far as its pages are asked for gives the pages,
// texts and page count of a full lay-out, however it is driven.
class TstReportRun : public QObject {
    Q_OBJECT
private slots:
    void init();
    void firstPageLaysOutOnlyItsRecords();
    void pagesMatchTheFullLayOut_data();
    void pagesMatchTheFullLayOut();
    void newPaperMidWayCutsAsAFullRun();
    void stopLeavesTheSourceAtItsEnd();
    void emptySourceGivesTheFullRunsPages_data();
    void emptySourceGivesTheFullRunsPages();
    void packedBandsReadBackWhole();

private:
    // The report is given the address of this source, so the source is declared first and outlives
    // it.
    MemoryRecordSource m_source;
    Report m_report;
};

namespace {

// A source that counts its walks, so a test sees the walk bracket held and
// released.
class WalkCounter : public MemoryRecordSource {
public:
    using MemoryRecordSource::MemoryRecordSource;
    // Counts only grow; a test zeroes them before it starts a run.
    int begun = 0;
    int ended = 0;
    void beginWalk() override { ++begun; }
    void endWalk() override { ++ended; }
};

WalkCounter g_counted;

// 230 books; every seventh title wraps to two or three lines, so pages
// hold different numbers of records.
void fill(MemoryRecordSource& source)
{
    // Assigning replaces the records but keeps the object, so a report that already points to it
    // stays valid. For a WalkCounter only the base part is assigned, and its two counts keep their
    // old values.
    source = MemoryRecordSource({"NAME", "YEAR", "CODE"});
    for (int i = 1; i <= 230; ++i) {
        QString name = QStringLiteral("Книга %1").arg(i);
        // Record 7 gets the long title with edition 7 % 5 + 1 = 3, year 1987 and code К7.
        if (i % 7 == 0)
            name += QStringLiteral(": учебное пособие для студентов высших учебных заведений, "
                                   "издание %1-е, исправленное").arg(i % 5 + 1);
        source.appendRow({name, QString::number(1980 + i % 40), QStringLiteral("К%1").arg(i)});
    }
}

// Gives one string per record of the page: wrapped lines joined by '/', cells by '|', then '@' and
// the height. A different line break or height therefore shows as well as a different text.
QStringList texts(const PreparedReport& r, int page)
{
    QStringList out;
    const Paginator::Page& p = r.pages.at(page);
    for (int i = p.firstDetail; i < p.firstDetail + p.detailCount; ++i) {
        QStringList cells;
        for (const PreparedCell& c : r.details.at(i).cells)
            cells << c.lines.join(QLatin1Char('/'));
        out << cells.join(QLatin1Char('|')) + QStringLiteral("@%1").arg(r.details.at(i).heightMm);
    }
    return out;
}

// Takes the report by value, so the print time is changed in a copy only. The image is an A4 sheet
// of 210 by 297 mm at two pixels to the millimetre, in line with the 2.0 given to paintPage.
QImage painted(PreparedReport r, int page, const QDateTime& printedAt)
{
    r.printedAt = printedAt;  // the two runs started a moment apart
    QImage image(420, 594, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    r.paintPage(painter, page, 2.0);
    painter.end();
    return image;
}

} // namespace

namespace {

class Dot : public CellDrawing {
public:
    void paint(QPainter& painter, const QRectF& rect) const override { painter.drawPoint(rect.center()); }
};

// A failed QCOMPARE leaves only this helper, not the test that called it, so a caller that must
// stop has to ask currentTestFailed().
void compareBands(const PreparedBand& got, const PreparedBand& want)
{
    QCOMPARE(got.heightMm, want.heightMm);
    QCOMPARE(got.background, want.background);
    QCOMPARE(got.ruleBelow, want.ruleBelow);
    // Has to hold before the loop, which indexes both lists by the size of want.
    QCOMPARE(got.cells.size(), want.cells.size());
    for (qsizetype c = 0; c < want.cells.size(); ++c) {
        const PreparedCell& g = got.cells[c];
        const PreparedCell& w = want.cells[c];
        QCOMPARE(g.rectMm, w.rectMm);
        QCOMPARE(g.text, w.text);
        QCOMPARE(g.lines, w.lines);
        QCOMPARE(g.font, w.font);
        QCOMPARE(g.alignment, w.alignment);
        QCOMPARE(g.lineSpacingMm, w.lineSpacingMm);
        QCOMPARE(g.framed, w.framed);
        QCOMPARE(g.row, w.row);
        // Only the presence of a drawing is compared, not what it paints.
        QCOMPARE(bool(g.drawing), bool(w.drawing));
    }
}

} // namespace

// Past the bands kept in memory, bands are packed into a file: each reads
// back as it was (several lines or one, no lines, fonts, colours, frames),
// a band with a drawing keeps it, the last band may still change, and a
// copy taken half-way and grown on its own reads both its bands and the
// original's.
void TstReportRun::packedBandsReadBackWhole()
{
    QFont bold(QStringLiteral("Sans"), 12);
    bold.setBold(true);
    const QFont fonts[] = {QFont(QStringLiteral("Serif"), 9), bold, QFont()};
    // Builds a band whose shape depends on its number alone, so it can be made again for
    // comparison. Band 7 is 5.5 mm high, has a rule and no background, and holds three cells: the
    // first without lines, the second with two, the third framed with one. Numbers divisible by 4
    // give a band without cells.
    auto band = [&](int i) {
        PreparedBand b;
        b.heightMm = 4.5 + i % 3;
        b.background = i % 5 == 0 ? QColor(200, 220, 240) : QColor();
        b.ruleBelow = i % 2;
        for (int c = 0; c < i % 4; ++c) {
            PreparedCell cell;
            cell.rectMm = QRectF(c * 20.5, 0, 20.25, b.heightMm);
            cell.text = QStringLiteral("Книга %1, ячейка %2").arg(i).arg(c);
            if (c == 1)
                cell.lines = QStringList{QStringLiteral("Книга %1,").arg(i), QStringLiteral("ячейка 1")};
            else if (c == 2)
                cell.lines = QStringList{cell.text};
            cell.font = fonts[(i + c) % 3];
            cell.alignment = c == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop;
            cell.lineSpacingMm = 4.25;
            cell.framed = c == 2;
            cell.row = c;
            b.cells.append(cell);
        }
        return b;
    };
    // Tied to kResident, so the count passes the memory limit whatever its value.
    const int count = PreparedBands::kResident + 2000;
    QList<PreparedBand> want;
    PreparedBands bands;
    PreparedBands copy;
    for (int i = 0; i < count; ++i) {
        want.append(band(i));
        // 2000 % 4 is 0, so the drawn cell is the only one in this band.
        if (i == 2000) {
            PreparedCell drawn;
            drawn.rectMm = QRectF(0, 0, 5, 5);
            drawn.text = QStringLiteral("рис.");
            drawn.drawing = std::make_shared<Dot>();
            want.last().cells.append(drawn);
        }
        bands.append(want.last());
        // Taken after the append, so the copy holds bands 0 to count - 600, which is count - 599
        // of them; the original then grows by 599 more.
        if (i == count - 600)
            copy = bands;
    }
    // The last band is open to changes until the next one comes.
    PreparedCell more;
    more.text = QStringLiteral("ещё");
    bands.last().cells.append(more);
    want.last().cells.append(bands.last().cells.last());
    QCOMPARE(bands.size(), count);
    for (int i = 0; i < count; ++i) {
        compareBands(bands.at(i), want.at(i));
        QCOMPARE(bands.heightMm(i), want.at(i).heightMm);
        // Stops at the first band that differs and names it; otherwise the loop would go on
        // through all the others.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("band %1").arg(i)));
    }
    int i = 0;
    for (const PreparedBand& b : bands)
        QCOMPARE(b.cells.size(), want.at(i++).cells.size());
    QCOMPARE(i, count);
    QList<PreparedBand> copyWant = want.mid(0, count - 600 + 1);
    // Numbers from 7 on differ from those the original holds at the same positions, so bands mixed
    // up between the two would show.
    for (int j = 0; j < 300; ++j) {
        copyWant.append(band(j + 7));
        copy.append(copyWant.last());
    }
    QCOMPARE(copy.size(), copyWant.size());
    for (int j = 0; j < copy.size(); j += 7)
        compareBands(copy.at(j), copyWant.at(j));
    // Read after the copy has grown: the original's own later bands must not have been
    // overwritten.
    compareBands(bands.at(count - 2), want.at(count - 2));
}

// Qt Test calls this before each test and each data row, so a source or setting changed by one
// test does not reach the next.
void TstReportRun::init()
{
    fill(m_source);
    m_report = Report();
    sample::build(m_report, &m_source);
}

void TstReportRun::firstPageLaysOutOnlyItsRecords()
{
    fill(g_counted);
    m_report.setSource(&g_counted);
    // Needed because fill leaves the counts of an earlier test in place.
    g_counted.begun = g_counted.ended = 0;
    ReportRun run = m_report.start();
    QVERIFY(run.ensurePage(0));
    QVERIFY(run.isWalking());
    QCOMPARE(run.pagesKnown(), 1);
    const int firstPage = run.laidOut().pages[0].detailCount;
    // The records of page one and the one that did not fit on it.
    QCOMPARE(run.laidOut().details.size(), firstPage + 1);
    QVERIFY(!g_counted.eof());
    QCOMPARE(g_counted.begun, 1);
    QCOMPARE(g_counted.ended, 0);
    // Completing lays out the remaining records and closes the walk exactly once.
    run.complete();
    QVERIFY(run.isComplete());
    QCOMPARE(g_counted.ended, 1);
    QVERIFY(g_counted.eof());
}

void TstReportRun::pagesMatchTheFullLayOut_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("last page at once") << "last";
    QTest::newRow("paging on one by one") << "step";
    QTest::newRow("middle page, then the rest") << "middle";
    QTest::newRow("small slices") << "slices";
}

void TstReportRun::pagesMatchTheFullLayOut()
{
    QFETCH(QString, how);
    // The full lay-out reads the same source first and leaves it at its end, so the run started
    // below must begin again from the first record.
    const PreparedReport full = m_report.prepare();
    const int count = full.pageCount();
    // With at least six pages the first, middle and last are different ones, and the middle
    // request leaves records still to be read.
    QVERIFY(count >= 6);

    ReportRun run = m_report.start();
    if (how == "last") {
        QVERIFY(run.ensurePage(count - 1));
        // Pages count from 0, so page number count does not exist and the request is refused.
        QVERIFY(!run.ensurePage(count));
    } else if (how == "step") {
        for (int p = 0; p < count; ++p) {
            QVERIFY(run.ensurePage(p));
            // A page once given never changes as the run goes on.
            QCOMPARE(run.laidOut().pages[p], full.pages[p]);
            QCOMPARE(texts(run.laidOut(), p), texts(full, p));
        }
    } else if (how == "middle") {
        QVERIFY(run.ensurePage(count / 2));
        QVERIFY(run.isWalking());
        QCOMPARE(texts(run.laidOut(), count / 2), texts(full, count / 2));
    } else {
        // layOutSome returns true once nothing is left, which ends the loop.
        while (!run.layOutSome(3)) {}
    }
    PreparedReport lazy = run.complete();
    QVERIFY(run.isComplete());
    // One print time for both keeps the moment of each run out of the comparison.
    lazy.printedAt = full.printedAt;
    QCOMPARE(lazy.pageCount(), count);
    QCOMPARE(lazy.pages, full.pages);
    for (int p : {0, count / 2, count - 1}) {
        QCOMPARE(texts(lazy, p), texts(full, p));
        QCOMPARE(painted(lazy, p, full.printedAt), painted(full, p, full.printedAt));
    }
    QCOMPARE(TextExporter::toText(lazy), TextExporter::toText(full));
    QVERIFY(m_source.eof());
}

void TstReportRun::newPaperMidWayCutsAsAFullRun()
{
    PreparedReport full = m_report.prepare();
    const PageSetup landscape = PageSetup::a4Landscape(QMarginsF(3, 10, 3, 10));
    full.setPageSetup(landscape);

    ReportRun run = m_report.start();
    // Three pages are already cut for the old paper when the new one arrives, so they have to be
    // cut again.
    QVERIFY(run.ensurePage(2));
    run.setPageSetup(landscape);
    QVERIFY(run.isWalking());
    // The pages cut so far are the new paper's, and final.
    for (int p = 0; p < run.pagesKnown(); ++p)
        QCOMPARE(run.laidOut().pages[p], full.pages[p]);
    QCOMPARE(run.complete().pages, full.pages);
}

void TstReportRun::stopLeavesTheSourceAtItsEnd()
{
    fill(g_counted);
    m_report.setSource(&g_counted);
    g_counted.begun = g_counted.ended = 0;
    ReportRun run = m_report.start();
    QVERIFY(run.ensurePage(1));
    // Copied before the stop, so the later comparison is not of the list with itself.
    const QList<Paginator::Page> known = run.laidOut().pages;
    run.stop();
    QVERIFY(g_counted.eof());
    QCOMPARE(g_counted.ended, 1);
    QVERIFY(!run.isWalking());
    QVERIFY(!run.isComplete());
    QCOMPARE(run.complete().pages, known);  // nothing more is laid out
    // A second stop does nothing; the walk must not be ended twice.
    run.stop();
    QCOMPARE(g_counted.ended, 1);
}

void TstReportRun::emptySourceGivesTheFullRunsPages_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::newRow("prints an empty page") << true;
    QTest::newRow("prints nothing") << false;
}

void TstReportRun::emptySourceGivesTheFullRunsPages()
{
    QFETCH(bool, printIfEmpty);
    MemoryRecordSource empty({"NAME", "YEAR", "CODE"});
    m_report.setSource(&empty);
    m_report.setPrintIfEmpty(printIfEmpty);
    ReportRun run = m_report.start();
    // With no records the run is over as soon as it starts, so whether page 0 exists depends on
    // printIfEmpty alone.
    QVERIFY(!run.isWalking());
    QCOMPARE(run.ensurePage(0), printIfEmpty);
    QCOMPARE(run.laidOut().pages, m_report.prepare().pages);
}

// Fonts and painting need an application object, so the variant without one would not do here.
QTEST_MAIN(TstReportRun)
#include "tst_ReportRun.moc"
