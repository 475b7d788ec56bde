// How long a librarian waits: from the password to the painted main window
// (the data module started, the frame shown), from "Каталожная карточка" to
// the painted catalogue card, and then to the painted search window. Real windows, offscreen. The demo catalogue is
// always measured first as the reference; every catalogue named on the
// command line is copied into a temporary folder first, so the original is
// never written.
//
//   bench_card [--runs N] [CATALOGUE.fdb ...]
//
// Each run starts a fresh data module (a card opened a second time finds the
// lists already read, which is not what a librarian sees in the morning).

#include "admin/Catalogue.h"
#include "catalog/Catalog.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"
#include "search/Search.h"
#include "shell/Main.h"

#include "ProcessStatus.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using bench::residentKb;

// Waits until `w` has been painted once.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* w) { w->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    void wait()
    {
        QElapsedTimer t;
        t.start();
        while (!painted && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // What the first paint queued (the frame's own layout) belongs to it.
        QCoreApplication::processEvents();
    }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

struct Figures {
    QList<double> dataModule, mainWindow, card, search;
    long rssMain = 0, rssCard = 0;
    int books = 0, authors = 0;
};

void runOnce(const QString& name, const QString& programDir, Figures& out)
{
    const long before = residentKb();
    QElapsedTimer timer;
    timer.start();
    auto* dm = new TDM_frm;
    DM_frm = dm;
    dm->programDir = programDir;
    dm->login = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("masterkey")); };
    dm->DataModuleCreate();
    const double dataModule = timer.nsecsElapsed() / 1e6;
    auto* main = new TMainForm;
    PaintWatch mainPaint(main);
    main->showMaximized();
    mainPaint.wait();
    const double mainWindow = timer.nsecsElapsed() / 1e6;
    const long afterMain = residentKb();

    timer.restart();
    auto* card = new TfCatalog(main->mdiArea());
    PaintWatch cardPaint(card);
    cardPaint.wait();
    const double cardMs = timer.nsecsElapsed() / 1e6;
    const long afterCard = residentKb();

    // The search window: its six list boxes over the same lists.
    timer.restart();
    auto* search = new TfSearch(main->mdiArea());
    PaintWatch searchPaint(search);
    searchPaint.wait();
    const double searchMs = timer.nsecsElapsed() / 1e6;
    delete search;
    QCoreApplication::processEvents();

    out.dataModule << dataModule;
    out.search << searchMs;
    out.mainWindow << mainWindow;
    out.card << cardMs;
    // The first run's growth: later runs reuse what the allocator kept.
    if (out.card.size() == 1) {
        out.rssMain = afterMain - before;
        out.rssCard = afterCard - afterMain;
    }
    delete card;
    QCoreApplication::processEvents();
    delete main;
    delete dm;
    DM_frm = nullptr;
    Q_UNUSED(name);
}

void measure(const QString& label, const QString& name, int runs)
{
    QTemporaryDir programDir;
    const QString dir = programDir.path() + QLatin1Char('/');
    data::writeConfigLines(dir + QStringLiteral("shelfwise.ini"), {name});
    Figures f;
    {
        dbkit::Session db(name);
        const QList<QVariantList> rows = db.select(
            QStringLiteral("select (select count(*) from T_BOOKS), (select count(*) from T_AUTORS) from RDB$DATABASE"));
        if (!rows.isEmpty()) {
            f.books = rows[0].value(0).toInt();
            f.authors = rows[0].value(1).toInt();
        }
    }
    for (int i = 0; i < runs; ++i)
        runOnce(name, dir, f);
    std::printf("%-12s %8d books %7d authors | main window after login %8.1f ms (data module %8.1f) | "
                "card open %8.1f ms | search window open %8.1f ms | RSS +%ld KB main, +%ld KB card\n",
                qPrintable(label), f.books, f.authors, median(f.mainWindow), median(f.dataModule), median(f.card),
                median(f.search), f.rssMain, f.rssCard);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QStringList catalogues;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = args[++i].toInt();
        else
            catalogues << args[i];
    }
    QTemporaryDir work;
    try {
        const QString demo = work.filePath(QStringLiteral("demo.fdb"));
        data::createCatalogue(demo);
        {
            dbkit::Session db(demo);
            admin::loadDemo(db.database());
        }
        measure(QStringLiteral("demo"), demo, runs);
        for (const QString& original : catalogues) {
            const QString copy = work.filePath(QFileInfo(original).fileName());
            if (!QFile::copy(original, copy)) {
                std::fprintf(stderr, "bench_card: cannot copy %s\n", qPrintable(original));
                return 1;
            }
            measure(QFileInfo(original).fileName(), copy, runs);
            QFile::remove(copy);
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_card: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
