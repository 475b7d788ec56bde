// Clicking a book that quick find found, in the open catalogue card: from the
// click to the card standing on the book, painted. Real windows, offscreen.
// The book list runs in its order by title; the books measured are
//  - the first by title (on the list's first screen): the reference;
//  - the last by title, the list read only as far as its first screen: the
//    locate reads the whole list;
//  - the last by title again, with every row read: found by its key.
// Then the card's "Фильтр" box: one keystroke (the list re-opened with the
// pattern and painted) through the quick-find index, beside the designed
// statement over the same pattern, for a pattern that matches nothing, a
// piece of one title and an author's piece.
// Every catalogue named on the command line is copied into a temporary
// folder first, so the original is never written.
//
//   bench_found_book [--shot FILE.png] CATALOGUE.fdb ...
// --shot keeps a picture of the main window after the last click.
//   (make one with: shelfwise-admin create DB && shelfwise-admin generate DB --books N)

#include "catalog/Catalog.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"
#include "dbkit/Query.h"
#include "shell/Main.h"
#include "uikit/DbGrid.h"

#include "ProcessStatus.h"

#include <QScrollBar>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::residentKb;

struct Ends {
    int books = 0;
    int first = 0;
    int last = 0;
    QString lastTitle;
    QString author;
};

Ends ends(const QString& name)
{
    Ends e;
    dbkit::Session db(name);
    e.books = db.scalar(QStringLiteral("select count(*) from T_BOOKS")).toInt();
    e.first = db.scalar(QStringLiteral("select first 1 CODE_BOOK from T_BOOKS order by NAME_BOOK")).toInt();
    const QList<QVariantList> last =
        db.select(QStringLiteral("select first 1 CODE_BOOK, NAME_BOOK from T_BOOKS order by NAME_BOOK desc"));
    if (!last.isEmpty()) {
        e.last = last[0].value(0).toInt();
        e.lastTitle = last[0].value(1).toString();
    }
    e.author = db.scalar(QStringLiteral("select first 1 skip 100 AUTOR from T_AUTORS")).toString();
    return e;
}

// Quick find by code puts `code` among the found books; the found grid's
// cursor stands on it, and the click is timed until the card is painted.
double clickFound(TfCatalog* card, int code)
{
    DM_frm->quickFind(5, QString::number(code), false);
    QCoreApplication::processEvents();
    if (!DM_frm->qBooks_Find->locate(QStringLiteral("Q_CODE_BOOK"), code))
        return -1;
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    emit card->GridFind->cellClicked(0);  // what a click on the found title sends
    card->repaint();
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    if (DM_frm->tBooks->fieldValue(QStringLiteral("CODE_BOOK")).toInt() != code)
        return -1;
    return ms;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// One keystroke in the filter box: through the index where it answers
// (*designedMs: the designed statement over the same pattern).
double filterKey(TfCatalog* card, int criterion, const QString& text, double* designedMs, int* rows)
{
    QElapsedTimer t;
    t.start();
    DM_frm->filterBookList(criterion, text, false, data::kBooksByName);
    card->repaint();
    QCoreApplication::processEvents();
    const double indexed = ms(t);
    *rows = DM_frm->tBooks->fetchedRowCount();
    t.restart();
    DM_frm->replaceBookList(DM_frm->tBooks, DM_frm->FilterStatement, {{QStringLiteral("fin"), DM_frm->FilterPattern}});
    card->repaint();
    QCoreApplication::processEvents();
    *designedMs = ms(t);
    return indexed;
}

QString g_shot;

void measure(const QString& label, const QString& name)
{
    const Ends e = ends(name);
    QTemporaryDir programDir;
    const QString dir = programDir.path() + QLatin1Char('/');
    data::writeConfigLines(dir + QStringLiteral("shelfwise.ini"), {name});
    auto* dm = new TDM_frm;
    DM_frm = dm;
    dm->programDir = dir;
    dm->login = [](const QString&, const QString&) { return std::optional<QString>(QStringLiteral("masterkey")); };
    dm->DataModuleCreate();
    auto* main = new TMainForm;
    main->showMaximized();
    QCoreApplication::processEvents();
    auto* card = new TfCatalog(main->mdiArea());
    QCoreApplication::processEvents();
    const long before = residentKb();
    const double firstMs = clickFound(card, e.first);
    const int readBefore = dm->tBooks->fetchedRowCount();
    const double lastMs = clickFound(card, e.last);
    const double againFirstMs = clickFound(card, e.first);
    const double againLastMs = clickFound(card, e.last);
    // Editing a book (here: starting and dropping an edit) in between.
    dm->tBooks->edit();
    dm->tBooks->cancel();
    const double afterEditMs = clickFound(card, e.first);
    if (!g_shot.isEmpty()) {
        main->grab().save(g_shot);
        for (uikit::DbGrid* grid : card->findChildren<uikit::DbGrid*>())
            if (grid->dataset() == dm->tBooks && grid->isVisible())
                std::printf("grid over the books: %d rows, current %d, top row %d, scroll %d of %d\n",
                            grid->model()->rowCount(), grid->currentIndex().row(), grid->rowAt(0),
                            grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    }
    std::printf("%-12s %8d books | click on a found book, card moved: first by title %8.1f ms (reference, %d rows"
                " read) | last by title %8.1f ms | with every row read: first %8.1f ms, last %8.1f ms, first after an"
                " edit %8.1f ms | RSS +%ld KB\n",
                qPrintable(label), e.books, firstMs, readBefore, lastMs, againFirstMs, againLastMs, afterEditMs,
                residentKb() - before);
    std::fflush(stdout);
    const QList<std::pair<int, QString>> patterns{
        {0, QStringLiteral("ЪЪЪЪЪ")}, {0, e.lastTitle.mid(e.lastTitle.size() / 2, 6)}, {4, e.author.left(6)}};
    for (const auto& [criterion, text] : patterns) {
        double designed = 0;
        int rows = 0;
        filterKey(card, criterion, text, &designed, &rows);  // the statements prepared
        const double indexed = filterKey(card, criterion, text, &designed, &rows);
        std::printf("%-12s %8d books | filter box keystroke, criterion %d \"%s\" (%d rows shown): through the index"
                    " %8.1f ms | designed statement %8.1f ms\n",
                    qPrintable(label), e.books, criterion, qPrintable(text), rows, indexed, designed);
    }
    std::fflush(stdout);
    delete card;
    QCoreApplication::processEvents();
    delete main;
    delete dm;
    DM_frm = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    try {
        QStringList args = app.arguments().mid(1);
        if (args.size() >= 2 && args[0] == QLatin1String("--shot")) {
            g_shot = args[1];
            args = args.mid(2);
        }
        for (const QString& original : args) {
            const QString copy = work.filePath(QFileInfo(original).fileName());
            if (!QFile::copy(original, copy)) {
                std::fprintf(stderr, "bench_found_book: cannot copy %s\n", qPrintable(original));
                return 1;
            }
            measure(QFileInfo(original).fileName(), copy);
            QFile::remove(copy);
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_found_book: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
