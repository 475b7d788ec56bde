// Quick find on a given catalogue (a copy: nothing is written) beside its
// references from the same run:
// - per criterion and pattern: FIND_BOOKS (first 100 rows, all rows), its
//   plain scan FIND_BOOKS_SCAN, FIND_CODES (the codes alone), and an SQLite
//   FTS5 trigram index over the same values, held in memory, answering the
//   same rows (reference entries joined with their books);
// - the search window's filter with a frequent author and a frequent
//   publisher, joined through FIND_CODES and through FIND_BOOKS.
//
// - with --rebuild: the quick-find rebuild writing its lists in parts (the
//   tool's way) beside holding every list until the end, each in a
//   transaction rolled back after, with the peak resident memory of each.
//
//   bench_find_reference --db CATALOGUE [--runs R] [--rebuild]

#include "data/DM.h"
#include "data/FindIndex.h"
#include "data/Schema.h"
#include "data/SearchFilter.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct Case {
    int criterion;
    const char* label;
    const char* pattern;
};

const Case cases[] = {
    {0, "title", "КНИГ"}, {0, "title", "ФИЗИ"}, {0, "title", "ТЕРМОД"}, {0, "title", "ЗАД"}, {0, "title", "КА"},
    {0, "title", "Ф"}, {0, "title", "ЩЩЩЩ"}, {0, "title", "ЕНИЕ И"}, {1, "publ", "КНИГ"}, {1, "publ", "О"},
    {2, "issue", "ПЕРЕР"}, {3, "year", "199"}, {4, "author", "З"}, {4, "author", "ОР"}, {4, "author", "ЛОВ"},
    {4, "author", "ИВАН"}, {4, "author", "ОВ"}, {5, "code", "0"}, {5, "code", "1"}, {5, "code", "77"},
    {5, "code", "1234"}, {6, "inv", "0"}, {6, "inv", "000003"}, {6, "inv", "0001234"}, {6, "inv", "/3"},
    {6, "inv", "12345"}, {7, "heading", "ОПТИК"}, {8, "series", "ВЫПУСК 5"}, {9, "sign", "Щ1"},
    {10, "inde", "45.1"}, {11, "padding", "Я73"}, {12, "note", "ГРИФ"}, {13, "summary", "ГЛАВ"},
};

// The values each criterion compares, as FIND_BOOKS_SCAN reads them: (code,
// value) of the books, or of the entries with the links to their books.
struct Values {
    const char* values;
    const char* links;  // entry, book; nullptr: the values are the books'
};
const Values sources[14] = {
    {"select CODE_BOOK, UPPER(NAME_BOOK) from T_BOOKS", nullptr},
    {"select CODE_PUBLISHING, UPPER(PUBLISHING_HOUSE) from T_PUBLISHING_HOUSE", "select CODE_PUBLISHING, CODE_BOOK from T_BOOKS"},
    {"select CODE_ISSUE, UPPER(ISSUE) from T_ISSUE", "select CODE_ISSUE, CODE_BOOK from T_BOOKS"},
    {"select CODE_YEAR, CAST(\"YEAR\" AS VARCHAR(11)) from T_YEAR", "select CODE_YEAR, CODE_BOOK from T_BOOKS"},
    {"select CODE_AUTOR, UPPER(AUTOR) from T_AUTORS", "select CODE_AUTOR, CODE_BOOK from T_AUTORS_BOOK"},
    {"select CODE_BOOK, CAST(CODE_BOOK AS VARCHAR(11)) from T_BOOKS", nullptr},
    {"select CODE_BOOK, UPPER(INV_NUMBER) from T_BETW_INV_NUMBER", nullptr},
    {"select CODE_HEADING, UPPER(HEADING) from T_HEADING", "select CODE_HEADING, CODE_BOOK from T_BETW_HEADING"},
    {"select CODE_SERIES, UPPER(SERIES) from T_SERIES", "select CODE_SERIES, CODE_BOOK from T_BETW_SERIES"},
    {"select CODE_AUTORS_SIGN, UPPER(AUTORS_SIGN) from T_AUTORS_SIGN", "select CODE_AUTOR_SIGN, CODE_BOOK from T_BOOKS"},
    {"select CODE_BOOK, UPPER(INDE_) from T_BOOKS", nullptr},
    {"select CODE_BOOK, UPPER(PADDING_INDEX) from T_BOOKS", nullptr},
    {"select CODE_BOOK, UPPER(NOTE) from T_BOOKS", nullptr},
    {"select CODE_BOOK, UPPER(SUMMARY) from T_BOOKS", nullptr},
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double first100 = 0;
    double all = 0;
    qint64 rows = 0;
};

// Medians over `runs`: the first 100 rows and every row of `rowsOf`, which
// hands each row to its callback and returns at the end.
template <typename Rows>
Timing time(int runs, const Rows& rowsOf)
{
    std::vector<double> first, all;
    Timing t;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        qint64 n = 0;
        double firstMs = -1;
        rowsOf([&] {
            if (++n == 100)
                firstMs = timer.nsecsElapsed() / 1e6;
        });
        const double allMs = timer.nsecsElapsed() / 1e6;
        first.push_back(firstMs < 0 ? allMs : firstMs);
        all.push_back(allMs);
        t.rows = n;
    }
    t.first100 = median(first);
    t.all = median(all);
    return t;
}

