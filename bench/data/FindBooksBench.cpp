// Quick find on a large catalogue. Builds two catalogues of synthetic books in
// a temporary directory, one with the quick-find index and one without, and
// prints, each beside its reference from the same run:
// - generate time and database size, with and without the index;
// - per criterion and pattern: FIND_BOOKS against the plain scan
//   FIND_BOOKS_SCAN, first 100 rows and all rows fetched as the search window
//   does, and counted inside the server; rows must be identical;
// - all rows of a title pattern against memmem over the upper-cased titles
//   held in memory;
// - posting a book with its lists, with and without the index triggers.
//
//   bench_data [--books N] [--runs R]

#include "admin/Catalogue.h"
#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The label is only printed. The criterion and pattern become the two parameters of the find
// procedures, and the pattern is held as UTF-8 bytes that must be decoded before binding.
struct Case {
    int criterion;
    const char* label;
    const char* pattern;  // upper-cased, as the workstation sends it
};

// One criterion is tried with patterns of different lengths, and with some chosen to differ in how
// many books they match, since both can change the cost of a search.
const Case cases[] = {
    {0, "title", "ЩЩЩЩ"}, {0, "title", "КНИГ"}, {0, "title", "ФИЗИ"}, {0, "title", "ОПТИ"}, {0, "title", "ТЕРМОД"},
    {0, "title", "ЩЩЩ"}, {0, "title", "ЗАД"}, {0, "title", "ЩЩ"}, {0, "title", "КА"}, {0, "title", "ЛО"},
    {0, "title", "Щ"}, {0, "title", "Ф"}, {0, "title", "К_ИГ"},
    {1, "publ", "КНИГ"}, {1, "publ", "ЩЩЩЩ"}, {2, "issue", "ПЕРЕР"}, {3, "year", "199"},
    {4, "author", "ЩЩЩЩ"}, {4, "author", "ИВАН"}, {4, "author", "ПЕТР"}, {4, "author", "ОВ"},
    {5, "code", "1234"}, {5, "code", "77"}, {6, "inv", "0001234"}, {6, "inv", "/3"}, {7, "heading", "ОПТИК"},
    {8, "series", "ВЫПУСК 5"}, {9, "sign", "Щ1"}, {10, "inde", "45.1"}, {11, "padding", "Я73"},
    {12, "note", "ГРИФ"}, {13, "summary", "ГЛАВ"}, {13, "summary", "ЩЩЩЩ"},
};

