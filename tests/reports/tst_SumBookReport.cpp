/*
 * Checks the three parts of the summary book (receipts, withdrawals, totals) on memory sources
 * whose fields come from the shared column table. Most tests set a source on a report, call
 * prepare() and measure the title band, header, columns and detail rows it returns; the last one
 * exports a PDF and reads its page size and text back. Counted columns hold running numbers, and
 * field positions in the stored order are used as plain indexes throughout, so a change in the
 * column table reaches many of the expectations here.
 */
#include "SampleReport.h"

#include "data/SumBookColumns.h"
#include "reportkit/ExportTable.h"
#include "reportkit/PdfExporter.h"
#include "reports/SumBookReport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace reportkit;
using reports::SumBookReport;

Q_DECLARE_METATYPE(SumBookReport::Part)

namespace {

// Takes the names in table order, which is what lets the tests set a value by index and find it
// under the matching field.
QStringList allFields()
{
    QStringList names;
    for (const data::SumColumn& c : data::kSumColumns)
        names << QString::fromLatin1(c.name);
    return names;
}

// A record whose counted columns hold 1, 2, 3 ... in column order.
QStringList record(const QString& label, const QString& date = QString())
{
    QStringList values;
    // The value is the index less 4, so index 5 holds 1 and index 38 holds 34. Index 39 is left
    // out of the count because it takes the label, as index 0 takes the date.
    for (int i = 0; i < 40; ++i)
        values << (i >= data::kFirstCountedColumn && i < 39 ? QString::number(i - 4) : QString());
    values[0] = date;
    values[39] = label;
    return values;
}

// Matches the whole caption, line breaks included, and returns the first hit or nullptr. The
// pointer leads into the report passed in, so that report has to stay alive and unchanged while
// the cell is used.
const PreparedCell* headerCell(const PreparedReport& r, const QString& text)
{
    for (const PreparedCell& c : r.header.cells)
        if (c.text == text)
            return &c;
    return nullptr;
}

} // namespace

class TstSumBookReport : public QObject {
    Q_OBJECT
private slots:
    void page_data();
    void page();
    void columnsFitTheContentWidth_data() { page_data(); }
    void columnsFitTheContentWidth();
    void headerLevels();
    void totalsLabelAsWideAsTheFourReceiptColumns();
    void detailGrowsWithItsTexts();
    void valuesPrintAsStored();
    void emptyParts_data();
    void emptyParts();
    void pdfOfEachPart_data() { page_data(); }
    void pdfOfEachPart();
};

// An empty subtitle stands for a title band of one line, as the totals have; page() then expects
// no second cell.
void TstSumBookReport::page_data()
{
    QTest::addColumn<SumBookReport::Part>("part");
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("receipts") << SumBookReport::Receipts << "Часть 1. Поступление документов в фонд";
    QTest::newRow("withdrawals") << SumBookReport::Withdrawals << "Часть 2 . Выбытие документов из фонда";
    QTest::newRow("totals") << SumBookReport::Totals << QString();
}

void TstSumBookReport::page()
{
    QFETCH(SumBookReport::Part, part);
    QFETCH(QString, subtitle);
    // One row is enough, but it is needed: withdrawals and totals have no pages over an empty
    // source, as emptyParts() checks.
    MemoryRecordSource source(allFields(), {record("Состоит на 4 кв. 2002")});
    SumBookReport book(part);
    book.setSource(&source);
    const PageSetup setup = book.QuickRep.pageSetup();
    QCOMPARE(setup.sizeMm(), QSizeF(840, 297));
    QCOMPARE(setup.marginsMm(), QMarginsF(3, 10, 3, 10));
    QCOMPARE(setup.orientation(), QPageLayout::Landscape);
    // The sizes come to 11.25 points for the base font and 18.75 for the title.
    QCOMPARE(book.QuickRep.baseFont().pointSizeF(), 15 * 0.75);
    QCOMPARE(book.QuickRep.titleFont().pointSizeF(), 25 * 0.75);
    QVERIFY(book.QuickRep.titleFont().bold() && book.QuickRep.titleFont().italic());
    const PreparedReport r = book.QuickRep.prepare();
    QStringList title;
    for (const PreparedCell& c : r.titleBand.cells)
        title << c.text;
    QStringList expected{"Книга суммарного учета"};
    if (!subtitle.isEmpty())
        expected << subtitle;
    QCOMPARE(title, expected);
    // Cell 1 exists only with a subtitle. The comparison above has already left the test if the
    // number of title lines was wrong.
    if (!subtitle.isEmpty())
        QVERIFY(r.titleBand.cells[1].font.bold());
}

