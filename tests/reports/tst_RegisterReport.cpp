/*
 * Checks both kinds of register report, inventory and registration, on a small memory source. Each
 * test joins a row source, a detail source that looks up the authors of the row now current, and a
 * report through setSource(); it then reads either the layout that prepare() returns or the text
 * of an exported PDF. The sources are handed over as pointers and declared ahead of the report, so
 * they outlive it. What differs between the kinds (titles, captions, widths, alignment) comes from
 * data tables.
 */
#include "SampleReport.h"

#include "reportkit/ExportTable.h"
#include "reportkit/PdfExporter.h"
#include "reports/RegisterReport.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace reportkit;
using reports::RegisterReport;

// Lets the enum pass through the QTest data tables: addColumn() stores values by their meta type
// and QFETCH takes them out again.
Q_DECLARE_METATYPE(RegisterReport::Kind)

namespace {

// The order matters: rows() gives its values by position, so a field added or moved here needs the
// same change in the rows there.
const QStringList kFields{"CODE_BOOK", "DATA", "NOMER_RECORD", "INV_NUMBER", "SERIAL_NUMBER", "Name",
                          "Year1", "Amount_copies", "PRISE", "NOMER_ACTA_VYB"};

// The authors of the book of the row being printed, as a detail that
// follows its master does.
class AuthorsOfRow : public RecordSource {
public:
    // Keeps the pointer to the rows without owning them, so the row source has to outlive this
    // object; the author map is held by value.
    AuthorsOfRow(const RecordSource* rows, QHash<QString, QStringList> authors)
        : m_rows(rows), m_authors(std::move(authors))
    {
    }
    void first() override { m_pos = 0; }
    // A code missing from the map gives an empty list, so such a row is at its end straight away:
    // for book 20 this is 0 >= 0.
    bool eof() const override { return m_pos >= current().size(); }
    void next() override { ++m_pos; }
    QString text(const QString& field) const override
    {
        // The eof() test keeps at() inside the list; past the last author the text is empty.
        return field == QLatin1String("Autor") && !eof() ? current().at(m_pos) : QString();
    }

private:
    // Looked up again on every call, so the list changes as soon as the rows move on. The position
    // does not: first() has to be called again for a new row.
    QStringList current() const { return m_authors.value(m_rows->text("CODE_BOOK")); }
    const RecordSource* m_rows;
    QHash<QString, QStringList> m_authors;
    int m_pos = 0;
};

// Two unlike rows: book 10 has a title long enough to wrap and two authors; book 20 has a short
// title, no entry in kAuthors and an act number.
MemoryRecordSource rows()
{
    return MemoryRecordSource(
        kFields, {
                     {"10", "12.03.2004", "17", "И-1", "", "Физика твердого тела, том первый: механика и термодинамика",
                      "1999", "3", "120 р.", ""},
                     {"20", "12.03.2004", "", "И-20", "", "Алгебра", "2005", "1", "", "акт 4"},
                 });
}

const QHash<QString, QStringList> kAuthors{{"10", {"Иванов И. И.", "Смирнов С. С."}}};

} // namespace

class TstRegisterReport : public QObject {
    Q_OBJECT
private slots:
    void page_data();
    void page();
    void columns_data();
    void columns();
    void firstAuthorOrEmpty();
    void longTitleGrowsTheLine();
    // Qt Test finds a data function by its name, so this forwarding runs the test with the kinds
    // and titles of page().
    void emptyRegisterPrintsItsHeader_data() { page_data(); }
    void emptyRegisterPrintsItsHeader();
};

void TstRegisterReport::page_data()
{
    QTest::addColumn<RegisterReport::Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("rule");
    QTest::newRow("inventory") << RegisterReport::Inventory << "Инвентарная книга" << true;
    QTest::newRow("registration") << RegisterReport::Registration << "Регистрационая книга" << false;
}

void TstRegisterReport::page()
{
    QFETCH(RegisterReport::Kind, kind);
    QFETCH(QString, title);
    QFETCH(bool, rule);
    MemoryRecordSource source = rows();
    AuthorsOfRow authors(&source, kAuthors);
    RegisterReport book(kind);
    book.setSource(&source, &authors);
    QCOMPARE(book.QuickRep.title(), title);
    QCOMPARE(book.QuickRep.pageSetup().sizeMm(), QSizeF(297, 210));
    QCOMPARE(book.QuickRep.pageSetup().marginsMm(), QMarginsF(10, 10, 10, 10));
    QCOMPARE(book.QuickRep.baseFont().pointSizeF(), 13 * 0.75);
    const PreparedReport r = book.QuickRep.prepare();
    // A failed QCOMPARE leaves the test function, so the rows are indexed below only once their
    // number is known.
    QCOMPARE(r.details.size(), 2);
    QCOMPARE(r.details[0].ruleBelow, rule);
    for (const PreparedCell& c : r.header.cells)
        QVERIFY(c.framed && c.font.bold() && (c.alignment & Qt::AlignHCenter));
}

