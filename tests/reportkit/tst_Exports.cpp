/*
 * Checks that one small prepared report comes out right as plain text, CSV, HTML and PDF. The
 * tests build their own report over the same three in-memory rows, then either compare the
 * returned string or write a PDF into a temporary directory and read it back through the sample
 * helpers. Since the string tests share the rows, a change to one row has to be carried into the
 * expected text, CSV and HTML together. The last test covers the failure path, where each
 * exporter's write has to return false.
 */
#include "SampleReport.h"

#include "reportkit/Exporters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace reportkit;

// Lets PageSetup travel as a test data column, since addColumn and QFETCH pass values through the
// meta-type system.
Q_DECLARE_METATYPE(reportkit::PageSetup)

class TstExports : public QObject {
    Q_OBJECT
private slots:
    void text();
    void csv();
    void csvQuoting_data();
    void csvQuoting();
    void html();
    void pdfHoldsCyrillicText();
    void pageSizes_data();
    void pageSizes();
    void unwritablePathFails();

private:
    static MemoryRecordSource small();
};

// The rows carry what some format must treat specially: the second has a comma and angle brackets,
// the third a line break, an empty YEAR and double quotes. The first is plain, as a control.
MemoryRecordSource TstExports::small()
{
    return MemoryRecordSource({"NAME", "YEAR", "CODE"},
                              {{"Война и мир", "1869", "84(2)"},
                               {"Мастер, и <Маргарита>", "1966", "Б"},
                               {"Две\nстроки", "", "\"К\""}});
}

void TstExports::text()
{
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    // Text has a single header line, so the group caption is joined to each caption under it. A
    // column is as wide as its longest entry: 21 for the second book, 19 and 20 for the two joined
    // captions. The line break inside a value becomes a space, and no padding is left after the
    // last column.
    const QString expected = QStringLiteral(
        "Список книг\n"
        "\n"
        "      Название         Выходные данные Год  Выходные данные Шифр\n"
        "---------------------  -------------------  --------------------\n"
        "Война и мир                   1869                 84(2)\n"
        "Мастер, и <Маргарита>         1966                   Б\n"
        "Две строки                                          \"К\"\n");
    QCOMPARE(TextExporter::toText(report.prepare()), expected);
}

void TstExports::csv()
{
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    // The empty YEAR leaves nothing between its two commas. The line break stays inside the quoted
    // field, and each quote in the last value is doubled within the outer pair.
    const QString expected = QStringLiteral(
        "Название,Выходные данные Год,Выходные данные Шифр\n"
        "Война и мир,1869,84(2)\n"
        "\"Мастер, и <Маргарита>\",1966,Б\n"
        "\"Две\nстроки\",,\"\"\"К\"\"\"\n");
    QCOMPARE(CsvExporter::toCsv(report.prepare()), expected);
}

void TstExports::csvQuoting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Азбука" << "Азбука";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comma") << "a,b" << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("newline") << "a\nb" << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    // The separator is a comma, so a semicolon is ordinary text.
    QTest::newRow("semicolon needs nothing") << "a;b" << "a;b";
}

void TstExports::csvQuoting()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(CsvExporter::quoted(field), expected);
}

void TstExports::html()
{
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    const QString html = HtmlExporter::toHtml(report.prepare());
    QVERIFY(html.contains("<meta charset=\"utf-8\">"));
    QVERIFY(html.contains("<h1>Список книг</h1>"));
    // Just the table rows are compared, which leaves the rest of the markup free to change. This
    // relies on the exporter starting a new line for each tr element.
    QStringList rows;
    for (const QString& line : html.split('\n'))
        if (line.startsWith("<tr>"))
            rows.append(line);
    // HTML keeps the two-level header: the first caption spans two rows, the group caption two
    // columns, so the second header row holds two cells.
    const QStringList expected{
        "<tr><th rowspan=\"2\">Название</th><th colspan=\"2\">Выходные данные</th></tr>",
        "<tr><th>Год</th><th>Шифр</th></tr>",
        "<tr><td>Война и мир</td><td style=\"text-align:center\">1869</td>"
        "<td style=\"text-align:center\">84(2)</td></tr>",
        "<tr><td>Мастер, и &lt;Маргарита&gt;</td><td style=\"text-align:center\">1966</td>"
        "<td style=\"text-align:center\">Б</td></tr>",
        "<tr><td>Две<br>строки</td><td style=\"text-align:center\"></td>"
        "<td style=\"text-align:center\">&quot;К&quot;</td></tr>",
    };
    QCOMPARE(rows, expected);
}

void TstExports::pdfHoldsCyrillicText()
{
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    QTemporaryDir dir;
    const QString path = dir.filePath("small.pdf");
    QVERIFY(report.exportPdf(path));
    const QString text = sample::pdfText(path);
    // The date is matched by its label alone, because the day printed after it changes with the
    // run.
    for (const char* s : {"Список книг", "Название", "Выходные данные", "Война и мир",
                          "Мастер, и <Маргарита>", "1966", "Страница 1", "Дата "})
        QVERIFY2(text.contains(QString::fromUtf8(s)), s);
}

void TstExports::pageSizes_data()
{
    QTest::addColumn<PageSetup>("page");
    QTest::addColumn<QString>("points");  // as pdfinfo prints them
    QTest::newRow("A4 portrait") << PageSetup::a4Portrait() << "595 x 842 pts (A4)";
    QTest::newRow("A4 landscape") << PageSetup::a4Landscape() << "842 x 595 pts (A4)";
    // Millimetres become points at 72 to 25.4 mm: 840 gives 2381.1 and 297 gives 841.9, hence 2381
    // x 842.
    QTest::newRow("840 x 297 landscape")
        << PageSetup::custom(840, 297, QMarginsF(3, 10, 3, 10)) << "2381 x 842 pts";
}

void TstExports::pageSizes()
{
    QFETCH(PageSetup, page);
    QFETCH(QString, points);
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    report.setPageSetup(page);
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    QVERIFY(report.exportPdf(path));
    const QString info = sample::pdfInfo(path);
    // The expected text is escaped because the parentheses of "(A4)" would otherwise act as a
    // group in the pattern.
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+" + QRegularExpression::escape(points))),
             qPrintable(info));
}

void TstExports::unwritablePathFails()
{
    MemoryRecordSource source = small();
    Report report;
    sample::build(report, &source);
    const PreparedReport r = report.prepare();
    // The directory is missing, so no format can create its file.
    const QString path = "/nonexistent-dir/x";
    QVERIFY(!TextExporter::write(r, path + ".txt"));
    QVERIFY(!CsvExporter::write(r, path + ".csv"));
    QVERIFY(!HtmlExporter::write(r, path + ".html"));
    QVERIFY(!PdfExporter::write(r, path + ".pdf"));
}

QTEST_MAIN(TstExports)
#include "tst_Exports.moc"
