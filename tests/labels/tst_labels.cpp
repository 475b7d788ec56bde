// Labels as a scanner and a printer see them: every symbol on a rendered
// sheet decodes to what it encodes, Cyrillic inventory numbers take the 2-D
// code, and the labels sit where the stock's grid puts them.

#include "TestDatabase.h"

#include "data/Schema.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"
#include "labels/Barcode.h"
#include "reportkit/Units.h"
#include "labels/LabelDrawing.h"
#include "labels/LabelReader.h"
#include "labels/LabelSheet.h"
#include "reportkit/PdfExporter.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using labels::LabelItem;
using labels::LabelKind;
using labels::SheetLayout;

namespace {

// Renders page `index` as a scanner would see a 300 dpi scan of it.
QImage render(const reportkit::PreparedReport& report, int index, int dpi = 300)
{
    // At 300 dpi this is about 11.81 pixels per millimetre, so an A4 page of 210 x 297 mm becomes
    // 2480 x 3508 pixels.
    const double pxPerMm = dpi / 25.4;
    const QSizeF mm = report.page.sizeMm();
    QImage image(qRound(mm.width() * pxPerMm), qRound(mm.height() * pxPerMm), QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, so the paper has to be painted white before the labels.
    image.fill(Qt::white);
    QPainter painter(&image);
    report.paintPage(painter, index, pxPerMm);
    // Painting must be finished before the image is handed on.
    painter.end();
    return image;
}

// "QR-Code:И-0012" lines, one per symbol zbarimg finds.
QStringList decode(const QImage& image, const QString& dir)
{
    // The same file name serves each page; a later scan overwrites the earlier one.
    const QString file = dir + QStringLiteral("/scan.png");
    if (!image.save(file))
        qFatal("cannot save %s", qPrintable(file));
    // With -q zbarimg leaves out its summary, so the output holds just the symbols. Its exit code
    // is not looked at: a page without symbols gives an empty list.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), file});
    // waitForFinished also returns false when the program could not be started, so a missing
    // zbarimg stops the whole run here.
    if (!zbar.waitForFinished(30000))
        qFatal("zbarimg did not finish");
    QStringList found = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    return found;
}

// Runs a program to its end and returns its standard output followed by its standard error, not
// interleaved in time. A program that cannot start or needs more than a minute aborts the run; a
// non-zero exit does not, and callers who care pass exitCode.
QString runProgram(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// A word and its box in points, measured from the top left of the page with y growing downwards.
struct Word {
    QString text;
    QRectF rectPt;
};

// The words of page `page` (1-based) with their boxes in points, from pdftotext.
QList<Word> words(const QString& pdf, int page)
{
    const QString html = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"),
                                                           QString::number(page), QStringLiteral("-l"),
                                                           QString::number(page), pdf, QStringLiteral("-")});
    // Groups 1 to 4 are the left, top, right and bottom edges and group 5 is the text, which is
    // why the loop below reads group 5 first.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

QRectF mmToPt(const QRectF& mm)
{
    // A point is 1/72 inch, so a millimetre is about 2.835 points and 210 mm becomes about 595.3.
    const double k = 72.0 / 25.4;
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

} // namespace

// Qt Test calls each function ending in _data first and then runs its partner once per row, with
// QFETCH reading the columns by name. The rendering test reads the symbols back from an image, the
// geometry and text tests read the exported PDF, and the last test goes through a database and the
// command-line program.
class LabelsTest : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void symbologyFollowsTheText_data();
    void symbologyFollowsTheText();
    void printedLabelsDecodeToWhatTheyEncode_data();
    void printedLabelsDecodeToWhatTheyEncode();
    void sheetGeometryFromThePdf_data();
    void sheetGeometryFromThePdf();
    void spineLabelHasTheIndexOverTheAuthorSign();
    void everyInventoryNumberHasTheSameCaption();
    void naturalOrder_data();
    void naturalOrder();
    void readerAndCommandOnACatalogue();
};

// Start counts from 1, as a person counts labels on a sheet, while slots count from 0, so start 5
// means slot 4.
void LabelsTest::placement_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("firstSlot");
    QTest::addColumn<int>("lastSlot");
    QTest::newRow("one sheet") << "a4-3x8" << 24 << 1 << 1 << 0 << 23;
    QTest::newRow("one more") << "a4-3x8" << 25 << 1 << 2 << 0 << 0;
    QTest::newRow("partly used") << "a4-3x8" << 20 << 5 << 1 << 4 << 23;
    // Starting at 5 leaves 20 of the 24 slots, numbers 4 to 23, so the 21st label opens a second
    // page at slot 0.
    QTest::newRow("spills over") << "a4-3x8" << 21 << 5 << 2 << 4 << 0;
    QTest::newRow("last slot") << "a4-4x10" << 2 << 40 << 2 << 39 << 0;
    // A start past the end is held to the last slot: 99 on a sheet of 40 places the label in slot
    // 39 and adds no empty page.
    QTest::newRow("start beyond the sheet") << "a4-4x10" << 1 << 99 << 1 << 39 << 39;
    // The roll has one slot per page, so three labels make three pages and the slot stays 0.
    QTest::newRow("roll") << "roll-58x40" << 3 << 1 << 3 << 0 << 0;
}

