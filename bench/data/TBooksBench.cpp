// How the book list behaves on large catalogues. For each catalogue the
// data module is started on it (as the program starts), the catalogue card
// is opened, and the book list (tBooks, its start-up statement) is timed:
// opening to its first row, last() from the first row, then a scroll from
// first to last through the card's grid; resident memory (VmRSS, VmHWM from
// /proc/self/status) is printed after each step. Every measurement runs in
// a process of its own, so memory figures do not mix.
//
// Beside each catalogue, the reference from the same run: the same rows
// held as the dataset held them before (a QList<QVariant> per row).
//
//   bench_tbooks [--books N ...] [--db FILE ...]
//     --books N  generates a catalogue of N books (10^5: ~12 s, 10^6: ~2 min)
//     --db FILE  uses a copy of a generated catalogue (the file is not written)
//   default: --books 10000 --books 100000

#include "admin/Catalogue.h"
#include "catalog/Catalog.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "uikit/DbGrid.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Memory {
    long rssKb = -1;
    long hwmKb = -1;
};

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            m.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
        else if (line.startsWith("VmHWM:"))
            m.hwmKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return m;
}

QString memoryText(const Memory& m)
{
    return QStringLiteral("RSS %1 MB, peak %2 MB")
        .arg(m.rssKb / 1024.0, 0, 'f', 1)
        .arg(m.hwmKb / 1024.0, 0, 'f', 1);
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The child: the program's start-up, the card, and the book list.
int measure(const QString& database, const QString& mode)
{
    QTemporaryDir dir;
    const QString programDir = dir.filePath(QStringLiteral("program/"));
    QDir().mkpath(programDir + QStringLiteral("Basa"));
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {database});
    uikit::ScriptedDialogs dialogs;

    QElapsedTimer timer;
    timer.start();
    TDM_frm dm;
    DM_frm = &dm;
    dm.programDir = programDir;
    dm.login = [](const QString&, const QString&) -> std::optional<QString> { return QStringLiteral("masterkey"); };
    dm.DataModuleCreate();
    const double startMs = timer.nsecsElapsed() / 1e6;
    dbkit::Query* books = dm.tBooks;

    if (mode == QLatin1String("reference")) {
        // The rows as the dataset kept them before: every row a QList<QVariant>.
        struct Row {
            QList<QVariant> values;
        };
        std::vector<std::unique_ptr<Row>> rows;
        dbkit::Query q;
        q.setDatabase(dm.C_DB);
        q.setSql(data::kBooksAtStart);
        q.open();
        const Memory before = memory();
        timer.restart();
        const QList<dbkit::Field*> fields = q.fields();
        for (; !q.eof(); q.next()) {
            auto row = std::make_unique<Row>();
            for (const dbkit::Field* f : fields)
                if (f->bound())
                    row->values << f->value();
            rows.push_back(std::move(row));
        }
        const double readMs = timer.nsecsElapsed() / 1e6;
        say(QStringLiteral("  reference: %1 rows as QList<QVariant> each: read in %2 ms; %3 (+%4 MB)")
                .arg(rows.size())
                .arg(readMs, 0, 'f', 0)
                .arg(memoryText(memory()))
                .arg((memory().rssKb - before.rssKb) / 1024.0, 0, 'f', 1));
        return 0;
    }

    timer.restart();
    auto* card = new TfCatalog;
    card->resize(1200, 800);
    card->show();
    QApplication::processEvents();
    const double cardMs = timer.nsecsElapsed() / 1e6;
    const Memory atCard = memory();
    say(QStringLiteral("  start-up %1 ms, card opened in %2 ms; %3")
            .arg(startMs, 0, 'f', 0).arg(cardMs, 0, 'f', 0).arg(memoryText(atCard)));

    if (mode == QLatin1String("last")) {
        timer.restart();
        books->last();
        const double lastMs = timer.nsecsElapsed() / 1e6;
        const bool fromEnd = books->hasGap();
        const int rowsRead = books->fetchedRowCount();
        const bool atEof = books->eof();
        QApplication::processEvents();
        const Memory atLast = memory();
        const QString lastTitle = books->field(QStringLiteral("NAME_BOOK"))->asString().left(30);
        timer.restart();
        for (int i = 0; i < 1000; ++i)
            books->prior();
        const double priorMs = timer.nsecsElapsed() / 1e6;
        say(QStringLiteral("  last() from the first row: %1 ms (%2, %3 rows held, eof %4, \"%5\"); %6")
                .arg(lastMs, 0, 'f', 1)
                .arg(fromEnd ? QStringLiteral("end read backward") : QStringLiteral("every row read"))
                .arg(rowsRead).arg(atEof ? "yes" : "no").arg(lastTitle).arg(memoryText(atLast)));
        say(QStringLiteral("  then 1000 x prior(): %1 ms; recNo() %2").arg(priorMs, 0, 'f', 1).arg(books->recNo()));
        timer.restart();
        books->first();
        const double firstMs = timer.nsecsElapsed() / 1e6;
        say(QStringLiteral("  first() after it: %1 ms (%2)")
                .arg(firstMs, 0, 'f', 1).arg(books->field(QStringLiteral("NAME_BOOK"))->asString().left(30)));
        delete card;
        DM_frm = nullptr;
        return 0;
    }

    // The grid scrolled from its top to its bottom: every row reaches the
    // card's grid (the view fetches a batch at a time as its bar reaches the
    // end; that is done here in one go, as the rows are the same) and the
    // view shows the last page.
    books->first();
    QApplication::processEvents();
    QTableView* view = card->grAllCat;
    timer.restart();
    int pages = 0;
    books->fetchAll();
    QApplication::processEvents();
    if (view) {
        QScrollBar* bar = view->verticalScrollBar();
        for (int step = 0; step < 20; ++step) {
            bar->setValue(bar->maximum() * step / 19);
            QApplication::processEvents();
            ++pages;
        }
    }
    const double scrollMs = timer.nsecsElapsed() / 1e6;
    const Memory atEnd = memory();
    say(QStringLiteral("  grid scrolled first to last: %1 ms (%2 steps, %3 rows); %4")
            .arg(scrollMs, 0, 'f', 0).arg(pages).arg(books->fetchedRowCount()).arg(memoryText(atEnd)));
    say(QStringLiteral("  rows in memory %1 MB, in the temporary file %2 MB")
            .arg(books->rowStoreBytes(false) / 1048576.0, 0, 'f', 1)
            .arg(books->rowStoreBytes(true) / 1048576.0, 0, 'f', 1));
    delete card;
    DM_frm = nullptr;
    return 0;
}

