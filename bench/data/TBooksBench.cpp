// How the book list behaves on large catalogues: for each size, builds a
// catalogue of synthetic books, starts the data module on it and times the
// opening of tBooks ordered by title (start-up step 4) to its first row, and
// a scroll to the last row; prints the process's resident memory after each.
//
//   bench_tbooks [SIZE ...]   (default 10000 100000; add 1000000 by hand)

#include "admin/Catalogue.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void runSize(int books)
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

    const long before = residentKb();
    TDM_frm dm;
    dm.programDir = programDir;
    QElapsedTimer timer;
    dm.C_DB->setDatabaseName(name);
    dm.C_DB->connect();
    dm.C_TR->start();
    timer.start();
    dm.tBooks->setSql(QStringLiteral(" SELECT * FROM T_BOOKS ORDER BY name_book"));
    dm.tBooks->open();
    const QString firstTitle = dm.tBooks->field(QStringLiteral("NAME_BOOK"))->asString();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const long afterOpen = residentKb();
    timer.restart();
    dm.tBooks->last();
    const double lastMs = timer.nsecsElapsed() / 1e6;
    const long afterLast = residentKb();
    std::printf("%8d books: open to first row %8.1f ms, scroll to last %9.1f ms (%d rows); "
                "RSS +%ld KB after open, +%ld KB after last\n",
                books, openMs, lastMs, dm.tBooks->recNo(), afterOpen - before, afterLast - before);
    std::fflush(stdout);
    Q_UNUSED(firstTitle);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};
    try {
        for (int n : sizes)
            runSize(n);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_tbooks: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