void LabelsTest::placement()
{
    QFETCH(QString, layout);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(int, pages);
    QFETCH(int, firstSlot);
    QFETCH(int, lastSlot);
    const SheetLayout* l = SheetLayout::byName(layout);
    // byName gives a pointer, and it is checked before anything dereferences it.
    QVERIFY(l);
    const QList<labels::Placement> p = labels::place(*l, count, start);
    // Comes before the calls to first() and last(), which must not be made on an empty list.
    QCOMPARE(p.size(), count);
    // Pages count from 0, so the last label's page plus one is the number of pages.
    QCOMPARE(p.last().page + 1, pages);
    QCOMPARE(p.first().slot, firstSlot);
    QCOMPARE(p.last().slot, lastSlot);

    // The prepared sheet cuts the same pages: no row spills by rounding.
    labels::LabelRun run;
    run.layout = *l;
    run.start = start;
    for (int i = 0; i < count; ++i)
        run.items.append({i + 1, QStringLiteral("Книга %1").arg(i + 1), {}, {}, {}});
    QCOMPARE(labels::prepareLabels(run).pageCount(), pages);
}

void LabelsTest::symbologyFollowsTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matrix");
    QTest::newRow("digits") << "000123" << false;
    QTest::newRow("latin") << "A-13/2024" << false;
    QTest::newRow("cyrillic") << "И-0012" << true;
    QTest::newRow("yo") << "Ё1" << true;
    // The accented letter is Latin but not ASCII, and one such character is enough to move the
    // whole text to the matrix code.
    QTest::newRow("latin with accent") << "Né-5" << true;
}

void LabelsTest::symbologyFollowsTheText()
{
    QFETCH(QString, text);
    QFETCH(bool, matrix);
    const labels::Barcode b = labels::Barcode::forText(text);
    QCOMPARE(b.isMatrix(), matrix);
    QVERIFY(b.modules().width() > 0);
    // Asking for the linear code directly must throw for such text, not encode a part of it.
    if (matrix)
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, labels::Barcode::code128(text));
}

void LabelsTest::printedLabelsDecodeToWhatTheyEncode_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QList<LabelItem>>("items");
    QTest::addColumn<QStringList>("expected");
    // Each item prints its book code as a symbol, and one with an inventory number prints that as
    // a second symbol. These four items carry three numbers, hence the seven strings expected
    // below. The empty title and the overlong one must not disturb the symbols.
    const QList<LabelItem> mixed = {
        {12, QStringLiteral("Физика твёрдого тела"), QStringLiteral("И-0012"), {}, {}},
        {13, QStringLiteral("Без инвентарного номера"), {}, {}, {}},
        {2147483, QStringLiteral("A very long title that cannot possibly fit on one small label"),
         QStringLiteral("A-13/2024"), {}, {}},
        {7, QString(), QStringLiteral("ИНВ-ё/7"), {}, {}},
    };
    const QStringList expected = {"CODE-128:12", "CODE-128:13", "CODE-128:2147483", "CODE-128:7",
                                  "CODE-128:A-13/2024", "QR-Code:ИНВ-ё/7", "QR-Code:И-0012"};
    QTest::newRow("a4-3x8") << "a4-3x8" << mixed << expected;
    QTest::newRow("a4-4x10, the smallest") << "a4-4x10" << mixed << expected;
    // One item is enough for the roll, where each label is a page of its own.
    QTest::newRow("roll") << "roll-58x40" << mixed.mid(0, 1) << QStringList{"CODE-128:12", "QR-Code:И-0012"};
}

