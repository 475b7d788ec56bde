// How long quick find takes on a large catalogue: builds a catalogue of
// synthetic books in a temporary directory, then times FIND_BOOKS by title
// and by author, fetching every row as the search window does.
//
//   bench_data [--books N] [--runs R]

#include "admin/Catalogue.h"
#include "data/Schema.h"
#include "dbkit/Error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Case {
    int criterion;
    const char* label;
    const char* pattern;  // upper-cased, as the workstation sends it
};

const Case cases[] = {
    {0, "title", "КНИГ"},
    {0, "title", "ИВАН"},
    {0, "title", "ЩЩЩЩ"},
    {4, "author", "КНИГ"},
    {4, "author", "ИВАН"},
    {4, "author", "ЩЩЩЩ"},
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int intOption(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int books = intOption(app.arguments(), QStringLiteral("--books"), 100000);
    const int runs = std::max(1, intOption(app.arguments(), QStringLiteral("--runs"), 11));

    QTemporaryDir dir;
    dbkit::CreateOptions options;
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    try {
        data::createCatalogue(name, options);
        const QString connection = data::openConnection(name, options, QStringLiteral("bench"));
        {
            QSqlDatabase db = QSqlDatabase::database(connection);
            QElapsedTimer timer;
            timer.start();
            admin::generateBooks(db, books);
            std::printf("generateBooks(%d): %.2f s\n", books, timer.nsecsElapsed() / 1e9);

            QSqlQuery query(db);
            query.setForwardOnly(true);
            if (!query.prepare(QStringLiteral("select * from FIND_BOOKS(:crit, :fin)")))
                throw dbkit::Error(query.lastError().databaseText());
            std::printf("%-8s %-8s %8s %12s   (median of %d runs)\n", "by", "pattern", "rows", "ms/call", runs);
            for (const Case& c : cases) {
                std::vector<double> times;
                int rows = 0;
                for (int r = 0; r < runs; ++r) {
                    query.bindValue(QStringLiteral(":crit"), c.criterion);
                    query.bindValue(QStringLiteral(":fin"), QString::fromUtf8(c.pattern));
                    timer.restart();
                    if (!query.exec())
                        throw dbkit::Error(query.lastError().databaseText());
                    rows = 0;
                    while (query.next())
                        ++rows;
                    times.push_back(timer.nsecsElapsed() / 1e6);
                    query.finish();
                }
                // Padded as text: printf would count the bytes of Cyrillic letters.
                const QString pattern = QString::fromUtf8(c.pattern).leftJustified(8);
                std::printf("%-8s %s %8d %12.1f\n", c.label, pattern.toLocal8Bit().constData(), rows, median(times));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_data: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
