/*
 * Checks the layout of the book list: paper, columns, the two-level heading of the class indexes,
 * wrapping, and output as CSV and PDF. A test fills a MemoryRecordSource, mostly from
 * bookrows::make(), hands it to a BookListReport and looks at the PreparedReport that
 * QuickRep.prepare() returns, where positions are in millimetres. The PDF tests write a file and
 * read its text back. The report works on the address of the source, so each test declares the
 * source first and it outlives the report.
 */
#include "BookRows.h"
#include "SampleReport.h"

#include "reportkit/CsvExporter.h"
#include "reportkit/ExportTable.h"
#include "reportkit/PdfExporter.h"
#include "reports/BookListReport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace reportkit;
using reports::BookListReport;

class TstBookListReport : public QObject {
    Q_OBJECT
private slots:
    void pageAndTitle();
    void columns_data();
    void columns();
    void classIndexSpansItsTwoColumnsInTheUpperHalf();
    void longTitleWrapsAndLineGrows();
    void missingAuthorSignPrintsEmpty();
    void emptyListGivesOnePage();
    void pdfOfSixtyBooks();
};

void TstBookListReport::pageAndTitle()
{
    BookListReport list;
    QCOMPARE(list.QuickRep.title(), "Книги");
    const PageSetup page = list.QuickRep.pageSetup();
    QCOMPARE(page.sizeMm(), QSizeF(210, 297));
    // Left, top, right, bottom: 210 mm of paper less 3 mm on each side leaves 204 mm, and the
    // seven columns take 194 of them.
    QCOMPARE(page.marginsMm(), QMarginsF(3, 10, 3, 10));
    list.setTitle("Найденные книги");
    // The title set on the list must reach the printed band, not just the property; no source is
    // needed for that.
    QCOMPARE(list.QuickRep.prepare().titleBand.cells[0].text, "Найденные книги");
}

// One row per column, in print order. The captions are the export's flat ones: "Класс. индекс
// осн." joins a group heading with the caption below it.
void TstBookListReport::columns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("centred");
    QTest::newRow("title") << 0 << "Название" << "NAME_BOOK" << 68.0 << false;
    QTest::newRow("publisher") << 1 << "Издательство" << "Publishing" << 41.0 << false;
    QTest::newRow("edition") << 2 << "Издание" << "Issue" << 30.0 << false;
    QTest::newRow("year") << 3 << "Год" << "Year" << 10.0 << true;
    QTest::newRow("author sign") << 4 << "Автор. знак" << "Autor_sign" << 16.0 << true;
    QTest::newRow("main index") << 5 << "Класс. индекс осн." << "INDE_" << 15.0 << true;
    QTest::newRow("extra index") << 6 << "Класс. индекс доп." << "PADDING_INDEX" << 14.0 << true;
}

void TstBookListReport::columns()
{
    QFETCH(int, column);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(double, width);
    QFETCH(bool, centred);
    // One record whose every field holds its own name shows the binding.
    MemoryRecordSource source(bookrows::kFields, {bookrows::kFields});
    BookListReport list;
    list.setSource(&source);
    const PreparedReport r = list.QuickRep.prepare();
    QCOMPARE(r.columns.size(), 7);
    const PreparedCell& cell = r.details[0].cells[column];
    QCOMPARE(cell.text, field);
    QCOMPARE(cell.rectMm.width(), width);
    // The alignment is a set of flags, so the horizontal bit is tested alone and any vertical one
    // is ignored.
    QCOMPARE(bool(cell.alignment & Qt::AlignHCenter), centred);
    QCOMPARE(ExportTable::from(r).captions[column], caption);
}