QString generated(QTemporaryDir& dir, int books)
{
    const QString name = dir.filePath(QStringLiteral("bench-%1.fdb").arg(books));
    admin::createGeneratedCatalogue(name, books);
    return name;
}

void child(const QString& program, const QString& database, const QString& mode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, {QStringLiteral("--child-") + mode, database});
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        say(QStringLiteral("  (measurement failed: exit code %1)").arg(p.exitCode()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0].startsWith(QLatin1String("--child-")))
            return measure(args[1], args[0].mid(8));
        QTemporaryDir dir;
        QList<QPair<QString, QString>> runs;  // label, database
        for (int i = 0; i + 1 < args.size(); i += 2) {
            if (args[i] == QLatin1String("--books")) {
                runs << qMakePair(QStringLiteral("%1 generated books").arg(args[i + 1]), QStringLiteral("gen:") + args[i + 1]);
            } else if (args[i] == QLatin1String("--db")) {
                runs << qMakePair(args[i + 1], args[i + 1]);
            }
        }
        if (runs.isEmpty())
            runs = {qMakePair(QStringLiteral("10000 generated books"), QStringLiteral("gen:10000")),
                    qMakePair(QStringLiteral("100000 generated books"), QStringLiteral("gen:100000"))};
        for (const auto& run : runs) {
            QString database;
            if (run.second.startsWith(QLatin1String("gen:"))) {
                database = generated(dir, run.second.mid(4).toInt());
            } else {
                // Work on a copy: the catalogue given stays as it is.
                database = dir.filePath(QStringLiteral("copy-%1.fdb").arg(runs.indexOf(run)));
                if (!QFile::copy(run.second, database))
                    throw dbkit::Error(QStringLiteral("cannot copy ") + run.second);
                QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
            }
            say(run.first + QLatin1Char(':'));
            for (const char* mode : {"scroll", "last", "reference"})
                child(app.applicationFilePath(), database, QString::fromLatin1(mode));
            QFile::remove(database);
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_tbooks: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