void LabelsTest::printedLabelsDecodeToWhatTheyEncode()
{
    QFETCH(QString, layout);
    QFETCH(QList<LabelItem>, items);
    QFETCH(QStringList, expected);
    labels::LabelRun run;
    run.layout = *SheetLayout::byName(layout);
    run.items = items;
    // Leaves the first slot of a sheet empty, as on a partly used one. On the roll, which has one
    // slot, the start is held to that slot.
    run.start = 2;
    const reportkit::PreparedReport report = labels::prepareLabels(run);
    QTemporaryDir dir;
    QStringList found;
    for (int page = 0; page < report.pageCount(); ++page)
        found += decode(render(report, page), dir.path());
    // A symbol reported more than once counts once. Both lists are sorted before the comparison,
    // so the order in which the scanner finds symbols does not matter.
    found.removeDuplicates();
    found.sort();
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(found, sorted);
}

void LabelsTest::sheetGeometryFromThePdf_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("start");
    QTest::addColumn<QSizeF>("pageMm");
    QTest::newRow("a4-3x8 from 5") << "a4-3x8" << 5 << QSizeF(210, 297);
    QTest::newRow("a4-4x10 from 10") << "a4-4x10" << 10 << QSizeF(210, 297);
    QTest::newRow("a4-2x7 from 1") << "a4-2x7" << 1 << QSizeF(210, 297);
    QTest::newRow("roll") << "roll-58x40" << 1 << QSizeF(58, 40);
}

