/*
 * Checks what a prepared report holds: the wrapped lines and rectangles of its cells, the division
 * of its details into pages and the way the source is walked. Each test fills an in-memory source,
 * sets up a report over it, calls prepare and inspects the result. Two tests also write a PDF and
 * read it back, because the bands repeated on every page show up only there. The report is given a
 * pointer to its source, so the source is declared first and stays alive through prepare.
 */
#include "SampleReport.h"

#include "reportkit/PdfExporter.h"
#include "reportkit/Units.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace reportkit;

class TstReport : public QObject {
    Q_OBJECT
private slots:
    void longValueWrapsAndLineGrows();
    void fixedHeightLineDoesNotGrow();
    void wordUsesThePaddingRatherThanBreak();
    void manyRowsBreakWithHeaderOnEveryPage();
    void emptySourceGivesOnePageWithAllPageBands();
    void emptySourceGivesNoPageWhenAsked();
    void walksSourceFromFirstAndLeavesItAtEnd();
    void missingFieldPrintsEmpty();
    void detailSourceFollowsRecord();
    void multiLevelHeaderCells();
};

void TstReport::longValueWrapsAndLineGrows()
{
    const QString title99 = QStringLiteral(
        "Основы проектирования реляционных баз данных для автоматизированных библиотечных систем в вузах РФ.");
    QCOMPARE(title99.size(), 99);
    MemoryRecordSource source({"NAME", "YEAR", "CODE"},
                              {{"Короткое", "2001", "A"}, {title99, "2002", "B"}});
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.details.size(), 2);
    const PreparedBand& shortLine = r.details[0];
    const PreparedBand& longLine = r.details[1];
    const PreparedCell& name = longLine.cells[0];
    QVERIFY2(name.lines.size() >= 3, qPrintable(name.lines.join('|')));
    // Joining the lines with single spaces gives the title back, so each break fell on a space and
    // no word was split or lost.
    QCOMPARE(name.lines.join(' '), title99);
    // Each line after the first adds one line spacing: three lines make the band two spacings
    // higher than the short one. The sum is rounded, hence the fuzzy comparison.
    QVERIFY(qFuzzyCompare(longLine.heightMm,
                          shortLine.heightMm + (name.lines.size() - 1) * name.lineSpacingMm));
    // Every cell of the line takes the grown height, so the line stays one row.
    for (const PreparedCell& c : longLine.cells)
        QCOMPARE(c.rectMm.height(), longLine.heightMm);
    QCOMPARE(longLine.cells[1].lines, QStringList{"2002"});
}

void TstReport::fixedHeightLineDoesNotGrow()
{
    MemoryRecordSource source({"NAME", "YEAR", "CODE"}, {{QString(300, 'x'), "1", "2"}});
    Report report;
    sample::build(report, &source);
    // 300 letters without a space would need many lines, but a fixed height wins over growth.
    report.detailBand().rows[0].fixedHeightMm = 6;
    const PreparedReport r = report.prepare();
    QCOMPARE(r.details[0].heightMm, 6.0);
}

void TstReport::wordUsesThePaddingRatherThanBreak()
{
    // "Порядковый" in bold 13 px is a little wider than 23 mm less padding.
    MemoryRecordSource source({"N"}, {{"Порядковый номер"}, {"Порядковыйномер"}});
    Report report;
    // The trailing space in "номер " has to survive, as caption lines are printed the way they are
    // given. Field text is wrapped instead, and there the space at the break disappears.
    report.addColumn({"Порядковый", "номер "}, 23, Cell::field("N"));
    report.columnHeader().font = fontOfPixels("Arial", 13, true);
    report.detailBand().font = fontOfPixels("Arial", 13, true);
    report.setSource(&source);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.header.cells[0].lines, (QStringList{"Порядковый", "номер "}));
    QCOMPARE(r.details[0].cells[0].lines, (QStringList{"Порядковый", "номер"}));
    // A word wider than the whole cell still breaks.
    QVERIFY(r.details[1].cells[0].lines.size() == 2 && r.details[1].cells[0].lines[0] != "Порядковый");
}

