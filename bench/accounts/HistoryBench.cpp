// What the history costs a librarian who posts a book: a book with its
// lists (two authors, a heading, a subject, a series, two inventory
// numbers) and then a change of its title and note, each book its own
// transaction, as the card commits it. Books posted with the history
// triggers writing alternate with books for which the owner switched them
// off, on one synthetic catalogue, so both figures come from the same run.
//
//   bench_history [--books N] [SIZE]
// SIZE is the catalogue's number of books (default 100000); N the books
// posted each way (default 500).

#include "admin/Catalogue.h"
#include "data/Schema.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds for posting the book `code`.
double postBook(dbkit::Session& db, int code, bool history)
{
    QElapsedTimer timer;
    timer.start();
    {
        if (!history)
            db.exec(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'HISTORY_OFF', '1') from rdb$database"));
        const QString c = QString::number(code);
        db.exec(QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, AMOUNT_PAGES, "
                               "AMOUNT_COPIES) values (%1, 'Новая книга %1', 1, 1, 320, 2)").arg(c));
        db.exec(QStringLiteral("insert into T_AUTORS_BOOK values (%1, 1, 1)").arg(c));
        db.exec(QStringLiteral("insert into T_AUTORS_BOOK values (%1, 2, 1)").arg(c));
        db.exec(QStringLiteral("insert into T_BETW_HEADING values (%1, 1)").arg(c));
        db.exec(QStringLiteral("insert into T_BETW_PREDMET values (%1, 1)").arg(c));
        db.exec(QStringLiteral("insert into T_BETW_SERIES values (%1, 1)").arg(c));
        db.exec(QStringLiteral("insert into T_BETW_INV_NUMBER values (%1, 'Б-%1-1')").arg(c));
        db.exec(QStringLiteral("insert into T_BETW_INV_NUMBER values (%1, 'Б-%1-2')").arg(c));
        db.exec(QStringLiteral("update T_BOOKS set NAME_BOOK = 'Исправленная книга %1', NOTE = 'т. 2' "
                               "where CODE_BOOK = %1").arg(c));
        db.commit();
    }
    return timer.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int books = 500;
    int size = 100000;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--books") && i + 1 < args.size())
            books = args[++i].toInt();
        else
            size = args[i].toInt();
    }
    try {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("history.fdb"));
        std::printf("generating %d books...\n", size);
        std::fflush(stdout);
        admin::createGeneratedCatalogue(name, size);
        // With forced writes every commit waits for the disk, whose jitter is
        // larger than what is measured; both settings are shown.
        for (const bool forced : {false, true}) {
            dbkit::setForcedWrites(name, forced);
            {
                dbkit::Session db(name);
                int next = (forced ? 20 : 10) * size + 1;
                for (int i = 0; i < 50; ++i)  // warm caches and prepared statements
                    postBook(db, next++, i % 2 == 0);
                // Books with and without history alternate, so drift hits both alike.
                std::vector<double> on, off;
                for (int i = 0; i < books; ++i) {
                    on.push_back(postBook(db, next++, true));
                    off.push_back(postBook(db, next++, false));
                }
                const double withHistory = median(on), without = median(off);
                std::printf("%d books, forced writes %s: posting a book with 7 list rows and a change of 2 columns: "
                            "history on %.3f ms, history off %.3f ms, the history's cost %+.3f ms a book "
                            "(medians of %d books each)\n",
                            size, forced ? "on " : "off", withHistory, without, withHistory - without, books);
                std::fflush(stdout);
            }
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_history: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