Timing time(dbkit::Session& db, const QString& sql, const QVariantList& values, int runs)
{
    return time(runs, [&](const auto& row) { db.forEachRow(sql, values, [&](const QVariantList&) { row(); }); });
}

// The reference: SQLite in memory, through its own library.
class Lite {
public:
    Lite()
    {
        if (sqlite3_open(":memory:", &m_db) != SQLITE_OK)
            fail("open");
    }
    ~Lite() { sqlite3_close(m_db); }
    Lite(const Lite&) = delete;
    Lite& operator=(const Lite&) = delete;

    void exec(const QString& sql)
    {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // A statement prepared once, its values bound and run again for each row.
    class Statement {
    public:
        Statement(Lite& lite, const QString& sql)
            : m_lite(lite)
        {
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(lite.m_db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
                lite.fail(sql);
        }
        ~Statement() { sqlite3_finalize(m_statement); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        void bind(const QVariantList& values)
        {
            sqlite3_reset(m_statement);
            for (int i = 0; i < values.size(); ++i) {
                const QVariant& v = values[i];
                if (v.typeId() == QMetaType::QString) {
                    const QByteArray text = v.toString().toUtf8();
                    sqlite3_bind_text(m_statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(m_statement, i + 1, v.toLongLong());
                }
            }
        }
        // Steps to the next row; false at the end.
        bool step()
        {
            const int rc = sqlite3_step(m_statement);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                m_lite.fail(QString::fromUtf8(sqlite3_sql(m_statement)));
            return rc == SQLITE_ROW;
        }
        void run(const QVariantList& values)
        {
            bind(values);
            while (step()) {
            }
        }

    private:
        Lite& m_lite;
        sqlite3_stmt* m_statement = nullptr;
    };

private:
    [[noreturn]] void fail(const QString& what)
    {
        throw dbkit::Error(QString::fromUtf8(sqlite3_errmsg(m_db)) + QLatin1Char(' ') + what);
    }
    sqlite3* m_db = nullptr;
};

Timing time(Lite& lite, const QString& sql, const QVariantList& values, int runs)
{
    Lite::Statement q(lite, sql);
    return time(runs, [&](const auto& row) {
        q.bind(values);
        while (q.step())
            row();
    });
}

// The FTS5 trigram tables of every criterion in an in-memory SQLite.
void loadReference(dbkit::Session& fb, Lite& lite)
{
    for (int crit = 0; crit < 14; ++crit) {
        const Values& s = sources[crit];
        lite.exec(QStringLiteral("create virtual table V%1 using fts5(V, tokenize='trigram')").arg(crit));
        if (!s.links) {
            // Several values a code (inventory numbers): the FTS rowid is the
            // row's own, the code kept beside it.
            lite.exec(QStringLiteral("create table C%1 (R integer primary key, CODE integer)").arg(crit));
        }
        lite.exec(QStringLiteral("begin"));
        {
            Lite::Statement insert(lite, QStringLiteral("insert into V%1 (rowid, V) values (?, ?)").arg(crit));
            std::unique_ptr<Lite::Statement> code;
            if (!s.links)
                code = std::make_unique<Lite::Statement>(lite, QStringLiteral("insert into C%1 (R, CODE) values (?, ?)").arg(crit));
            qint64 row = 0;
            fb.forEachRow(QString::fromLatin1(s.values), {}, [&](const QVariantList& read) {
                if (read.value(1).isNull())
                    return;
                ++row;
                insert.run({s.links ? read.value(0) : QVariant(row), read.value(1).toString()});
                if (code)
                    code->run({row, read.value(0)});
            });
            if (s.links) {
                lite.exec(QStringLiteral("create table L%1 (E integer, B integer)").arg(crit));
                Lite::Statement link(lite, QStringLiteral("insert into L%1 (E, B) values (?, ?)").arg(crit));
                fb.forEachRow(QString::fromLatin1(s.links), {},
                              [&](const QVariantList& l) { link.run({l.value(0), l.value(1)}); });
                lite.exec(QStringLiteral("create index L%1_E on L%1 (E)").arg(crit));
            }
        }
        lite.exec(QStringLiteral("commit"));
    }
}

QString referenceSql(int crit, const QString& pattern)
{
    // LIKE on a trigram table uses the index from three characters on;
    // shorter patterns read every value, as FTS5 must (instr: LIKE folds
    // Latin letters only, and the values are upper-cased already).
    const QString test = pattern.size() >= 3 ? QStringLiteral("V.V like '%' || ? || '%'") : QStringLiteral("instr(V.V, ?) > 0");
    if (sources[crit].links)
        return QStringLiteral("select L.B from V%1 V join L%1 L on L.E = V.rowid where %2").arg(crit).arg(test);
    return QStringLiteral("select C.CODE from V%1 V join C%1 C on C.R = V.rowid where %2").arg(crit).arg(test);
}

using bench::peakKb;

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void rebuilds(dbkit::Session& db)
{
    std::printf("\nquick-find rebuild (rolled back after each):\n");
    const struct {
        const char* label;
        qint64 held;
    } ways[] = {{"lists written in parts", data::FindIndexRebuild{}.heldPostings},
                {"every list held to the end", std::numeric_limits<qint64>::max()}};
    for (const auto& way : ways) {
        resetPeak();
        const qint64 before = peakKb();
        QElapsedTimer timer;
        timer.start();
        data::FindIndexRebuild how;
        how.heldPostings = way.held;
        const data::FindIndexSummary summary = data::rebuildFindIndex(db.database(), how);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const qint64 peak = peakKb();
        db.rollback();
        std::printf("  %-28s %7.1f s, %lld postings in %d rows, peak RSS %lld MB (%lld MB before)\n", way.label, seconds,
                    summary.postings, summary.rows, peak / 1024, before / 1024);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--db"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_find_reference --db CATALOGUE [--runs R]\n");
        return 2;
    }
    const int runsAt = args.indexOf(QStringLiteral("--runs"));
    const int runs = runsAt >= 0 && runsAt + 1 < args.size() ? std::max(1, args[runsAt + 1].toInt()) : 3;
    dbkit::CreateOptions options;
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    try {
        dbkit::Session db(args[at + 1], options);
        if (args.contains(QStringLiteral("--rebuild"))) {
            rebuilds(db);
            return 0;
        }
        Lite lite;
        QElapsedTimer load;
        load.start();
        loadReference(db, lite);
        std::printf("%lld books; FTS5 trigram reference loaded in %.1f s\n\n",
                    db.scalar(QStringLiteral("select count(*) from T_BOOKS")).toLongLong(), load.nsecsElapsed() / 1e9);
        std::printf("%-8s %-9s %8s | %9s %9s | %9s | %9s | %9s %9s | %6s %6s\n", "by", "pattern", "rows", "index 100",
                    "index all", "scan all", "codes all", "fts5 100", "fts5 all", "/scan", "/fts5");
        for (const Case& c : cases) {
            const QVariantList values{c.criterion, QString::fromUtf8(c.pattern)};
            const Timing index = time(db, QStringLiteral("select Q_CODE_BOOK, Q_NAME_BOOK from FIND_BOOKS(?, ?)"), values, runs);
            const Timing scan = time(db, QStringLiteral("select Q_CODE_BOOK, Q_NAME_BOOK from FIND_BOOKS_SCAN(?, ?)"), values,
                                     std::min(runs, 2));
            const Timing codes = time(db, QStringLiteral("select Q_CODE_BOOK from FIND_CODES(?, ?)"), values, runs);
            const Timing fts = time(lite, referenceSql(c.criterion, QString::fromUtf8(c.pattern)), {QString::fromUtf8(c.pattern)}, runs);
            const QString pattern = QString::fromUtf8(c.pattern).leftJustified(9);
            std::printf("%-8s %s %8lld | %9.2f %9.2f | %9.2f | %9.2f | %9.2f %9.2f | %5.2fx %5.2fx%s\n", c.label,
                        pattern.toLocal8Bit().constData(), index.rows, index.first100, index.all, scan.all, codes.all,
                        fts.first100, fts.all, index.all / std::max(scan.all, 0.001), index.all / std::max(fts.all, 0.001),
                        index.rows == scan.rows && codes.rows == index.rows && fts.rows == index.rows ? "" : "  (row counts differ)");
        }

        // The search window's filter: a frequent author and a frequent publisher.
        std::printf("\nsearch window filter (medians of %d):\n", runs);
        const struct {
            const char* author;
            const char* publisher;
        } filters[] = {{"ОВ", "О"}, {"ИВАН", "КНИГ"}, {"ОВ", "КНИГ"}};
        for (const auto& f : filters) {
            const QList<data::SearchTerm> terms{data::SearchTerm::found(data::kByAuthor, {QString::fromUtf8(f.author)}),
                                                data::SearchTerm::found(data::kByPublisher, {QString::fromUtf8(f.publisher)})};
            const data::BoundStatement s = data::searchStatement(QString(), terms, data::FoundForm::Joined);
            // Bound by position, in the order the names appear.
            QVariantList values;
            QString sql = s.sql;
            static const QRegularExpression name(QStringLiteral(":(P\\d+)"));
            for (auto it = name.globalMatch(sql); it.hasNext();)
                values << s.params.value(it.next().captured(1));
            sql.replace(name, QStringLiteral("?"));
            QString viaBooks = sql;
            viaBooks.replace(QStringLiteral("FIND_CODES("), QStringLiteral("FIND_BOOKS("));
            const Timing codes = time(db, sql, values, runs);
            const Timing books = time(db, viaBooks, values, runs);
            std::printf("  author \"%s\" and publisher \"%s\": %lld books | through FIND_CODES: first 100 %9.2f ms, all %9.2f ms"
                        " | through FIND_BOOKS: first 100 %9.2f ms, all %9.2f ms\n",
                        f.author, f.publisher, codes.rows, codes.first100, codes.all, books.first100, books.all);
        }
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_find_reference: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
