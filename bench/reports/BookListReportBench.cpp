// The book list report over the data module's tBooks, as the running
// program has it: the five detail tables of the catalogue card open and
// following the book list. For each size, times
//  - the report's preparation (the walk over every book and the lay-out of
//    its lines) with the detail tables closed, then open;
//  - the PDF: written from the prepared report, and the whole export
//    (preparation included);
//  - the preview until its first page is painted: the window over a run
//    laid out as far as page one, beside the window over a report laid out
//    in full first (how it was before), and then going to the last page;
// each figure beside its reference from the same run. With --reference it
// also times the walk with the details following every step (no walk
// scope), which is what the report cost before the walk scope.
//
// With --grid a shown grid over tBooks follows the walk, as the search
// window's does in the program. With --show the preview of the last size
// stays open at the end, to be looked at (and closed) by hand; --pdf FILE
// keeps the PDF of the last size.
//
// With --card the catalogue card is open over tBooks, as when printing from it.
// With --preview-only only the preview is timed (first), with the process's
// resident memory before it and once it has laid out every page, beside the
// memory it peaked at.
// With --db FILE a copy of that catalogue is measured instead of generated ones
// (give one SIZE, any).
//   bench_booklist_report [--reference] [--grid] [--card] [--show] [--pdf FILE] [--runs N] [--preview-only]
//                         [--db FILE] [SIZE ...]
//   (default sizes 10000 20000)

#include "admin/Catalogue.h"
#include "catalog/Catalog.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Dataset.h"
#include "dbkit/Error.h"
#include "dbkit/Field.h"
#include "reportkit/DatasetRecordSource.h"
#include "reportkit/PageView.h"
#include "reportkit/PdfExporter.h"
#include "reportkit/PreviewWindow.h"
#include "reports/BookListReport.h"
#include "uikit/DbGrid.h"

#include "ProcessStatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The dataset without the walk hooks: details follow every step.
class UnscopedSource : public reportkit::DatasetRecordSource {
public:
    using DatasetRecordSource::DatasetRecordSource;
    void beginWalk() override {}
    void endWalk() override {}
};

using bench::statusKb;

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeReport(reportkit::RecordSource* source, int runs, int* lines)
{
    reports::BookListReport list;
    list.setSource(source);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const reportkit::PreparedReport prepared = list.QuickRep.prepare();
        times.push_back(timer.nsecsElapsed() / 1e6);
        *lines = int(prepared.details.size());
    }
    return medianMs(times);
}

double elapsedMs(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double timePdf(reportkit::RecordSource* source, int runs, const QString& path, double* withLayOutMs)
{
    reports::BookListReport list;
    list.setSource(source);
    std::vector<double> write, whole;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const reportkit::PreparedReport prepared = list.QuickRep.prepare();
        const double layOut = elapsedMs(t);
        t.restart();
        reportkit::PdfExporter::write(prepared, path);
        write.push_back(elapsedMs(t));
        whole.push_back(layOut + write.back());
    }
    *withLayOutMs = medianMs(whole);
    return medianMs(write);
}

// From the request to the first page painted, as Report::preview does it
// (lazily) or over a report laid out in full first. *lastMs: then going to
// the last page and painting it.
long g_rssLaidOutKb = 0;
QString g_catalogue;  // --db: a copy of it instead of a generated one