// Both width lists add up to exactly 277 mm, for example 31 + 34 + 24 + 88 + 44 + 10 + 17 + 29, so
// widening one column means narrowing another.
void TstRegisterReport::columns_data()
{
    QTest::addColumn<RegisterReport::Kind>("kind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<double>>("widths");
    QTest::addColumn<QString>("centred");  // one letter per column
    QTest::newRow("inventory")
        << RegisterReport::Inventory
        << QStringList{"Дата", "Номер записи \nв книге сум. учета", "Инвентарный\nномер", "Название", "Автор", "Год",
                       "Цена", "Номер акта \nвыбытия"}
        << QList<double>{31, 34, 24, 88, 44, 10, 17, 29} << "lccllccc";  // the price takes the spare width
    QTest::newRow("registration")
        << RegisterReport::Registration
        << QStringList{"Дата", "Порядковый\nномер ", "Название", "Автор", "Год", "Количество",
                       "Номер записи\nв книги сум. учета", "Цена", "Номер акта \nвыбытия"}
        << QList<double>{31, 23, 75, 44, 10, 21, 34, 16, 23} << "ccllccccc";
}

void TstRegisterReport::columns()
{
    QFETCH(RegisterReport::Kind, kind);
    QFETCH(QStringList, captions);
    QFETCH(QList<double>, widths);
    QFETCH(QString, centred);
    MemoryRecordSource source = rows();
    AuthorsOfRow authors(&source, kAuthors);
    RegisterReport book(kind);
    book.setSource(&source, &authors);
    const PreparedReport r = book.QuickRep.prepare();
    QStringList texts;
    for (const PreparedCell& c : r.header.cells)
        texts << c.text;
    QCOMPARE(texts, captions);
    QCOMPARE(r.columns.size(), widths.size());
    // Every column within the page (A4 landscape less its margins).
    QVERIFY(std::accumulate(widths.begin(), widths.end(), 0.0) <= 277);
    for (int i = 0; i < widths.size(); ++i) {
        QCOMPARE(r.columns[i].widthMm, widths[i]);
        // Needs a letter for each column: in "lccllccc" letters 0, 3 and 4 say that the date,
        // title and author are not centred.
        QCOMPARE(bool(r.columns[i].alignment & Qt::AlignHCenter), centred[i] == QLatin1Char('c'));
    }
    // A two-line caption keeps its lines one under the other in one frame.
    const PreparedCell& twoLines = r.header.cells[1];
    // section() takes the caption up to its first break, trailing blank included: "Номер записи "
    // for the inventory, "Порядковый" for the registration.
    QCOMPARE(twoLines.lines.first(), captions[1].section('\n', 0, 0));
}

void TstRegisterReport::firstAuthorOrEmpty()
{
    MemoryRecordSource source = rows();
    AuthorsOfRow authors(&source, kAuthors);
    RegisterReport book(RegisterReport::Inventory);
    book.setSource(&source, &authors);
    const PreparedReport r = book.QuickRep.prepare();
    // Cells follow the inventory captions: 3 is the title, 4 the author, 7 the act. Of the two
    // authors of book 10 the first prints; book 20 has none and its cell is empty.
    QCOMPARE(r.details[0].cells[4].text, "Иванов И. И.");
    QCOMPARE(r.details[1].cells[4].text, QString());
    QCOMPARE(r.details[0].cells[3].text, "Физика твердого тела, том первый: механика и термодинамика");
    QCOMPARE(r.details[1].cells[7].text, "акт 4");
}

void TstRegisterReport::longTitleGrowsTheLine()
{
    MemoryRecordSource source = rows();
    AuthorsOfRow authors(&source, kAuthors);
    RegisterReport book(RegisterReport::Registration);
    book.setSource(&source, &authors);
    const PreparedReport r = book.QuickRep.prepare();
    // Cell 2 is the title, in a column of 75 mm here. The row of the one-word title serves as the
    // measure for the height.
    QVERIFY(r.details[0].cells[2].lines.size() >= 2);
    QVERIFY(r.details[0].heightMm > r.details[1].heightMm);
}

void TstRegisterReport::emptyRegisterPrintsItsHeader()
{
    QFETCH(RegisterReport::Kind, kind);
    QFETCH(QString, title);
    MemoryRecordSource source(kFields);
    AuthorsOfRow authors(&source, {});
    RegisterReport book(kind);
    book.setSource(&source, &authors);
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.pdf");
    QVERIFY(book.QuickRep.exportPdf(path));
    const QString text = sample::pdfText(path);
    // The act caption breaks before "выбытия", so that word is looked for alone and not as part of
    // the whole caption.
    for (const QString& s : {title, QStringLiteral("Название"), QStringLiteral("Автор"), QStringLiteral("выбытия"),
                             QStringLiteral("Страница 1")})
        QVERIFY2(text.contains(s), qPrintable(s));
}

QTEST_MAIN(TstRegisterReport)
#include "tst_RegisterReport.moc"