void LabelsTest::sheetGeometryFromThePdf()
{
    QFETCH(QString, layout);
    QFETCH(int, start);
    QFETCH(QSizeF, pageMm);
    labels::LabelRun run;
    run.layout = *SheetLayout::byName(layout);
    run.start = start;
    // A full sheet's worth of labels: from 5 on the 3x8 sheet 20 fall on the first page and 4 on
    // the second; from 10 on the 4x10 sheet it is 31 and 9.
    const int count = run.layout.perPage();  // reaches onto a second sheet unless start is 1
    // Each title is a single word that carries its item's index plus 100, so a word found in the
    // PDF leads back to its item: Т104 is item 4.
    for (int i = 0; i < count; ++i)
        run.items.append({100 + i, QStringLiteral("Т%1").arg(100 + i), {}, {}, {}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(reportkit::PdfExporter::write(labels::prepareLabels(run), pdf));

    const QString info = runProgram(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression size(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+) pts"));
    const QRegularExpressionMatch m = size.match(info);
    QVERIFY2(m.hasMatch(), qPrintable(info));
    const QRectF page = mmToPt(QRectF(QPointF(), pageMm));
    // pdfinfo prints rounded sizes, so a difference below one point is accepted.
    QVERIFY2(qAbs(m.captured(1).toDouble() - page.width()) < 1 && qAbs(m.captured(2).toDouble() - page.height()) < 1,
             qPrintable(info));
    const int pages = start == 1 ? 1 : 2;
    // The run of spaces is pdfinfo's own column alignment and has to match exactly.
    QVERIFY2(info.contains(QStringLiteral("Pages:           %1\n").arg(pages)), qPrintable(info));

    // Each title lies inside the label its slot names, near its top left.
    const QList<labels::Placement> where = labels::place(run.layout, count, start);
    for (int page = 1; page <= pages; ++page) {
        for (const Word& w : words(pdf, page)) {
            // Book codes and other text on the label are passed over; the letter is the Cyrillic Т
            // used in the titles above.
            if (!w.text.startsWith(QStringLiteral("Т")))
                continue;
            const int i = w.text.mid(1).toInt() - 100;
            QCOMPARE(where[i].page + 1, page);
            const QRectF label = mmToPt(run.layout.labelRect(where[i].slot));
            QVERIFY2(label.contains(w.rectPt), qPrintable(w.text));
            // Lying inside the label is not enough: the title must begin within 12 points, about
            // 4.2 mm, of its left and top edges. This catches a shift that still leaves the word
            // inside.
            QVERIFY2(w.rectPt.left() - label.left() < 12 && w.rectPt.top() - label.top() < 12, qPrintable(w.text));
        }
    }
}

void LabelsTest::spineLabelHasTheIndexOverTheAuthorSign()
{
    labels::LabelRun run;
    run.kind = LabelKind::Spine;
    run.layout = *SheetLayout::byName(QStringLiteral("a4-4x10"));
    run.items = {{12, QStringLiteral("Физика"), QStringLiteral("И-0012"), QStringLiteral("22.37"), QStringLiteral("Ф50")}};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("spine.pdf"));
    QVERIFY(reportkit::PdfExporter::write(labels::prepareLabels(run), pdf));
    const QList<Word> w = words(pdf, 1);
    // Exactly two words: the item also has a title, a book code and an inventory number, and none
    // of them may appear on a spine label.
    QCOMPARE(w.size(), 2);
    QCOMPARE(w[0].text, QStringLiteral("22.37"));
    QCOMPARE(w[1].text, QStringLiteral("Ф50"));
    // y grows downwards, so the index stands above the author sign when its bottom edge is not
    // below the sign's top.
    QVERIFY(w[0].rectPt.bottom() <= w[1].rectPt.top());
    // run.start keeps its default here, and the label is expected in the first slot.
    const QRectF label = mmToPt(run.layout.labelRect(0));
    QVERIFY(label.contains(w[0].rectPt) && label.contains(w[1].rectPt));
}

void LabelsTest::everyInventoryNumberHasTheSameCaption()
{
    labels::LabelRun run;
    run.layout = *SheetLayout::byName(QStringLiteral("a4-3x8"));
    // One number that suits the linear code, one that needs the matrix code, and one item with no
    // number, so the caption can be compared across all three cases.
    run.items = {{100501, QStringLiteral("Латинский"), QStringLiteral("100501"), {}, {}},
                 {100502, QStringLiteral("Кириллический"), QStringLiteral("Ф-100502"), {}, {}},
                 {100503, QStringLiteral("Без номера"), {}, {}, {}}};
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("captions.pdf"));
    QVERIFY(reportkit::PdfExporter::write(labels::prepareLabels(run), pdf));
    QStringList texts;
    for (const Word& w : words(pdf, 1))
        texts << w.text;
    // pdftotext splits a caption at its spaces, so the words are joined again in the order it gave
    // them before looking for the whole phrase.
    const QString all = texts.join(QLatin1Char(' '));
    QVERIFY2(all.contains(QStringLiteral("Инв. № 100501")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("Инв. № Ф-100502")), qPrintable(all));
    // Two captions for three labels: the item without a number gets none.
    QCOMPARE(texts.count(QStringLiteral("Инв.")), 2);
    // The book code's bars stand the same height on every label of a size,
    // with a number or without.
    const QRectF inner(0, 0, reportkit::mmToUnits(66), reportkit::mmToUnits(33));
    // barcodeRows is given the area and not the item, so the height of the bars cannot depend on
    // whether there is a number.
    const auto rows = labels::LabelDrawing::barcodeRows(inner);
    QVERIFY(rows.bars.height() > 0 && rows.inventory.height() > 0);
    // The small allowance absorbs floating-point error in the sum of the row heights.
    QVERIFY(rows.inventory.bottom() <= inner.bottom() + 1e-6);
}

void LabelsTest::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    // Runs of digits compare as numbers: 9 comes before 10, although the character 9 sorts after
    // 1.
    QTest::newRow("numbers") << "И-9" << "И-10" << true;
    QTest::newRow("leading zeros") << "И-0009" << "И-10" << true;
    // Leading zeros do not make И-010 come before И-10.
    QTest::newRow("equal value") << "И-010" << "И-10" << false;
    QTest::newRow("suffix") << "И-10" << "И-10а" << true;
    QTest::newRow("prefix first") << "А-99" << "Б-1" << true;
    // Case is ignored. By character code the small и follows the capital И, which would put и-5
    // after И-6.
    QTest::newRow("case") << "и-5" << "И-6" << true;
}

void LabelsTest::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(labels::naturalLess(a, b), less);
}

