// The book list report over the data module's tBooks, as the running
// program has it: the five detail tables of the catalogue card open and
// following the book list. For each size, times the report's preparation
// (the walk over every book and the lay-out of its lines) with the detail
// tables closed, then open; the ratio is the figure to watch. With
// --reference it also times the walk with the details following every step
// (no walk scope), which is what the report cost before.
//
//   bench_booklist_report [--reference] [SIZE ...]   (default 10000 20000)

#include "admin/Catalogue.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Dataset.h"
#include "dbkit/Error.h"
#include "dbkit/Field.h"
#include "reportkit/DatasetRecordSource.h"
#include "reports/BookListReport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The dataset without the walk hooks: details follow every step.
class UnscopedSource : public reportkit::DatasetRecordSource {
public:
    using DatasetRecordSource::DatasetRecordSource;
    void beginWalk() override {}
    void endWalk() override {}
};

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

void runSize(int books, bool reference)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    data::createCatalogue(name);
    {
        const QString connection = data::openConnection(name, {}, QStringLiteral("generate"));
        {
            QSqlDatabase db = QSqlDatabase::database(connection);
            admin::generateBooks(db, books);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(programDir);
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {name});

    TDM_frm dm;
    dm.programDir = programDir;
    dm.DataModuleCreate();
    const QList<dbkit::Dataset*> details{dm.tAutorsBook, dm.tBETW_HEADING, dm.tBETW_INV_NUMBER,
                                         dm.tBetw_Predmet, dm.tBetw_Series};
    reportkit::DatasetRecordSource source(dm.tBooks);
    int lines = 0;
    timeReport(&source, 1, &lines);  // look-up indexes, fonts, server cache

    for (dbkit::Dataset* d : details)
        d->close();
    const double closedMs = timeReport(&source, 3, &lines);
    for (dbkit::Dataset* d : details)
        d->open();
    const double openMs = timeReport(&source, 3, &lines);
    // The details caught up with the last book once the walk ended.
    const QVariant lastBook = dm.tBooks->fieldValue(QStringLiteral("CODE_BOOK"));
    int detailsOnLast = 0;
    for (dbkit::Dataset* d : details)
        detailsOnLast += d->isEmpty() || d->fieldValue(QStringLiteral("CODE_BOOK")) == lastBook;
    std::printf("%6d books (%d lines): details closed %8.1f ms, details open %8.1f ms, ratio %.2f"
                " (%d of 5 details on the last book afterwards)\n",
                books, lines, closedMs, openMs, openMs / closedMs, detailsOnLast);
    if (reference) {
        UnscopedSource unscoped(dm.tBooks);
        const double unscopedMs = timeReport(&unscoped, 1, &lines);
        std::printf("%6d books: details following every step (no walk scope) %8.1f ms, ratio %.2f\n", books,
                    unscopedMs, unscopedMs / closedMs);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    bool reference = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--reference")
            reference = true;
        else
            sizes << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty())
        sizes = {10000, 20000};
    try {
        for (int n : sizes)
            runSize(n, reference);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_booklist_report: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