double median(std::vector<double> v)
{
    // Sorts its own copy, so the caller's vector keeps its order. With an even count the upper of
    // the two middle values is taken: for 4 values, index 2, the third smallest. The vector must
    // not be empty.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int intOption(const QStringList& args, const QString& name, int fallback)
{
    // The name must match a whole argument, with its value in the next one. "--runs=3", or
    // "--runs" as the last argument, gives the fallback, while a value that is not a number gives
    // 0.
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

// Times are medians in milliseconds. The rows are those of the first run, sorted, so two
// procedures can be compared whatever order they return rows in.
struct Timing {
    double first100 = 0;
    double all = 0;
    double counted = 0;
    QStringList rows;
};

// Medians over `runs` of: the first 100 rows, every row, and count(*) in the server.
Timing time(dbkit::Session& db, const QString& procedure, const Case& c, int runs)
{
    // The procedure name is put into the text because SQL takes no parameter in that place; the
    // criterion and pattern are bound.
    const QString fetch = QStringLiteral("select Q_CODE_BOOK, Q_NAME_BOOK from %1(?, ?)").arg(procedure);
    const QString count = QStringLiteral("select count(*) from %1(?, ?)").arg(procedure);
    const QVariantList values{c.criterion, QString::fromUtf8(c.pattern)};
    std::vector<double> first, all, counted;
    Timing t;
    QElapsedTimer timer;
    for (int r = 0; r < runs; ++r) {
        timer.start();
        QStringList rows;
        qint64 n = 0;
        // Stays negative when the search ends before its 100th row.
        double firstMs = -1;
        db.forEachRow(fetch, values, [&](const QVariantList& row) {
            // Rows are kept in the first run only, so later runs time the fetch without building
            // strings. With a single run that cost is part of the result.
            if (r == 0)
                rows << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
            if (++n == 100)
                firstMs = timer.nsecsElapsed() / 1e6;
        });
        const double allMs = timer.nsecsElapsed() / 1e6;
        // A search with fewer than 100 rows has its full time as the first figure too: with 37
        // rows, both columns show the same value.
        first.push_back(firstMs < 0 ? allMs : firstMs);
        all.push_back(allMs);
        if (r == 0) {
            // Duplicates survive the sort, so a book returned twice by one procedure and once by
            // the other makes the lists differ.
            rows.sort();
            t.rows = rows;
        }
        // Restarted here so that sorting the rows is not charged to the count, whose result is
        // dropped because only its time matters.
        timer.restart();
        db.scalar(count, values);
        counted.push_back(timer.nsecsElapsed() / 1e6);
    }
    t.first100 = median(first);
    t.all = median(all);
    t.counted = median(counted);
    return t;
}

qint64 fileSize(const QString& name)
{
    return QFileInfo(name).size();
}

double generate(const QString& name, const dbkit::CreateOptions& options, int books, bool index)
{
    // The empty catalogue is created and the session opened before the timer starts, so the figure
    // covers generating the books alone. It is in seconds, unlike the other timings.
    data::createCatalogue(name, options);
    dbkit::Session session(name, options);
    QElapsedTimer timer;
    timer.start();
    admin::generateBooks(session.database(), books, index);
    return timer.nsecsElapsed() / 1e9;
}

// Posting `count` new books, each with two authors, two inventory numbers, a
// heading and a series; milliseconds per book. Rolled back after.
double postBooks(dbkit::Session& db, int count, bool triggers)
{
    if (!triggers)
        data::suspendFindIndexTriggers(db.database());
    // The two calls use separate ranges of codes. With a highest code of 100000 and a count of
    // 200, the run with triggers posts 101000 to 101199 and the run without posts 101200 to
    // 101399.
    int code = db.scalar(QStringLiteral("select max(CODE_BOOK) from T_BOOKS")).toInt() + 1000 + (triggers ? 0 : count);
    // An aggregate without GROUP BY returns exactly one row, so each execution inserts one book,
    // with the lowest existing publisher, year and issue codes.
    const QString book = QStringLiteral(
        "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, CODE_ISSUE, INDE_, PADDING_INDEX, NOTE, SUMMARY, DATA) "
        "select ?, ?, min(CODE_PUBLISHING), (select min(CODE_YEAR) from T_YEAR), (select min(CODE_ISSUE) from T_ISSUE), "
        "'22.3', '22.3я73', 'Гриф УМО', 'Рассмотрены основные вопросы курса: 12 глав, задачи и упражнения.', CURRENT_TIMESTAMP "
        "from T_PUBLISHING_HOUSE");
    const QString author = QStringLiteral("insert into T_AUTORS_BOOK (CODE_BOOK, CODE_AUTOR) values (?, ?)");
    const QString inv = QStringLiteral("insert into T_BETW_INV_NUMBER (CODE_BOOK, INV_NUMBER) values (?, ?)");
    const QString heading = QStringLiteral("insert into T_BETW_HEADING (CODE_BOOK, CODE_HEADING) select ?, min(CODE_HEADING) from T_HEADING");
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i, ++code) {
        db.exec(book, {code, QStringLiteral("Избранные главы вычислительной гидродинамики: учебное пособие, выпуск %1").arg(i)});
        // Authors are linked by the fixed codes 1 and 2. The inventory number contains the book's
        // code, as in "Б-101000/1", so it differs for every posted copy.
        for (int a = 1; a <= 2; ++a) {
            db.exec(author, {code, a});
            db.exec(inv, {code, QStringLiteral("Б-%1/%2").arg(code).arg(a)});
        }
        db.exec(heading, {code});
    }
    // Read before the rollback, so undoing the work is not counted. Nothing is committed, so the
    // figure holds no commit cost either.
    const double ms = timer.nsecsElapsed() / 1e6 / count;
    db.rollback();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int books = intOption(app.arguments(), QStringLiteral("--books"), 100000);
    // At least one run is forced because the medians need a value: "--runs 0" or a value that is
    // not a number becomes 1.
    const int runs = std::max(1, intOption(app.arguments(), QStringLiteral("--runs"), 5));

    QTemporaryDir dir;
    dbkit::CreateOptions options;
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    const QString plain = dir.filePath(QStringLiteral("plain.fdb"));
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    try {
        // The catalogue without the index serves only for generation time and file size; every
        // search and posting below runs on the indexed one.
        const double plainSeconds = generate(plain, options, books, false);
        const double seconds = generate(name, options, books, true);
        std::printf("generate --books %d: %.2f s with the index, %.2f s without\n", books, seconds, plainSeconds);
        // The sessions that filled the files ended when generate returned, so the sizes are read
        // with no session of this program open on them.
        std::printf("database size: %.1f MB with the index, %.1f MB without (%.2fx)\n", fileSize(name) / 1048576.0,
                    fileSize(plain) / 1048576.0, double(fileSize(name)) / double(fileSize(plain)));

        {
            dbkit::Session db(name, options);
            std::printf("\n%-8s %-8s %7s | %9s %9s %9s | %9s %9s %9s | %7s %s\n", "by", "pattern", "rows", "first100",
                        "all", "in-server", "scan 100", "scan all", "scan srv", "speedup", "same rows");
            std::printf("%s\n", QByteArray(112, '-').constData());
            for (const Case& c : cases) {
                // Both procedures run in the same session with the same bound values, the index
                // first, so a row of the table compares like with like.
                const Timing index = time(db, QStringLiteral("FIND_BOOKS"), c, runs);
                const Timing scan = time(db, QStringLiteral("FIND_BOOKS_SCAN"), c, runs);
                // Padded as text: printf would count the bytes of Cyrillic letters.
                const QString pattern = QString::fromUtf8(c.pattern).leftJustified(8);
                // The speedup is taken from the counts inside the server, leaving out the cost of
                // fetching rows: 50 ms against 2 ms prints 25.0x. The floor of 0.001 ms prevents a
                // division by zero.
                std::printf("%-8s %s %7lld | %9.2f %9.2f %9.2f | %9.2f %9.2f %9.2f | %6.1fx %s\n", c.label,
                            pattern.toLocal8Bit().constData(), qint64(index.rows.size()), index.first100, index.all,
                            index.counted, scan.first100, scan.all, scan.counted, scan.counted / std::max(index.counted, 0.001),
                            index.rows == scan.rows ? "yes" : "NO");
            }

            // The in-memory reference: every upper-cased title searched with memmem.
            std::vector<QByteArray> titles;
            // Loaded once, outside the timings. UPPER puts the titles in the same case as the
            // patterns, which memmem needs because it compares bytes exactly.
            db.forEachRow(QStringLiteral("select UPPER(NAME_BOOK) from T_BOOKS"), {},
                          [&titles](const QVariantList& row) { titles.push_back(row.value(0).toString().toUtf8()); });
            std::printf("\nall rows of a title pattern: FIND_BOOKS against memmem over %zu titles in memory\n", titles.size());
            for (const char* pattern : {"ФИЗИ", "ОПТИ", "ТЕРМОД", "ЩЩЩЩ"}) {
                std::vector<double> mem;
                int found = 0;
                for (int r = 0; r < runs; ++r) {
                    QElapsedTimer timer;
                    timer.start();
                    // Reset in each run, so the printed number is the matches of one pass and not
                    // their sum over the runs.
                    found = 0;
                    // The length is in bytes, not letters: "ФИЗИ" is 4 letters but 8 bytes in
                    // UTF-8, as are the titles.
                    const std::size_t n = std::strlen(pattern);
                    // Each title adds 0 or 1 however often the pattern occurs in it, which makes
                    // the total comparable with the rows of FIND_BOOKS.
                    for (const QByteArray& t : titles)
                        found += memmem(t.constData(), std::size_t(t.size()), pattern, n) != nullptr;
                    mem.push_back(timer.nsecsElapsed() / 1e6);
                }
                const Timing index = time(db, QStringLiteral("FIND_BOOKS"), Case{0, "title", pattern}, runs);
                std::printf("  %s: FIND_BOOKS %8.2f ms (%lld rows), memmem %8.2f ms (%d rows): %.2fx of memmem\n",
                            QString::fromUtf8(pattern).leftJustified(7).toLocal8Bit().constData(), index.all,
                            qint64(index.rows.size()), median(mem), found, index.all / std::max(median(mem), 0.001));
            }

            const int posts = 200;
            // The run with triggers must come first, since the other call suspends them on this
            // same session. Each call rolls its books back, so both start from the same stored
            // books.
            const double indexed = postBooks(db, posts, true);
            const double bare = postBooks(db, posts, false);
            std::printf("\nposting a book with 2 authors, 2 inventory numbers and a heading: %.2f ms with the index triggers, "
                        "%.2f ms without (+%.2f ms)\n", indexed, bare, indexed - bare);
        }
    } catch (const dbkit::Error& e) {
        // A database error anywhere above ends the whole benchmark with exit code 1; results
        // already printed stay valid.
        std::fprintf(stderr, "bench_data: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