void LabelsTest::readerAndCommandOnACatalogue()
{
    const QString name = TestDatabase::create(QStringLiteral("labels"), data::schemaScripts());
    {
        // The block ends the connection before the command-line program runs and before the
        // database is dropped. The database object is declared first, so the transaction and the
        // reader are destroyed before it.
        dbkit::Database db;
        TestDatabase::connect(db, name);
        dbkit::Transaction tr(&db);
        tr.start();
        for (const char* sql : {
                 "insert into T_AUTORS_SIGN values (1, 'Ф50')",
                 "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, INDE_, CODE_AUTOR_SIGN, DATA) "
                 "values (12, 'Физика', '22.37', 1, current_timestamp)",
                 "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, DATA) values (13, 'Химия', current_timestamp)",
                 "insert into T_BETW_INV_NUMBER values (12, 'И-10')",
                 "insert into T_BETW_INV_NUMBER values (12, 'И-9')",
                 "insert into T_BETW_INV_NUMBER values (13, 'И-11')",
             })
        {
            dbkit::Query q;
            q.setDatabase(&db);
            q.setSql(QString::fromUtf8(sql));
            q.execSql();
        }
        // The rows must be committed, since the program started below has a connection of its own
        // and could not see them otherwise. Reading then needs a new transaction.
        tr.commit();
        tr.start();
        const labels::LabelReader reader(&db);
        // Results follow the order of the codes asked for. Book 12 has two inventory numbers and
        // yields two items, И-9 before И-10 although inserted the other way round; code 99 has no
        // book and yields nothing. That makes three items.
        const QList<LabelItem> books = reader.forBooks({13, 12, 99});
        QCOMPARE(books.size(), 3);
        QCOMPARE(books[0], (LabelItem{13, QStringLiteral("Химия"), QStringLiteral("И-11"), {}, {}}));
        QCOMPARE(books[1], (LabelItem{12, QStringLiteral("Физика"), QStringLiteral("И-9"), QStringLiteral("22.37"),
                                      QStringLiteral("Ф50")}));
        QCOMPARE(books[2].inventoryNumber, QStringLiteral("И-10"));
        QStringList range;
        // Both ends of the range are included and И-11 stays out. Plain text order would put И-9
        // after И-10 and leave this range empty.
        for (const LabelItem& i : reader.forInventoryRange(QStringLiteral("И-9"), QStringLiteral("И-10")))
            range << i.inventoryNumber;
        QCOMPARE(range, (QStringList{QStringLiteral("И-9"), QStringLiteral("И-10")}));
        QCOMPARE(reader.allBooks(), (QList<int>{12, 13}));
        tr.rollback();
    }

    // The command line prints the same labels in one go.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("batch.pdf"));
    // The option is passed only when there is a password, so the program is not handed an empty
    // argument.
    const QStringList login = TestDatabase::password().isEmpty()
        ? QStringList{}
        : QStringList{QStringLiteral("--password"), TestDatabase::password()};
    // Starts at a value that neither expected exit code equals, so a result that was never stored
    // cannot pass.
    int rc = -1;
    QString out = runProgram(QStringLiteral(SHELFWISE_ADMIN_BINARY),
                      QStringList{QStringLiteral("labels"), name, pdf, QStringLiteral("--codes"), QStringLiteral("12,13"),
                                  QStringLiteral("--layout"), QStringLiteral("roll-58x40")} + login,
                      &rc);
    QCOMPARE(rc, 0);
    // Book 12 has two numbers and book 13 one, which makes three labels, each on its own page of
    // the roll.
    QVERIFY2(out.contains(QLatin1String("3 labels on 3 pages")), qPrintable(out));
    // Selects by inventory number instead of book code: И-10 of book 12 and И-11 of book 13. Book
    // 13 has neither index nor author sign, yet its spine label is still counted.
    out = runProgram(QStringLiteral(SHELFWISE_ADMIN_BINARY),
              QStringList{QStringLiteral("labels"), name, pdf, QStringLiteral("--kind"), QStringLiteral("spine"),
                          QStringLiteral("--from"), QStringLiteral("И-10"), QStringLiteral("--to"), QStringLiteral("И-11")}
                  + login,
              &rc);
    QCOMPARE(rc, 0);
    QVERIFY2(out.contains(QLatin1String("2 labels on 1 pages")), qPrintable(out));
    out = runProgram(QStringLiteral(SHELFWISE_ADMIN_BINARY),
              QStringList{QStringLiteral("labels"), name, pdf, QStringLiteral("--layout"), QStringLiteral("a5")} + login,
              &rc);
    QCOMPARE(rc, 1);
    // The text is matched up to the first layout name, so adding further layouts after it does not
    // break the test.
    QVERIFY2(out.contains(QLatin1String("unknown layout; one of a4-3x8")), qPrintable(out));
    TestDatabase::drop(name);
}

QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"
