// Prints how long a 10,000-line book list takes to lay out, to write as PDF
// and as the three exports, and until the preview's first page is painted
// (laid out lazily, beside laid out in full first).
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.
#include "reportkit/Exporters.h"
#include "reportkit/MemoryRecordSource.h"
#include "reportkit/PageView.h"
#include "reportkit/PreviewWindow.h"
#include "reportkit/Report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <utility>

using namespace reportkit;

namespace {

MemoryRecordSource books(int count)
{
    // The row loop takes i % 6 here and i % 4 for the publishers, so the divisors must follow the
    // lengths of these arrays.
    static const char* const titles[] = {
        "Война и мир", "Математический анализ. Часть 1",
        "Сопротивление материалов: учебник для студентов машиностроительных специальностей вузов",
        "Теория вероятностей и математическая статистика", "Органическая химия",
        "История России с древнейших времен до конца XVII века"};
    static const char* const publishers[] = {"Наука", "Высшая школа", "Мир", "Финансы и статистика"};
    // build() looks these names up through Cell::field, and appendRow() below gives its values in
    // this same order.
    MemoryRecordSource source({"NAME_BOOK", "Publishing", "Issue", "Year", "Autor_sign", "INDE_",
                               "PADDING_INDEX"});
    // Row 7 gets title 1 with " (7)" added, publisher 3, "Учебник" as 7 % 3 is 1, the year 1967,
    // and "Я73" because 7 is odd. The number keeps titles distinct while the other values repeat.
    for (int i = 0; i < count; ++i)
        source.appendRow({QString::fromUtf8(titles[i % 6]) + QStringLiteral(" (%1)").arg(i),
                          QString::fromUtf8(publishers[i % 4]),
                          i % 3 ? QStringLiteral("Учебник") : QStringLiteral("2-е изд., перераб. и доп."),
                          QString::number(1960 + i % 60), QStringLiteral("К64"),
                          QStringLiteral("22.161"), i % 2 ? QStringLiteral("Я73") : QString()});
    return source;
}

// The report receives a bare pointer, so the source has to outlive it; main() declares the source
// first for that reason.
void build(Report& report, RecordSource* source)
{
    report.setTitle(QStringLiteral("Книги"));
    report.setPageSetup(PageSetup::a4Portrait(QMarginsF(3, 10, 3, 10)));
    const Qt::Alignment c = Qt::AlignHCenter;
    report.addColumn({QStringLiteral("Название")}, 68, Cell::field("NAME_BOOK"));
    report.addColumn({QStringLiteral("Издательство")}, 41, Cell::field("Publishing"));
    report.addColumn({QStringLiteral("Издание")}, 30, Cell::field("Issue"));
    report.addColumn({QStringLiteral("Год")}, 10, Cell::field("Year").aligned(c));
    report.addColumn({QStringLiteral("Автор. знак")}, 16, Cell::field("Autor_sign").aligned(c));
    // The numbers of these two columns are kept because the shared heading below spans from a to
    // b. Columns can be added ahead of them without touching that call.
    const int a = report.addColumn({QStringLiteral("осн.")}, 15, Cell::field("INDE_").aligned(c), 1);
    const int b = report.addColumn({QStringLiteral("доп.")}, 14,
                                   Cell::field("PADDING_INDEX").aligned(c), 1);
    report.columnHeader().addCell(a, b, 0, 0, {QStringLiteral("Класс. индекс")});
    report.setSource(source);
}

// Returns the milliseconds since the last restart and starts the next interval, so successive
// calls time successive steps. Work between two calls, printing included, counts towards the later
// one.
double ms(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    MemoryRecordSource source = books(rows);
    Report report;
    build(report, &source);
    QTemporaryDir dir;

    QElapsedTimer t;
    t.start();
    // The four exports below share this one prepared report, so their figures contain no lay-out
    // time.
    const PreparedReport prepared = report.prepare();
    std::printf("rows %d, pages %d\n", rows, prepared.pageCount());
    std::printf("lay out (prepare)      %8.1f ms\n", ms(t));
    PdfExporter::write(prepared, dir.filePath("r.pdf"));
    std::printf("PDF                    %8.1f ms  (%lld KiB)\n", ms(t),
                QFileInfo(dir.filePath("r.pdf")).size() / 1024);
    TextExporter::write(prepared, dir.filePath("r.txt"));
    std::printf("text                   %8.1f ms\n", ms(t));
    CsvExporter::write(prepared, dir.filePath("r.csv"));
    std::printf("CSV                    %8.1f ms\n", ms(t));
    HtmlExporter::write(prepared, dir.filePath("r.html"));
    std::printf("HTML                   %8.1f ms\n", ms(t));

    // What the user waits for after "print": run the report, open the
    // preview, see page one; laid out in full first (the reference), then
    // laid out only as far as page one, as Report::preview does.
    auto firstPage = [&](bool lazy) {
        // Restarted before the window is built, because start() or prepare() runs while its
        // argument is evaluated and belongs to the wait being measured.
        t.restart();
        auto window = lazy ? std::make_unique<PreviewWindow>(report.start())
                           : std::make_unique<PreviewWindow>(report.prepare());
        bool painted = false;
        // Connected before show(), so that the first paint cannot be missed.
        QObject::connect(window->pageView(), &PageView::pagePainted, [&] { painted = true; });
        window->show();
        // show() leaves the painting to the event loop. WaitForMoreEvents sleeps between events
        // instead of spinning, and the loop ends once the signal has set the flag.
        while (!painted)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        const double first = ms(t);
        window->bLastClick();
        // repaint() paints at once, where update() would only queue it, so the second figure
        // includes drawing the last page.
        window->pageView()->repaint();
        return std::pair(first, ms(t));
    };
    // Both runs come after the lay-out and exports above, so neither pays for the program's very
    // first lay-out. The full one goes first, though the lazy figures are printed first.
    const auto [fullFirst, fullLast] = firstPage(false);
    const auto [lazyFirst, lazyLast] = firstPage(true);
    std::printf("preview, first page    %8.1f ms laid out lazily, %8.1f ms laid out in full first\n",
                lazyFirst, fullFirst);
    std::printf("preview, then last     %8.1f ms lazily, %8.1f ms in full\n", lazyLast, fullLast);
    return 0;
}