void TstSumBookReport::columnsFitTheContentWidth()
{
    QFETCH(SumBookReport::Part, part);
    MemoryRecordSource source(allFields(), {record("x")});
    SumBookReport book(part);
    book.setSource(&source);
    const PreparedReport r = book.QuickRep.prepare();
    double width = 0;
    for (const SumBookReport::Column& c : book.columns())
        width += c.widthMm;
    // 834 mm is the page width of 840 less the side margins of 3 and 3.
    QVERIFY2(width <= 834, qPrintable(QString::number(width)));
    // No caption breaks inside a word: every line is made of whole words.
    QStringList broken;
    // A piece of a broken word is not among the words of its caption: "экземпляров" split into
    // "экземпля" and "ров" would be reported twice. The hits are gathered first, so one failure
    // names all the captions that need a wider column, with their present widths.
    for (const PreparedCell& c : r.header.cells) {
        const QStringList words = c.text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        for (const QString& line : c.lines)
            for (const QString& w : line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                if (!words.contains(w))
                    broken << QStringLiteral("%1 (%2 mm)").arg(c.text, QString::number(c.rectMm.width()));
    }
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(", ")));
    // The counted columns in stored order, after the leading ones.
    const QStringList fields = allFields();
    // Withdrawals print 34 counted columns, indexes 5 to 38; the other parts print 29 and stop at
    // index 33.
    const int counted = part == SumBookReport::Withdrawals ? 34 : 29;
    const QList<SumBookReport::Column> columns = book.columns();
    // What is left over must be the leading columns: 4, 2 or 1 by part, which makes 33, 36 or 30
    // columns in all. This is compared before the loop so that a missing column fails here and
    // does not shift the indexes below. For receipts the loop starts by matching column 4 with
    // field 5.
    const int leading = int(columns.size()) - counted;
    QCOMPARE(leading, part == SumBookReport::Receipts ? 4 : part == SumBookReport::Withdrawals ? 2 : 1);
    for (int i = 0; i < counted; ++i)
        QCOMPARE(columns[leading + i].field, fields[5 + i]);
}

void TstSumBookReport::headerLevels()
{
    MemoryRecordSource source(allFields());
    SumBookReport receipts(SumBookReport::Receipts);
    SumBookReport withdrawals(SumBookReport::Withdrawals);
    SumBookReport totals(SumBookReport::Totals);
    // The level counts are read before a source is set, so the header has to be complete once the
    // report is constructed.
    QCOMPARE(receipts.QuickRep.columnHeader().levelCount(), 4);
    QCOMPARE(withdrawals.QuickRep.columnHeader().levelCount(), 3);
    QCOMPARE(totals.QuickRep.columnHeader().levelCount(), 3);
    receipts.setSource(&source);
    const PreparedReport r = receipts.QuickRep.prepare();
    // The four levels over the journals: "поступило", the kind group, the
    // periodicals, the column itself; the date spans them all.
    const PreparedCell* top = headerCell(r, "поступило");
    const PreparedCell* kinds = headerCell(r, "В том числе по видам документов");
    const PreparedCell* periodicals = headerCell(r, "Периодические\nиздания");
    const PreparedCell* journals = headerCell(r, "журналы");
    const PreparedCell* date = headerCell(r, "Дата записи");
    const PreparedCell* share = headerCell(r, "Из общего количества поступивших документов(экз.)");
    // headerCell() gives nullptr for a caption that has changed, so the six pointers are checked
    // before their rectangles are read.
    QVERIFY(top && kinds && periodicals && journals && date && share);
    QCOMPARE(top->rectMm.top(), 0.0);
    // The slack of 1e-6 mm allows for rounding where edges are sums of doubles; a lower level may
    // start at the edge above it but not overlap it.
    QVERIFY(kinds->rectMm.top() >= top->rectMm.bottom() - 1e-6);
    QVERIFY(periodicals->rectMm.top() >= kinds->rectMm.bottom() - 1e-6);
    QVERIFY(journals->rectMm.top() >= periodicals->rectMm.bottom() - 1e-6);
    QCOMPARE(date->rectMm.height(), r.header.heightMm);
    QCOMPARE(journals->rectMm.bottom(), r.header.heightMm);
    // "поступило" ends where "Из общего количества" begins, at SCIENTIFIC.
    QCOMPARE(top->rectMm.right(), share->rectMm.left());
    QCOMPARE(headerCell(r, "Научные")->rectMm.left(), share->rectMm.left());
    QVERIFY(journals->framed && journals->font.bold());
}

