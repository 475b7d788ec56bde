// Imports N generated MARC 21 records (default 100,000; an ISO 2709 file
// yaz-marcdump reads) into fresh embedded catalogues:
//  - "shelfwise-admin import" as a process of its own: its wall time and
//    peak resident memory (the child's maximum RSS), as a user runs it;
//  - the same importer in this process (the tool's one transaction, its
//    writes forced as the tool has them): the time, records per second and the
//    memory at a tenth of the way and at the end (flat memory: records
//    stream through, nothing is kept per record);
//  - the window's path (the program's dbkit connection), its records per
//    second beside the tool's.
//   bench_marc_import [N] [--keep FILE] [--tool-only] [--reference TOOL]
//     --keep: the generated records stay in FILE; --tool-only: the tool's run
//     alone; --reference: another shelfwise-admin (an earlier build) imports
//     the same file first, its figures beside

#include "copycat/DbkitSession.h"
#include "copycat/Importer.h"
#include "data/Schema.h"
#include "dbkit/Database.h"
#include "dbkit/Query.h"
#include "dbkit/Sql.h"
#include "dbkit/Transaction.h"
#include "marc/RecordFile.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

namespace {

using bench::statusKb;

// Generates a file of synthetic MARC records and imports that same file by several routes, each
// into a newly created catalogue: the admin tool as a child process, the importer here over a
// one-transaction session, and the importer over a dbkit connection in bulk mode. Random words and
// pools of names feed the record generator, which draws from one generator with a fixed seed. The
// timer in main is shared: it is restarted just before each import, and the progress callbacks
// read it while the import runs. Nothing is timed until the whole file has been written.
QString word(QRandomGenerator& r, int min, int max)
{
    static const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшэюя");
    QString w;
    // The upper bound of bounded() is exclusive, hence max + 1; word(r, 1, 1) therefore yields
    // exactly one capital letter, used for initials.
    const int n = r.bounded(min, max + 1);
    for (int i = 0; i < n; ++i)
        w += letters.at(r.bounded(int(letters.size())));
    // Needs at least one letter, so callers pass a min of 1 or more.
    w[0] = w[0].toUpper();
    return w;
}

// Builds the twelve leading digits from a fixed prefix and n padded to seven places, so n must
// stay below 10,000,000; different n give different numbers.
QString isbn13(int n)
{
    const QString first12 = QStringLiteral("97851%1").arg(n, 7, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += first12.at(i).digitValue() * (i % 2 ? 3 : 1);
    // Digits are weighted 1, 3, 1, 3 and so on, and the check digit brings the sum up to a
    // multiple of ten. For n = 0 the digits 978510000000 sum to 54, so the check digit is 6. The
    // outer % 10 turns a result of 10 into 0 when the sum already ends in 0.
    return first12 + QChar(u'0' + (10 - sum % 10) % 10);
}

// Reference pools sized like a university library's lists.
struct Pools {
    QStringList authors, publishers, series, headings, editions;
    // Draws from the caller's generator before any record does, so changing a pool's size or the
    // order of these loops changes every record that follows.
    explicit Pools(QRandomGenerator& r)
    {
        for (int i = 0; i < 20000; ++i)
            authors << word(r, 5, 10) + QStringLiteral(", ") + word(r, 1, 1) + QStringLiteral(". ") + word(r, 1, 1) + QLatin1Char('.');
        for (int i = 0; i < 500; ++i)
            publishers << word(r, 4, 9) + QLatin1Char(' ') + word(r, 3, 7);
        for (int i = 0; i < 300; ++i)
            series << word(r, 5, 9) + QLatin1Char(' ') + word(r, 4, 8);
        for (int i = 0; i < 1000; ++i)
            headings << word(r, 6, 12);
        // Ten entries, which the bounded(10) index in generate() relies on.
        for (int i = 1; i <= 10; ++i)
            editions << QStringLiteral("%1-е изд.").arg(i);
    }
};

void generate(const QString& path, int count)
{
    // The constant seed makes repeated runs of one build write the same records, so figures from
    // different runs are comparable. A smaller count gives the opening records of a larger one.
    QRandomGenerator r(19);
    Pools p(r);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    marc::RecordWriter writer(file, marc::Format::Iso2709, marc::Scheme::Marc21);
    for (int i = 0; i < count; ++i) {
        marc::Record rec;
        rec.leader = QStringLiteral("00000nam a2200000 a 4500");
        // The control number carries the loop index, so no two records in the file share one.
        rec.addControl(QStringLiteral("001"), QStringLiteral("bench-%1").arg(i));
        rec.addData(QStringLiteral("020")).subfields << marc::Subfield{QLatin1Char('a'), isbn13(i)};
        rec.addData(QStringLiteral("084")).subfields << marc::Subfield{QLatin1Char('a'), QStringLiteral("%1.%2").arg(r.bounded(10, 99)).arg(r.bounded(100, 999))}
                                                     << marc::Subfield{QLatin1Char('b'), word(r, 1, 1) + QString::number(r.bounded(10, 99))};
        // One to three authors: the first goes into field 100, the main entry, and the others into
        // 700, added entries. Each is picked independently from the pool, so imports meet the same
        // names again and again.
        const int authors = r.bounded(1, 4);
        for (int a = 0; a < authors; ++a)
            rec.addData(a == 0 ? QStringLiteral("100") : QStringLiteral("700"), QLatin1Char('1')).subfields
                << marc::Subfield{QLatin1Char('a'), p.authors.at(r.bounded(int(p.authors.size())))};
        // The trailing colon is the ISBD punctuation that MARC 21 records carry inside their
        // subfields; the place and publisher in 260 end with theirs in the same way.
        rec.addData(QStringLiteral("245"), QLatin1Char('1'), QLatin1Char('0')).subfields
            << marc::Subfield{QLatin1Char('a'), word(r, 4, 10) + QLatin1Char(' ') + word(r, 3, 9) + QStringLiteral(" :")}
            << marc::Subfield{QLatin1Char('b'), QStringLiteral("учебное пособие")};
        // About one record in three has an edition statement, and further down about three in ten
        // have a series, so the importer also meets records without these fields.
        if (r.bounded(3) == 0)
            rec.addData(QStringLiteral("250")).subfields << marc::Subfield{QLatin1Char('a'), p.editions.at(r.bounded(10))};
        rec.addData(QStringLiteral("260")).subfields
            << marc::Subfield{QLatin1Char('a'), QStringLiteral("Москва :")}
            << marc::Subfield{QLatin1Char('b'), p.publishers.at(r.bounded(int(p.publishers.size()))) + QLatin1Char(',')}
            << marc::Subfield{QLatin1Char('c'), QString::number(r.bounded(1950, 2025))};
        rec.addData(QStringLiteral("300")).subfields << marc::Subfield{QLatin1Char('a'), QStringLiteral("%1 с.").arg(r.bounded(40, 900))};
        if (r.bounded(10) < 3)
            rec.addData(QStringLiteral("490"), QLatin1Char('0')).subfields << marc::Subfield{QLatin1Char('a'), p.series.at(r.bounded(int(p.series.size())))};
        rec.addData(QStringLiteral("500")).subfields << marc::Subfield{QLatin1Char('a'), QStringLiteral("Библиогр. в конце глав")};
        rec.addData(QStringLiteral("520")).subfields << marc::Subfield{QLatin1Char('a'), QStringLiteral("Пособие для студентов ") + word(r, 6, 10)};
        // One or two subject headings, as the upper bound 3 is exclusive.
        const int headings = r.bounded(1, 3);
        for (int h = 0; h < headings; ++h)
            rec.addData(QStringLiteral("650"), QLatin1Char(' '), QLatin1Char('4')).subfields
                << marc::Subfield{QLatin1Char('a'), p.headings.at(r.bounded(int(p.headings.size())))};
        writer.write(rec);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The record count is recognised only as the first argument; when an option stands there, the
    // default applies.
    const int count = args.size() > 1 && !args[1].startsWith(QLatin1String("--")) ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const int keep = int(args.indexOf(QStringLiteral("--keep")));
    // Without --keep the records lie in the temporary directory and vanish with it at exit.
    const QString file = keep > 0 && keep + 1 < args.size() ? args[keep + 1] : dir.filePath(QStringLiteral("bench.mrc"));
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));

    QElapsedTimer t;
    t.start();
    generate(file, count);
    std::printf("generated %d records, %.1f MB, in %.1f s\n", count, QFileInfo(file).size() / 1048576.0,
                t.elapsed() / 1000.0);

#ifdef SHELFWISE_ADMIN_BINARY
    {
        // The tool as a user runs it, in a process of its own; with
        // --reference TOOL, another build of it first, on the same file.
        const int reference = int(args.indexOf(QStringLiteral("--reference")));
        // The reference build goes first and this build last. The label in the output and the exit
        // code kept after the loop both depend on that order.
        QStringList tools;
        if (reference > 0 && reference + 1 < args.size())
            tools << args[reference + 1];
        tools << QStringLiteral(SHELFWISE_ADMIN_BINARY);
        int exitCode = 0;
        for (const QString& binary : tools) {
            // Both builds use the same path; the catalogue is deleted at the end of each pass so
            // that the next tool starts from an empty one.
            const QString toolDb = dir.filePath(QStringLiteral("tool.fdb"));
            data::createCatalogue(toolDb);
            // Spawned and waited for by hand: wait4() gives this child's own
            // peak memory.
            const QString outPath = dir.filePath(QStringLiteral("tool.out"));
            // The argument vector holds raw pointers into these three byte arrays, so they must be
            // named variables that outlive the posix_spawn call; temporaries would leave the
            // pointers dangling.
            const QByteArray program = binary.toLocal8Bit();
            const QByteArray dbArg = toolDb.toLocal8Bit();
            const QByteArray fileArg = file.toLocal8Bit();
            char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>("import"),
                            const_cast<char*>(dbArg.constData()), const_cast<char*>(fileArg.constData()), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // The child's standard output goes to a file, read back after it exits and printed at
            // the end of the result line; its error output is discarded.
            posix_spawn_file_actions_addopen(&actions, 1, outPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            t.restart();
            pid_t pid = 0;
            // posix_spawn returns the error number itself instead of setting errno, and does not
            // search PATH, so the tool must be given as a path.
            if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
                qFatal("cannot start %s", argv[0]);
            posix_spawn_file_actions_destroy(&actions);
            int status = 0;
            rusage usage{};
            // Waiting on this pid keeps the two builds' figures apart; RUSAGE_CHILDREN would
            // report the larger peak of all children waited for so far.
            wait4(pid, &status, 0, &usage);
            const double toolSeconds = t.elapsed() / 1000.0;
            QFile out(outPath);
            out.open(QIODevice::ReadOnly);
            // A child ended by a signal has no exit status and is shown as -1.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Linux gives ru_maxrss in kilobytes, so dividing by 1024 prints megabytes. The floor
            // of 0.001 s keeps the rate finite; 100000 records in 20 s print as 5000 records/s.
            std::printf("%s import: %.1f s (%.0f records/s), peak RSS %ld MB, exit %d: %s\n",
                        binary == tools.last() ? "shelfwise-admin" : qPrintable(QStringLiteral("reference ") + binary),
                        toolSeconds, count / std::max(toolSeconds, 0.001), usage.ru_maxrss / 1024, code,
                        out.readAll().trimmed().constData());
            std::fflush(stdout);
            QFile::remove(toolDb);
            exitCode = code;
        }
        // Sits inside the #ifdef, so the option has an effect only in builds that know the tool's
        // path. The result is then the exit code of the last tool run, this build's.
        if (args.contains(QStringLiteral("--tool-only")))
            return exitCode;
    }
#endif

    data::createCatalogue(db);
    long rssTenth = 0;
    long rssLanded = 0;  // at the last record, before the index rebuild
    copycat::ImportReport report;
    double seconds = 0;
    double landed = 0;  // the last record written, before the index rebuild and the commit
    {
        // The admin tool's path: its own connection, one transaction.
        dbkit::Session connection(db);
        copycat::DbkitSession session(connection.database(), copycat::DbkitSession::Mode::OneTransaction);
        copycat::Importer importer(session, {});
        // Counts callback calls, not the positions passed in, so the marks at a tenth and at the
        // end assume one call per record.
        int seen = 0;
        importer.onProgress = [&](qint64, qint64) {
            if (++seen == count / 10)
                rssTenth = statusKb("VmRSS:");
            if (seen == count) {
                // Read from the timer restarted just before run(), so landed is seconds since the
                // import began. It stays 0 if fewer than count calls arrive.
                landed = t.elapsed() / 1000.0;
                rssLanded = statusKb("VmRSS:");
            }
            return true;
        };
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        // Restarted after the connection, session and file are open, which leaves their set-up out
        // of the time.
        t.restart();
        report = importer.run(in);
        seconds = t.elapsed() / 1000.0;
    }
    std::printf("imported %d of %d records (%d refused, %d duplicates) in %.1f s: %.0f records/s\n", report.imported,
                report.records, report.refused, report.duplicates, seconds, report.imported / seconds);
    // The second phase is the remainder: a total of 20.0 s with the last record at 18.0 s leaves
    // 2.0 s.
    std::printf("of which: records written %.1f s (%.0f records/s), quick-find index rebuilt and committed %.1f s\n",
                landed, report.imported / std::max(landed, 0.001), seconds - landed);
    // VmRSS is read here after the scope above has closed the session and connection. VmHWM is
    // this process's peak since it started, so it includes generating the file but not the spawned
    // tool.
    std::printf("memory: %ld kB resident after a tenth, %ld kB at the last record, %ld kB at the end, peak %ld kB\n",
                rssTenth, rssLanded, statusKb("VmRSS:"), statusKb("VmHWM:"));
    for (const QString& p : report.problems.mid(0, 5))
        std::printf("  %s\n", p.toLocal8Bit().constData());

    // The same file through the window's path: the program's own connection
    // and its one transaction (dbkit), as "Импорт MARC" runs it.
    const QString windowDb = dir.filePath(QStringLiteral("window.fdb"));
    data::createCatalogue(windowDb);
    copycat::ImportReport windowReport;
    double windowSeconds = 0;
    double windowLanded = 0;
    {
        dbkit::Database database;
        database.setDatabaseName(windowDb);
        database.setParams({QStringLiteral("user_name=sysdba"), QStringLiteral("lc_ctype=WIN1251")});
        database.setLoginPrompt(false);
        database.connect();
        dbkit::Transaction transaction(&database);
        // The transaction is started before the session is built, and this function, not the
        // session's scope, commits it below.
        transaction.start();
        copycat::DbkitSession session(database, copycat::DbkitSession::Mode::Bulk);
        copycat::Importer importer(session, {});
        int seen = 0;
        importer.onProgress = [&](qint64, qint64) {
            if (++seen == count)
                windowLanded = t.elapsed() / 1000.0;
            return true;
        };
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        t.restart();
        windowReport = importer.run(in);
        // Taken before the counting query and the transaction.commit() below, so neither is part
        // of this figure.
        windowSeconds = t.elapsed() / 1000.0;
        // Runs on the importing connection ahead of the commit.
        dbkit::Query grams;
        grams.setDatabase(&database);
        grams.setSql(QStringLiteral("select count(*) from T_FIND_NEW"));
        grams.open();
        std::printf("window path: %lld grams recorded by the triggers\n", grams.value(0, grams.fields().value(0)).toLongLong());
        grams.close();
        transaction.commit();
        database.close();
    }
    std::printf("window path: imported %d of %d records in %.1f s: %.0f records/s (admin tool above: %.0f records/s)\n",
                windowReport.imported, windowReport.records, windowSeconds, windowReport.imported / windowSeconds,
                report.imported / seconds);
    std::printf("window path, of which: records written %.1f s (%.0f records/s), quick-find index rebuilt and committed %.1f s\n",
                windowLanded, windowReport.imported / std::max(windowLanded, 0.001), windowSeconds - windowLanded);
    // Succeeds only if neither in-process import refused a record; duplicates do not count against
    // it, nor does the spawned tool's exit code.
    return report.refused == 0 && windowReport.refused == 0 ? 0 : 1;
}
