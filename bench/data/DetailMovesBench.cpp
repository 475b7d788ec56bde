// Moving through the book list as the catalogue card does: the data module's
// five detail tables (authors, headings, inventory numbers, subjects,
// series) follow every move of tBooks. Times 1,000 moves with the details
// open against the same moves with them closed, from the same run.
//
//   bench_detail_moves [--db FILE] [--moves N] [SIZE ...]
// --db uses an existing catalogue (opened read-only in effect: nothing is
// posted); otherwise a synthetic catalogue of each SIZE is generated
// (default 100000).

#include "admin/Catalogue.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double movesMs(TDM_frm& dm, int moves)
{
    dm.tBooks->first();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves && !dm.tBooks->eof(); ++i)
        dm.tBooks->next();
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void measure(const QString& database, const QString& label, int moves)
{
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(programDir);
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {database});
    TDM_frm dm;
    dm.programDir = programDir;
    dm.DataModuleCreate();
    const QList<dbkit::Dataset*> details{dm.tAutorsBook, dm.tBETW_HEADING, dm.tBETW_INV_NUMBER,
                                         dm.tBetw_Predmet, dm.tBetw_Series};
    movesMs(dm, moves);  // server cache, statements prepared
    std::vector<double> open, closed;
    for (int run = 0; run < 3; ++run) {
        for (dbkit::Dataset* d : details)
            d->open();
        open.push_back(movesMs(dm, moves));
        for (dbkit::Dataset* d : details)
            d->close();
        closed.push_back(movesMs(dm, moves));
    }
    const double o = median(open), c = median(closed);
    std::printf("%s: %d moves, five details following %8.1f ms (%.1f us a move); details closed %8.1f ms;"
                " the details' share %8.1f ms\n",
                qPrintable(label), moves, o, o * 1000 / moves, c, o - c);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int moves = 1000;
    QString existing;
    QList<int> sizes;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            existing = args[++i];
        else if (args[i] == QLatin1String("--moves") && i + 1 < args.size())
            moves = args[++i].toInt();
        else
            sizes << args[i].toInt();
    }
    try {
        if (!existing.isEmpty()) {
            measure(QFileInfo(existing).absoluteFilePath(), existing, moves);
            return 0;
        }
        if (sizes.isEmpty())
            sizes = {100000};
        for (int books : sizes) {
            QTemporaryDir dir;
            const QString name = dir.filePath(QStringLiteral("bench.fdb"));
            admin::createGeneratedCatalogue(name, books);
            measure(name, QStringLiteral("%1 books").arg(books), moves);
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_detail_moves: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
