// The register window's filter on a large catalogue: for each size, builds a
// catalogue of synthetic books, enters every book's inventory numbers into
// the inventory book, starts the data module and reopens the filtered
// register as the window does on a keystroke (close, statement, parameters,
// open), timing the first row and all rows. The designed condition
// "CODE_BOOK IN (SELECT Q_CODE_BOOK FROM FIND_BOOKS(...))" runs beside it on
// the sizes given with --reference (it grows with the square of the
// catalogue), and the two must return the same rows.
//
//   bench_registerfilter [SIZE ...] [--reference SIZE ...]   (default 100000, reference 5000)

#include "admin/Catalogue.h"
#include "data/DM.h"
#include "data/RegisterFilter.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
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

const Case kCases[] = {
    {0, "title", "ЩЩЩЩ"}, {0, "title", "ФИЗИ"}, {0, "title", "КА"},  {4, "author", "ИВАН"},
    {6, "inv", "0001234"}, {5, "code", "77"},   {7, "heading", "ОПТИК"},
};

struct Timing {
    double first = 0;
    double all = 0;
    int rows = 0;
    std::vector<int> codes;
};

Timing reopen(TDM_frm& dm, const QString& sql, const Case& c)
{
    dbkit::Query* q = dm.tInventBook;
    QElapsedTimer timer;
    timer.start();
    q->close();
    q->setSql(sql);
    q->setParam(QStringLiteral("crit"), c.criterion);
    q->setParam(QStringLiteral("fin"), QString::fromUtf8(c.pattern));
    q->open();
    Timing t;
    t.first = timer.nsecsElapsed() / 1e6;
    q->fetchAll();
    t.all = timer.nsecsElapsed() / 1e6;
    t.rows = q->fetchedRowCount();
    for (int r = 0; r < t.rows; ++r)
        t.codes.push_back(q->value(r, QStringLiteral("CODE_INV")).toInt());
    std::sort(t.codes.begin(), t.codes.end());
    return t;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runSize(int books, bool reference)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("bench.fdb"));
    data::createCatalogue(name);
    int registerRows = 0;
    {
        dbkit::Session db(name);
        admin::generateBooks(db.database(), books);
        db.exec(QStringLiteral("INSERT INTO INVENT_BOOK (CODE_BOOK, INV_NUMBER) "
                               "SELECT CODE_BOOK, INV_NUMBER FROM T_BETW_INV_NUMBER"));
        registerRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM INVENT_BOOK")).toInt();
        db.commit();
    }

    TDM_frm dm;
    dm.C_DB->setDatabaseName(name);
    dm.C_DB->connect();
    dm.C_TR->start();
    // The look-up lists open, as after start-up and the window's creation.
    dm.tYear->setParam(QStringLiteral("fin"), QString());
    dm.tYear->open();
    dm.qBooksI->open();
    std::printf("%d books, %d inventory-book rows\n", books, registerRows);
    const QString joined = data::registerStatement(data::Register::Inventory, true);
    const QString designed = data::registerBase(data::Register::Inventory) +
                             QStringLiteral(" and CODE_BOOK IN (SELECT Q_CODE_BOOK FROM FIND_BOOKS(:crit, :fin))");
    for (const Case& c : kCases) {
        std::vector<double> first, all;
        Timing t;
        for (int run = 0; run < 3; ++run) {
            t = reopen(dm, joined, c);
            first.push_back(t.first);
            all.push_back(t.all);
        }
        std::printf("  %-8s %-8s rows %6d: first row %8.1f ms, all rows %8.1f ms", c.label, c.pattern, t.rows,
                    median(first), median(all));
        if (reference) {
            const Timing r = reopen(dm, designed, c);
            std::printf(" | IN form: first row %9.1f ms, all rows %9.1f ms%s", r.first, r.all,
                        r.codes == t.codes ? "" : "  ROWS DIFFER");
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    QList<int> references;
    bool refs = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--reference")
            refs = true;
        else
            (refs ? references : sizes) << QByteArray(argv[i]).toInt();
    }
    if (sizes.isEmpty() && references.isEmpty()) {
        sizes = {100000};
        references = {5000};
    }
    try {
        for (int n : references)
            runSize(n, true);
        for (int n : sizes)
            runSize(n, false);
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_registerfilter: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