// Finds three header cells by their text and compares their rectangles: the group in the upper
// half, its sub-caption starting where the group ends, and a plain caption over the full height.
void TstBookListReport::classIndexSpansItsTwoColumnsInTheUpperHalf()
{
    MemoryRecordSource source = bookrows::make(1);
    BookListReport list;
    list.setSource(&source);
    const PreparedReport r = list.QuickRep.prepare();
    const PreparedCell* group = nullptr;
    const PreparedCell* main = nullptr;
    const PreparedCell* name = nullptr;
    // The pointers lead into r.header.cells, so r has to stay alive and unchanged while they are
    // used.
    for (const PreparedCell& c : r.header.cells) {
        if (c.text == "Класс. индекс") group = &c;
        if (c.text == "осн.") main = &c;
        if (c.text == "Название") name = &c;
    }
    QVERIFY(group && main && name);
    // The five columns before it add up to 165 mm; its own two, 15 and 14, make the 29 mm checked
    // next.
    QCOMPARE(group->rectMm.left(), 68.0 + 41 + 30 + 10 + 16);
    QCOMPARE(group->rectMm.width(), 29.0);
    QCOMPARE(group->rectMm.top(), 0.0);
    QCOMPARE(group->rectMm.height(), r.header.heightMm / 2);
    QCOMPARE(main->rectMm.top(), group->rectMm.bottom());
    QCOMPARE(name->rectMm.height(), r.header.heightMm);
    QVERIFY(name->framed && group->framed && (name->alignment & Qt::AlignHCenter));
    QVERIFY(name->font.bold());
}

void TstBookListReport::longTitleWrapsAndLineGrows()
{
    MemoryRecordSource source = bookrows::make(3);  // the third has a 99-character title
    BookListReport list;
    list.setSource(&source);
    const PreparedReport r = list.QuickRep.prepare();
    // The cell keeps the whole title in text, while lines holds it as wrapped; the next checks
    // show that the wrapping, not a cut, makes the record higher.
    QCOMPARE(r.details[2].cells[0].text.size(), 99);
    QVERIFY(r.details[2].cells[0].lines.size() >= 2);
    QVERIFY(r.details[2].heightMm > r.details[1].heightMm);
}

void TstBookListReport::missingAuthorSignPrintsEmpty()
{
    // The basket's and the archive's lists may lack the author sign.
    MemoryRecordSource source = bookrows::make(4, false);
    BookListReport list;
    list.setSource(&source);
    const QStringList lines = CsvExporter::toCsv(list.QuickRep.prepare()).split('\n');
    QCOMPARE(lines[1], "Война и мир,Наука,\"2-е изд., перераб. и доп.\",1965,,84(2)1,");
}

void TstBookListReport::emptyListGivesOnePage()
{
    MemoryRecordSource source(bookrows::kFields);
    BookListReport list;
    list.setSource(&source);
    const PreparedReport r = list.QuickRep.prepare();
    QCOMPARE(r.pageCount(), 1);
    QTemporaryDir dir;
    // Even without records the file must carry title, captions, date and page number.
    QVERIFY(PdfExporter::write(r, dir.filePath("e.pdf")));
    const QString text = sample::pdfText(dir.filePath("e.pdf"));
    for (const char* s : {"Книги", "Название", "Класс. индекс", "доп.", "Дата ", "Страница 1"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
}

void TstBookListReport::pdfOfSixtyBooks()
{
    MemoryRecordSource source = bookrows::make(60);
    BookListReport list;
    list.setSource(&source);
    QTemporaryDir dir;
    // With REPORTKIT_SHOTS set the file goes to that directory and stays there for viewing;
    // otherwise it goes with the temporary directory at the end of the test.
    const QString path = qEnvironmentVariableIsSet("REPORTKIT_SHOTS")
                             ? qEnvironmentVariable("REPORTKIT_SHOTS") + "/books.pdf"
                             : dir.filePath("books.pdf");
    QVERIFY(list.QuickRep.exportPdf(path));
    const QString text = sample::pdfText(path);
    // Captions and titles wrap in narrow columns, so the list looks for pieces such as "Автор."
    // instead of the full text. "Страница 2" shows that sixty books run past one page.
    for (const char* s : {"Издательство", "Автор.", "Высшая школа", "Учебное пособие",
                          "Сопротивление материалов", "Страница 2"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
    QVERIFY(source.eof());
}

QTEST_MAIN(TstBookListReport)
#include "tst_BookListReport.moc"
