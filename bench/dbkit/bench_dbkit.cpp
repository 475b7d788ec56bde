// How the lazy dataset behaves on a large catalogue: time from open() to the
// first row, time to scroll to the last row, and resident memory, for a book
// list ordered by title.
//   bench_dbkit [--million] [--no-index] [--dir DIR]
// --no-index drops the title index: the server then sorts every row before
// the first one arrives.
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Sql.h"
#include "dbkit/Transaction.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Fills a T_BOOKS catalogue for each requested size, then measures how the dataset behaves on a
// select ordered by title: time to the first row, time to the last, and the process's resident
// memory around both. main chooses the sizes and the directory and calls run once per size. Each
// run creates its own database file, fills it by script through a Session, reads it through a
// separate Database connection, prints one line and deletes the file.
const char* schema = R"(
CREATE TABLE T_BOOKS (
  CODE_BOOK INTEGER NOT NULL PRIMARY KEY,
  NAME_BOOK VARCHAR(199),
  CODE_PUBLISHING INTEGER,
  CODE_YEAR INTEGER,
  AMOUNT_PAGES INTEGER,
  CODE_ISSUE INTEGER,
  PHOTO BLOB SUB_TYPE 0,
  SUMMARY VARCHAR(99),
  NOTE VARCHAR(99),
  INDE_ VARCHAR(99),
  PADDING_INDEX VARCHAR(99),
  CODE_AUTOR_SIGN INTEGER,
  AMOUNT_VOLUMES VARCHAR(50),
  AMOUNT_COPIES INTEGER,
  DATA TIMESTAMP NOT NULL,
  NAME_DIR VARCHAR(199));
CREATE INDEX T_BOOKS_NAME_IDX ON T_BOOKS (NAME_BOOK);
)";

// Titles in an order unrelated to the keys, so ORDER BY really reorders.
QString fillScript(int n)
{
    // The title number is I * 7919 modulo n, which scatters titles against keys: with n = 10000,
    // books 1, 2 and 3 get 0007919, 0005838 and 0003757, and book 10000 gets 0000000 and sorts
    // first. Padding to seven digits makes text order equal number order. SET TERM is needed
    // because the block has semicolons inside it.
    return QStringLiteral(
               "SET TERM ^ ;\n"
               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
               "  WHILE (I <= %1) DO BEGIN\n"
               "    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_YEAR, AMOUNT_PAGES, SUMMARY, NOTE, INDE_,"
               " AMOUNT_COPIES, DATA)\n"
               "    VALUES (:I, 'Книга ' || LPAD(MOD(:I * 7919, %1), 7, '0'), MOD(:I, 50), 100 + MOD(:I, 400),"
               " 'Аннотация книги номер ' || :I, 'Примечание', '81.2-' || MOD(:I, 97), 1 + MOD(:I, 5),"
               " CURRENT_TIMESTAMP);\n"
               "    I = I + 1;\n"
               "  END\n"
               "END^\n"
               "SET TERM ; ^\n")
        .arg(n);
}

using bench::residentKb;

void run(const QString& dir, int n, bool index)
{
    const QString name = dir + QStringLiteral("/bench-%1.fdb").arg(n);
    // With --dir the file may be left from an interrupted run, so it goes before a new one is
    // created under the same name.
    QFile::remove(name);
    QElapsedTimer timer;
    timer.start();
    dbkit::createDatabase(name);
    {
        // The inner scope ends the filling session before the measured connection opens.
        dbkit::Session fill(name);
        fill.runScript(QString::fromUtf8(schema));
        fill.runScript(fillScript(n));
        if (!index)
            fill.runScript(QStringLiteral("DROP INDEX T_BOOKS_NAME_IDX;"));
    }
    // Covers creating the file, the inserts and, without the index, the drop.
    const qint64 fillMs = timer.elapsed();

    dbkit::Database db;
    db.setDatabaseName(name);
    db.setParams({QStringLiteral("user_name=sysdba")});
    db.setLoginPrompt(false);
    db.connect();
    dbkit::Transaction tr(&db);
    tr.start();
    dbkit::Query books;
    books.setDatabase(&db);
    books.setSql(QStringLiteral(" SELECT * FROM T_BOOKS ORDER BY name_book"));

    const long rssBefore = residentKb();
    timer.restart();
    books.open();
    // Fetching a field value inside the timed span makes openMs include delivery of the first row,
    // not just the call to open().
    const QString firstTitle = books.field(QStringLiteral("NAME_BOOK"))->asString();
    const qint64 openMs = timer.elapsed();
    const long rssOpen = residentKb();

    timer.restart();
    books.last();
    const qint64 lastMs = timer.elapsed();
    const long rssLast = residentKb();

    // Bytes per row is the memory growth from before open() to after last(), spread over n: 50000
    // kB more for 100000 rows prints 512 B/row.
    std::printf("%9d books%s: fill %7lld ms | open to first row %6lld ms | scroll to last %7lld ms (%d rows) | "
                "VmRSS %6ld kB before, %6ld kB open, %7ld kB at last (+%ld kB, %.0f B/row)  first: %s\n",
                n, index ? "" : " (no index)", fillMs, openMs, lastMs, books.recordCount(), rssBefore, rssOpen,
                rssLast, rssLast - rssBefore, n > 0 ? 1024.0 * double(rssLast - rssBefore) / n : 0.0,
                qPrintable(firstTitle));
    std::fflush(stdout);
    books.close();
    tr.commit();
    db.close();
    QFile::remove(name);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<int> sizes{10000, 100000};
    if (args.contains(QStringLiteral("--million")))
        sizes << 1000000;
    QTemporaryDir temp;
    QString dir = temp.path();
    // Position 0 is the program's own name and -1 means absent, so only a positive index counts.
    const int at = int(args.indexOf(QStringLiteral("--dir")));
    if (at > 0 && at + 1 < args.size())
        dir = args.at(at + 1);
    try {
        for (int n : sizes)
            run(dir, n, !args.contains(QStringLiteral("--no-index")));
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