void TstSumBookReport::totalsLabelAsWideAsTheFourReceiptColumns()
{
    MemoryRecordSource source(allFields());
    SumBookReport receipts(SumBookReport::Receipts);
    SumBookReport totals(SumBookReport::Totals);
    receipts.setSource(&source);
    totals.setSource(&source);
    const PreparedReport r = receipts.QuickRep.prepare();
    // Totals over an empty source print no page, yet prepare() still lays out the header and
    // columns, and nothing else is compared here.
    const PreparedReport t = totals.QuickRep.prepare();
    const PreparedCell* label = headerCell(t, "Источник");
    QVERIFY(label);
    // Column 4 is the first counted one of the receipts, so its left edge is the summed width of
    // the four before it.
    QCOMPARE(label->rectMm.width(), r.columns[4].leftMm);
    // The counted columns of parts 1 and 3 stand one under another.
    for (int i = 0; i < 29; ++i)
        QCOMPARE(t.columns[1 + i].leftMm, r.columns[4 + i].leftMm);
}

void TstSumBookReport::detailGrowsWithItsTexts()
{
    QStringList longSource = record(QString(), "05.02.2003 00:00");
    longSource[3] = "Книжная палата Российской Федерации, отдел обязательного экземпляра";
    longSource[4] = "накл. 15";
    // The two rows differ only at indexes 3 and 4, so a difference in height comes from those
    // texts.
    MemoryRecordSource source(allFields(), {record(QString(), "05.02.2003 00:00"), longSource});
    SumBookReport book(SumBookReport::Receipts);
    book.setSource(&source);
    const PreparedReport r = book.QuickRep.prepare();
    QCOMPARE(r.details.size(), 2);
    // A long source wraps and its line grows; nothing of it is cut.
    QVERIFY(r.details[1].heightMm > r.details[0].heightMm);
    for (const PreparedCell& c : r.details[1].cells) {
        QVERIFY(c.alignment & Qt::AlignHCenter);
        QVERIFY(!c.framed);
    }
    // The stored date carries a time, "05.02.2003 00:00", and prints without it.
    QCOMPARE(r.details[1].cells[0].text, "05.02.2003");
    QCOMPARE(r.details[1].cells[2].text, longSource[3]);
    QVERIFY(r.details[1].cells[2].lines.size() > 1);
    // Joining the wrapped lines with blanks must give the stored text back. simplified() drops the
    // double blanks that arise where a line kept its trailing one.
    QCOMPARE(r.details[1].cells[2].lines.join(' ').simplified(), longSource[3]);
}