void TstReport::manyRowsBreakWithHeaderOnEveryPage()
{
    MemoryRecordSource source = sample::books(300);
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    QVERIFY(r.pageCount() >= 4);
    int printed = 0;
    for (int p = 0; p < r.pageCount(); ++p) {
        // Each page must start where the one before ended, so no record is skipped or repeated;
        // the running total doubles as the next expected index.
        QCOMPARE(r.pages[p].firstDetail, printed);
        printed += r.pages[p].detailCount;
    }
    QCOMPARE(printed, 300);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("many.pdf");
    QVERIFY(PdfExporter::write(r, pdf));
    QVERIFY(sample::pdfInfo(pdf).contains(QRegularExpression(
        QStringLiteral("Pages:\\s+%1\\n").arg(r.pageCount()))));
    for (int p = 1; p <= r.pageCount(); ++p) {
        const QString text = sample::pdfText(pdf, p);
        QVERIFY2(text.contains("Название") && text.contains("Выходные данные"), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Страница %1").arg(p)));
        // The title belongs to the first page alone, while the column header and the page number
        // are on each.
        QCOMPARE(text.contains("Список книг"), p == 1);
        // Details count from 0 and the book titles from 1, so a page with firstDetail 0 and 40
        // details would show books 1 to 40.
        const int first = r.pages[p - 1].firstDetail + 1;
        const int last = first + r.pages[p - 1].detailCount - 1;
        // The space after the number keeps "Книга 1 " from matching "Книга 10".
        QVERIFY(text.contains(QStringLiteral("Книга %1 ").arg(first)));
        QVERIFY(text.contains(QStringLiteral("Книга %1 ").arg(last)));
        QVERIFY(!text.contains(QStringLiteral("Книга %1 ").arg(last + 1)));
    }
}

void TstReport::emptySourceGivesOnePageWithAllPageBands()
{
    MemoryRecordSource source({"NAME", "YEAR", "CODE"});
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.pageCount(), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("empty.pdf");
    QVERIFY(PdfExporter::write(r, pdf));
    const QString text = sample::pdfText(pdf);
    QVERIFY(text.contains("Список книг"));
    QVERIFY(text.contains("Название"));
    QVERIFY(text.contains("Страница 1"));
    // The date comes from the report itself and not from the clock, so a run that passes midnight
    // still agrees.
    QVERIFY(text.contains("Дата " + r.printedAt.toString("dd.MM.yyyy")));
}

void TstReport::emptySourceGivesNoPageWhenAsked()
{
    MemoryRecordSource source({"NAME"});
    Report report;
    sample::build(report, &source);
    report.setPrintIfEmpty(false);
    QCOMPARE(report.prepare().pageCount(), 0);
    // The same report is prepared again after a row was added, which shows that prepare reads the
    // source anew and that the setting matters only while there are no rows.
    source.appendRow({"x"});
    QCOMPARE(report.prepare().pageCount(), 1);
}

void TstReport::walksSourceFromFirstAndLeavesItAtEnd()
{
    MemoryRecordSource source = sample::books(5);
    // Moves off the first record, so that prepare has to go back to it by itself.
    source.next();
    source.next();
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.details.size(), 5);
    QCOMPARE(r.details[0].cells[0].text, "Книга 1");
    QVERIFY(source.eof());
}

void TstReport::missingFieldPrintsEmpty()
{
    // The source lacks the YEAR and CODE fields that the sample columns print. Their cells must
    // come out empty without disturbing NAME or the number of rows.
    MemoryRecordSource source({"NAME"}, {{"Одна"}, {"Две"}});
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    QCOMPARE(r.details.size(), 2);
    QCOMPARE(r.details[1].cells[0].text, "Две");
    QCOMPARE(r.details[1].cells[1].text, QString());
    QCOMPARE(r.details[1].cells[2].text, QString());
}

// A detail list re-read whenever the master moves, like a book's authors.
class AuthorsOf : public MemoryRecordSource {
public:
    // The master is kept by reference, so it has to outlive this source.
    explicit AuthorsOf(const RecordSource& master) : MemoryRecordSource({"AUTOR"}), m_master(master) {}
    // Rebuilds the list from the record the master stands on at the time of the call. A book
    // without an entry in the table gets an empty list.
    void first() override
    {
        static const QHash<QString, QStringList> authors{
            {"Книга 1", {"Иванов И.И.", "Петров П.П."}}, {"Книга 3", {"Сидоров С.С."}}};
        MemoryRecordSource fresh({"AUTOR"});
        for (const QString& a : authors.value(m_master.text("NAME")))
            fresh.appendRow({a});
        // Assigning through the base class replaces the records and leaves m_master alone.
        // AuthorsOf has no assignment of its own to use, because a reference member cannot be
        // rebound.
        static_cast<MemoryRecordSource&>(*this) = fresh;
    }

private:
    const RecordSource& m_master;
};

void TstReport::detailSourceFollowsRecord()
{
    MemoryRecordSource books = sample::books(3);
    AuthorsOf authors(books);
    Report report;
    sample::build(report, &books);
    // The sample has three columns, so this one is cell 3. The second book has no authors and must
    // give an empty text with no stray separator.
    report.addColumn({"Авторы"}, 40, Cell::joined(&authors, "AUTOR", ", "));
    const PreparedReport r = report.prepare();
    QCOMPARE(r.details[0].cells[3].text, "Иванов И.И., Петров П.П.");
    QCOMPARE(r.details[1].cells[3].text, QString());
    QCOMPARE(r.details[2].cells[3].text, "Сидоров С.С.");
}

void TstReport::multiLevelHeaderCells()
{
    MemoryRecordSource source = sample::books(1);
    Report report;
    sample::build(report, &source);
    // With no left offset the rectangles follow from the column widths alone: 60, then 15 and 20
    // under the group, which puts the group at 60 with a width of 35 and the last column at 75.
    report.columnHeader().leftMm = 0;
    const PreparedReport r = report.prepare();
    // The three column captions come first and the group caption last.
    QCOMPARE(r.header.cells.size(), 4);
    const QRectF name = r.header.cells[0].rectMm;
    const QRectF year = r.header.cells[1].rectMm;
    const QRectF code = r.header.cells[2].rectMm;
    const QRectF group = r.header.cells[3].rectMm;
    // The first caption has no group above it, so it takes the full height of both levels.
    QCOMPARE(name.height(), r.header.heightMm);
    QCOMPARE(group.left(), 60.0);
    QCOMPARE(group.width(), 35.0);
    QCOMPARE(year.top(), group.bottom());
    QCOMPARE(code.left(), 75.0);
    QCOMPARE(year.bottom(), name.bottom());
    // Detail cells sit under their captions.
    QCOMPARE(r.details[0].cells[1].rectMm.left(), year.left());
    QCOMPARE(r.details[0].cells[2].rectMm.width(), code.width());
}

QTEST_MAIN(TstReport)
#include "tst_Report.moc"