double timePreview(reportkit::RecordSource* source, bool lazy, double* lastMs)
{
    reports::BookListReport list;
    list.setSource(source);
    QElapsedTimer t;
    t.start();
    std::unique_ptr<reportkit::PreviewWindow> window;
    if (lazy)
        window = std::make_unique<reportkit::PreviewWindow>(list.QuickRep.start());
    else
        window = std::make_unique<reportkit::PreviewWindow>(list.QuickRep.prepare());
    bool painted = false;
    QObject::connect(window->pageView(), &reportkit::PageView::pagePainted, [&] { painted = true; });
    window->show();
    while (!painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double firstMs = elapsedMs(t);
    t.restart();
    window->bLastClick();
    window->pageView()->repaint();
    *lastMs = elapsedMs(t);
    g_rssLaidOutKb = statusKb("VmRSS:");
    window->close();
    return firstMs;
}

void runSize(int books, bool reference, bool withGrid, bool withCard, bool show, const QString& pdf, int runs,
             bool previewOnly)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    if (g_catalogue.isEmpty()) {
        admin::createGeneratedCatalogue(name, books);
    } else if (!QFile::copy(g_catalogue, name)) {
        std::fprintf(stderr, "bench_booklist_report: cannot copy %s\n", qPrintable(g_catalogue));
        return;
    }
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(programDir);
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {name});

    TDM_frm dm;
    DM_frm = &dm;
    dm.programDir = programDir;
    dm.DataModuleCreate();
    std::unique_ptr<TfCatalog> card;
    if (withCard) {
        // Printing is started from the card, whose controls follow tBooks.
        card = std::make_unique<TfCatalog>();
        card->show();
        QCoreApplication::processEvents();
    }
    const QList<dbkit::Dataset*> details{dm.tAutorsBook, dm.tBETW_HEADING, dm.tBETW_INV_NUMBER,
                                         dm.tBetw_Predmet, dm.tBetw_Series};
    std::unique_ptr<uikit::DbGrid> grid;
    if (withGrid) {
        grid = std::make_unique<uikit::DbGrid>();
        grid->setDataSource(dm.tBooks_);
        grid->addColumn(QStringLiteral("NAME_BOOK"), 300);
        grid->resize(400, 600);
        grid->show();
        QCoreApplication::processEvents();
    }
    reportkit::DatasetRecordSource source(dm.tBooks);
    if (previewOnly) {
        const long before = statusKb("VmRSS:");
        double last = 0;
        const double first = timePreview(&source, true, &last);
        std::printf("%7d books: preview, first page painted %8.1f ms, every page laid out %8.1f ms | RSS %ld MB"
                    " before the preview, %ld MB with every page laid out, peak %ld MB (book rows: %lld MB in"
                    " memory, %lld MB in their file)\n",
                    dm.tBooks->recordCount(), first, last, before / 1024, g_rssLaidOutKb / 1024,
                    statusKb("VmHWM:") / 1024, dm.tBooks->rowStoreBytes(false) >> 20,
                    dm.tBooks->rowStoreBytes(true) >> 20);
        std::fflush(stdout);
        return;
    }
    int lines = 0;
    timeReport(&source, 1, &lines);  // look-up indexes, fonts, server cache

    for (dbkit::Dataset* d : details)
        d->close();
    const double closedMs = timeReport(&source, runs, &lines);
    for (dbkit::Dataset* d : details)
        d->open();
    const double openMs = timeReport(&source, runs, &lines);
    // The details caught up with the last book once the walk ended.
    const QVariant lastBook = dm.tBooks->fieldValue(QStringLiteral("CODE_BOOK"));
    int detailsOnLast = 0;
    for (dbkit::Dataset* d : details)
        detailsOnLast += d->isEmpty() || d->fieldValue(QStringLiteral("CODE_BOOK")) == lastBook;
    std::printf("%6d books (%d lines): details closed %8.1f ms, details open %8.1f ms, ratio %.2f"
                " (%d of 5 details on the last book afterwards)\n",
                books, lines, closedMs, openMs, openMs / closedMs, detailsOnLast);

    double pdfWholeMs = 0;
    const QString pdfPath = pdf.isEmpty() ? dir.filePath(QStringLiteral("list.pdf")) : pdf;
    const double pdfMs = timePdf(&source, runs, pdfPath, &pdfWholeMs);
    std::printf("%6d books: PDF %8.1f ms written from the prepared report, %8.1f ms with the lay-out"
                " (%lld KiB)\n",
                books, pdfMs, pdfWholeMs, QFileInfo(pdfPath).size() / 1024);
    std::vector<double> lazyFirst, fullFirst, lazyLast, fullLast;
    for (int i = 0; i < runs; ++i) {
        double last = 0;
        lazyFirst.push_back(timePreview(&source, true, &last));
        lazyLast.push_back(last);
        fullFirst.push_back(timePreview(&source, false, &last));
        fullLast.push_back(last);
    }
    std::printf("%6d books: preview, first page painted %8.1f ms laid out lazily, %8.1f ms laid out in"
                " full first (x%.1f)\n",
                books, medianMs(lazyFirst), medianMs(fullFirst), medianMs(fullFirst) / medianMs(lazyFirst));
    std::printf("%6d books: preview, then the last page at once %8.1f ms lazily, %8.1f ms in full\n",
                books, medianMs(lazyLast), medianMs(fullLast));
    if (reference) {
        UnscopedSource unscoped(dm.tBooks);
        const double unscopedMs = timeReport(&unscoped, 1, &lines);
        std::printf("%6d books: details following every step (no walk scope) %8.1f ms, ratio %.2f\n", books,
                    unscopedMs, unscopedMs / closedMs);
    }
    std::fflush(stdout);
    if (show) {
        reports::BookListReport list;
        list.setSource(&source);
        list.QuickRep.preview();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    bool reference = false;
    bool withGrid = false;
    bool withCard = false;
    bool show = false;
    QString pdf;
    int runs = 3;
    bool previewOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--reference")
            reference = true;
        else if (QByteArray(argv[i]) == "--grid")
            withGrid = true;
        else if (QByteArray(argv[i]) == "--card")
            withCard = true;
        else if (QByteArray(argv[i]) == "--db" && i + 1 < argc)
            g_catalogue = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--preview-only")
            previewOnly = true;
        else if (QByteArray(argv[i]) == "--show")
            show = true;
        else if (QByteArray(argv[i]) == "--pdf" && i + 1 < argc)
            pdf = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(QByteArray(argv[++i]).toInt(), 1);
        else
            sizes << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 20000};
    try {
        for (int n : sizes)
            runSize(n, reference, withGrid, withCard, show && n == sizes.last(),
                    n == sizes.last() ? pdf : QString(), runs, previewOnly);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_booklist_report: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