void TstSumBookReport::valuesPrintAsStored()
{
    QStringList state = record("Состоит на 1 кв. 2003");
    state[7] = "155";      // kopecks over 99
    state[5] = "-3";       // more withdrawn than held
    state[6] = "12345678"; // roubles of a large fund
    MemoryRecordSource source(allFields(), {state});
    SumBookReport book(SumBookReport::Totals);
    book.setSource(&source);
    const PreparedReport r = book.QuickRep.prepare();
    // In the totals cell 0 is the label and cell 1 is index 5, so cells 2 and 3 show indexes 6 and
    // 7.
    const QList<PreparedCell>& cells = r.details[0].cells;
    QCOMPARE(cells[0].text, "Состоит на 1 кв. 2003");
    QCOMPARE(cells[1].text, "-3");
    // Comparing lines and not text also proves that the number stays on one line: a wrapped
    // "1234", "5678" would fail.
    QCOMPARE(cells[2].lines, QStringList{"12345678"});
    QCOMPARE(cells[3].lines, QStringList{"155"});
}

// Receipts differ from the other two parts: without rows they still give one page with the header.
void TstSumBookReport::emptyParts_data()
{
    QTest::addColumn<SumBookReport::Part>("part");
    QTest::addColumn<int>("pages");
    QTest::newRow("receipts print their header") << SumBookReport::Receipts << 1;
    QTest::newRow("withdrawals print nothing") << SumBookReport::Withdrawals << 0;
    QTest::newRow("totals print nothing") << SumBookReport::Totals << 0;
}

void TstSumBookReport::emptyParts()
{
    QFETCH(SumBookReport::Part, part);
    QFETCH(int, pages);
    MemoryRecordSource source(allFields());
    SumBookReport book(part);
    book.setSource(&source);
    QCOMPARE(book.QuickRep.prepare().pageCount(), pages);
}

void TstSumBookReport::pdfOfEachPart()
{
    QFETCH(SumBookReport::Part, part);
    MemoryRecordSource source(allFields());
    // i % 4 + 1 runs through the quarters 1 to 4 over and over; row 0 gives the "Поступило за 1
    // кв. 2003" expected of the totals below.
    for (int i = 0; i < 40; ++i)
        source.appendRow(record(QStringLiteral("Поступило за %1 кв. 2003").arg(i % 4 + 1), "05.02.2003"));
    SumBookReport book(part);
    book.setSource(&source);
    QTemporaryDir dir;
    // With REPORTKIT_SHOTS set the PDF goes to that folder and stays there, under a name with the
    // part number so that the parts do not overwrite each other. Otherwise it goes with the
    // temporary directory when the test ends.
    const QString path = qEnvironmentVariableIsSet("REPORTKIT_SHOTS")
                             ? qEnvironmentVariable("REPORTKIT_SHOTS") + QStringLiteral("/sumbook%1.pdf").arg(int(part))
                             : dir.filePath("sumbook.pdf");
    QVERIFY(book.QuickRep.exportPdf(path));
    // 840 x 297 mm is 2381.1 x 841.9 points.
    QVERIFY2(sample::pdfInfo(path).contains(QRegularExpression("Page size:\\s+2381(\\.\\d+)? x 84[12](\\.\\d+)?")),
             qPrintable(sample::pdfInfo(path)));
    const QString text = sample::pdfText(path, 1);
    // These texts are common to the three parts. Captions that wrap are looked for by a single
    // word or line, such as "Периодические" from "Периодические\nиздания".
    QStringList expected{"Книга суммарного учета", "экземпляров", "Периодические", "журналы", "Дата", "Страница 1"};
    if (part == SumBookReport::Receipts)
        expected << "поступило" << "Из общего количества поступивших документов(экз.)" << "сопроводительного"
                 << "В том числе по видам документов";
    if (part == SumBookReport::Withdrawals)
        expected << "по причинам выбытия" << "непрофильность" << "Номер,дата акта";
    if (part == SumBookReport::Totals)
        expected << "Источник" << "Поступило за 1 кв. 2003";
    for (const QString& s : expected)
        QVERIFY2(text.contains(s), qPrintable(s));
}

QTEST_MAIN(TstSumBookReport)
#include "tst_SumBookReport.moc"
