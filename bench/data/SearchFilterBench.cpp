// How long "Применить фильтры" takes on large catalogues: for each size,
// builds a catalogue of synthetic books and runs the book list with the
// search window's statement for three reference filters at once (publisher,
// heading, author), as the window does: open to the first row, then every
// row fetched. The sub-select form, which runs FIND_BOOKS once per book, is
// timed beside it on the smaller sizes only: it grows with the square of the
// catalogue.
//
//   bench_searchfilter [SIZE ...] [--designed-up-to N] [--runs R] [--db PATH]
//   (default sizes 2000 10000 100000; the sub-select form up to 2000;
//   --db: an existing generated catalogue instead, a million books being
//   two minutes to generate)

#include "admin/Catalogue.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "data/SearchFilter.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using data::SearchTerm;

struct Case {
    const char* label;
    QList<SearchTerm> terms;
};

QList<Case> cases()
{
    using data::YearConnective;
    using data::YearOperator;
    const auto three = [](const char* publisher, const char* heading, const char* author) {
        return QList<SearchTerm>{SearchTerm::found(data::kByPublisher, {publisher}),
                                 SearchTerm::found(data::kByHeading, {heading}),
                                 SearchTerm::found(data::kByAuthor, {author})};
    };
    return {
        // Each pattern leaves about a tenth of the catalogue.
        {"3 patterns (publisher, heading, author)", three("КНИГА", "МАТЕМ", "ИВАН")},
        // "ОВ" is in nine authors of ten: most of FIND_BOOKS's rows are read.
        {"3 patterns, the author one broad", three("КНИГА", "МАТЕМ", "ОВ")},
        {"3 filters, 3 entries selected each",
         {SearchTerm::found(data::kByPublisher, {"КНИГА", "МЫСЛЬ", "ШКОЛА"}),
          SearchTerm::found(data::kByHeading, {"МАТЕМ", "ФИЗИК", "ХИМИ"}),
          SearchTerm::found(data::kByAuthor, {"ИВАН", "ПЕТРОВ", "СИДОРОВ"})}},
        {"3 patterns + years 1990..2005",
         three("КНИГА", "МАТЕМ", "ИВАН")
             << SearchTerm::yearRange("1990", YearOperator::GreaterOrEqual, YearConnective::And,
                                      YearOperator::LessOrEqual, "2005")},
        {"3 patterns, no match", three("ЩЩЩЩ", "МАТЕМ", "ИВАН")},
        // Both common: a tenth of the publishers, nine authors in ten.
        {"frequent author + frequent publisher",
         {SearchTerm::found(data::kByAuthor, {"ОВ"}), SearchTerm::found(data::kByPublisher, {"КНИГА"})}},
        {"frequent author + broad publisher",
         {SearchTerm::found(data::kByAuthor, {"ОВ"}), SearchTerm::found(data::kByPublisher, {"СКАЯ"})}},
        {"rare author + frequent publisher",
         {SearchTerm::found(data::kByAuthor, {"ИВАНОВ А. Б"}), SearchTerm::found(data::kByPublisher, {"КНИГА"})}},
    };
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    double firstMs, allMs;
    int rows;
};

Timing run(TDM_frm& dm, const data::BoundStatement& s, int runs)
{
    std::vector<double> first, all;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        dbkit::Query* q = dm.tBooks;
        q->close();
        QElapsedTimer timer;
        timer.start();
        dm.replaceBookList(q, s.sql, s.params);
        first.push_back(timer.nsecsElapsed() / 1e6);
        q->last();
        rows = q->recordCount();
        all.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {median(first), median(all), rows};
}

void runSize(int books, int designedUpTo, int runs, const QString& existing = QString())
{
    QTemporaryDir dir;
    QString name = existing;
    if (name.isEmpty()) {
        name = dir.filePath(QStringLiteral("bench.fdb"));
        admin::createGeneratedCatalogue(name, books);
    }
    TDM_frm dm;
    dm.C_DB->setDatabaseName(name);
    dm.C_DB->connect();
    dm.C_TR->start();
    // The look-up fields of the book list read their lists as the program does.
    for (dbkit::Query* q : dm.referenceQueries()) {
        q->setParam(QStringLiteral("fin"), upperPattern(QString()));
        q->open();
    }

    if (!existing.isEmpty()) {
        books = dbkit::scalar(*dm.C_DB, QStringLiteral("SELECT COUNT(*) FROM T_BOOKS")).toInt();
    }
    std::printf("%d books\n", books);
    for (const Case& c : cases()) {
        const Timing joined = run(dm, data::searchStatement(QString(), c.terms), runs);
        std::printf("  %-40s joined:     first row %8.1f ms, all %8.1f ms, %6d rows\n", c.label, joined.firstMs,
                    joined.allMs, joined.rows);
        if (books <= designedUpTo) {
            const Timing designed =
                run(dm, data::searchStatement(QString(), c.terms, data::FoundForm::SubSelect), 1);
            std::printf("  %-40s sub-select: first row %8.1f ms, all %8.1f ms, %6d rows (x%.0f)\n", "",
                        designed.firstMs, designed.allMs, designed.rows, designed.allMs / std::max(joined.allMs, 0.01));
        }
        std::fflush(stdout);
    }
}

int intOption(QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const int value = args[at + 1].toInt();
    args.remove(at, 2);
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int designedUpTo = intOption(args, QStringLiteral("--designed-up-to"), 2000);
    const int runs = std::max(1, intOption(args, QStringLiteral("--runs"), 5));
    QString db;
    if (const int at = args.indexOf(QStringLiteral("--db")); at >= 0 && at + 1 < args.size()) {
        db = args[at + 1];
        args.remove(at, 2);
    }
    QList<int> sizes;
    for (const QString& a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {2000, 10000, 100000};
    try {
        if (!db.isEmpty()) {
            runSize(0, designedUpTo, runs, db);
            return 0;
        }
        for (int n : sizes)
            runSize(n, designedUpTo, runs);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_searchfilter: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
