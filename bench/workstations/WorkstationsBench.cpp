// Many workstations on one Firebird server.
//
// 1. Garbage collection: one workstation posts 300 edits of one book; prints
//    the oldest active / oldest snapshot / next transaction (MON$DATABASE)
//    and the back versions of T_BOOKS (fbstat -r), once with the book
//    lists as start-up leaves them (the book list and the registers' book
//    list read only in part, their cursors open) and once with every list
//    read to its end.
// 2. Load: N client processes (default 10) × M mixed operations (default
//    500: insert, edit, quick find, register entry) on one catalogue; prints
//    throughput, errors by kind, and lost or doubled rows (must be 0).
//
//   SHELFWISE_TEST_SERVER=host:/dir SHELFWISE_TEST_PASSWORD=...
//   bench_workstations [--clients N] [--ops M]

#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

namespace {

// The program runs in two roles: the parent builds a throwaway database, runs both measurements
// and drops it, and each load client is the same executable started again with --client. Parent
// and clients share the database, a program directory whose shelfwise.ini names it, and the
// password in the environment. Clients do their operations through a TDM_frm and report
// tab-separated tallies on standard output, which the parent sums and then compares with what
// fresh connections read from the tables. Seeding has to come first, since both phases pick books
// by the codes 1 to kBooks and rely on the copies given there.
const int kBooks = 200;

dbkit::CreateOptions options()
{
    // The password comes from the environment, which child processes inherit, so the load clients
    // get it without an argument. It is empty when the variable is unset.
    dbkit::CreateOptions o;
    o.password = qEnvironmentVariable("SHELFWISE_TEST_PASSWORD");
    return o;
}

// Opens a session of its own for each query, so it reads committed data apart from any
// workstation's transactions. A database error gives an invalid QVariant, which the callers'
// toInt() turns into 0 and toString() into an empty text.
QVariant scalar(const QString& name, const QString& sql)
{
    try {
        dbkit::Session db(name, options());
        return db.scalar(sql);
    } catch (const dbkit::Error&) {
        return {};
    }
}

void seed(const QString& name)
{
    dbkit::Session db(name, options());
    for (int i = 1; i <= kBooks; ++i) {
        // Odd codes get 2 copies and two inventory numbers, even codes 6 copies and one: book 1
        // gets И-1-0 and И-1-1, book 2 only И-2-0. runClient() works out the copies by the same
        // odd/even rule, so the two must change together.
        const int copies = i % 2 ? 2 : 6;
        db.exec(QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES, AMOUNT_PAGES) "
                               "values (%1, 'Книга %1', %2, 0)").arg(i).arg(copies));
        for (int n = 0; n < (copies == 2 ? 2 : 1); ++n)
            db.exec(QStringLiteral("insert into T_BETW_INV_NUMBER values (%1, 'И-%1-%2')").arg(i).arg(n));
    }
    db.commit();
}

// Starts a data module as one desk would have it. The directory and the login callback are set
// before DataModuleCreate() runs, and the callback holds its own copy of the password because it
// outlives this function.
std::unique_ptr<TDM_frm> workstation(const QString& programDir)
{
    auto dm = std::make_unique<TDM_frm>();
    dm->programDir = programDir;
    const QString password = options().password;
    dm->login = [password](const QString&, const QString&) -> std::optional<QString> { return password; };
    dm->DataModuleCreate();
    return dm;
}

void printGarbage(const QString& name, const char* label)
{
    // The gap between the oldest transactions and the next one shows how far garbage collection is
    // held back: Firebird must keep the back versions that a snapshot still open may need.
    const QString row = scalar(name, QStringLiteral(
        "select MON$OLDEST_ACTIVE || ' / ' || MON$OLDEST_SNAPSHOT || ' / ' || MON$NEXT_TRANSACTION "
        "from MON$DATABASE")).toString();
    QProcess stat;
    // Through the server's services (the file is the server's); the
    // password goes by the environment, never on a command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), options().password);
    stat.setProcessEnvironment(env);
    stat.start(QStringLiteral("fbstat"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("T_BOOKS"), name});
    stat.waitForFinished(60000);
    const QString out = QString::fromLocal8Bit(stat.readAllStandardOutput());
    // Picks the two figures out of fbstat's text: "total versions: 12, max versions: 5" prints
    // total 12, max 5. Without a match, as when fbstat cannot be started, question marks are
    // printed instead.
    const QRegularExpression versions(QStringLiteral("total versions: (\\d+), max versions: (\\d+)"));
    const QRegularExpressionMatch m = versions.match(out);
    std::printf("  %-44s oldest active / oldest snapshot / next = %s; T_BOOKS back versions: total %s, max %s\n",
                label, qPrintable(row), m.hasMatch() ? qPrintable(m.captured(1)) : "?",
                m.hasMatch() ? qPrintable(m.captured(2)) : "?");
}

void garbagePhase(const QString& name, const QString& programDir)
{
    std::printf("Garbage collection: 300 posts of one book by one workstation\n");
    // Each pass has a new workstation, and the previous one is destroyed at the end of its pass,
    // so its open cursors do not carry over into the next measurement.
    for (bool listRead : {false, true}) {
        auto dm = workstation(programDir);
        if (listRead)
            for (dbkit::Dataset* d : dm->findChildren<dbkit::Dataset*>())
                d->fetchAll();
        // A different book for each pass, so the second pass does not edit the row the first one
        // has already posted 300 times.
        const int book = listRead ? 2 : 1;
        dm->tBooks->locate(QStringLiteral("CODE_BOOK"), book);
        for (int i = 0; i < 300; ++i) {
            dm->tBooks->edit();
            // The value differs at each post, running from 1 to 300, so every post really changes
            // the row. Pages were seeded as 0, and these values stay in the table for loadPhase()
            // to subtract.
            dm->tBooks->field(QStringLiteral("AMOUNT_PAGES"))->setValue(i + 1);
            dm->tBooks->post();
        }
        // Must run while dm is still alive: its open transactions are what the figures are meant
        // to show.
        printGarbage(name, listRead ? "every list read to its end:" : "as started (lists read in part):");
    }
}

// ------------------------------------------------------------- clients

int runClient(const QString& programDir, int client, int ops)
{
    auto dm = workstation(programDir);
    // A fixed seed per client (1 for client 0, 7920 for client 1) repeats the same random picks in
    // each run while giving the clients different ones. The timing between clients still varies.
    QRandomGenerator random(quint32(client * 7919 + 1));
    std::map<std::string, int> counts;
    int editsDone = 0, inserted = 0, entered = 0;
    for (int op = 0; op < ops; ++op) {
        // The four kinds take turns, so 500 operations make 125 of each.
        const int kind = op % 4;
        const char* what = kind == 0 ? "insert" : kind == 1 ? "edit" : kind == 2 ? "find" : "register";
        try {
            if (kind == 0) {
                dm->tBooks->append();
                dm->tBooks->edit();
                // Client and operation number make the name unique within a run, as in "Клиент 3
                // книга 8". loadPhase() relies on this to tell doubled inserts, and on the prefix
                // to leave out the seeded books.
                dm->tBooks->field(QStringLiteral("NAME_BOOK"))
                    ->setValue(QStringLiteral("Клиент %1 книга %2").arg(client).arg(op));
                dm->tBooks->post();
                ++inserted;
            } else if (kind == 1) {
                // A few books every desk edits: the counter must count every successful edit.
                const int book = 1 + int(random.bounded(10));
                if (!dm->tBooks->locate(QStringLiteral("CODE_BOOK"), book))
                    dm->reopenBookList(dm->tBooks), dm->tBooks->locate(QStringLiteral("CODE_BOOK"), book);
                dm->tBooks->edit();
                dbkit::Field* pages = dm->tBooks->field(QStringLiteral("AMOUNT_PAGES"));
                // Adds to the value this desk has read, so a post over another desk's newer value
                // would lose an edit. editsDone grows only after post() returns, which leaves
                // refused edits out of the total.
                pages->setValue(pages->asInt() + 1);
                dm->tBooks->post();
                ++editsDone;
            } else if (kind == 2) {
                dm->quickFind(0, QStringLiteral("КЛИЕНТ %1").arg(random.bounded(10)));
                dm->qBooks_Find->fetchMore(100);
            } else {
                const int book = 1 + int(random.bounded(kBooks));
                const int copies = book % 2 ? 2 : 6;
                // Another desk can enter the same book between the check and the entry, so a
                // refusal by enterIntoRegisters() is an expected outcome with its own tally.
                if (dm->checkRegisterEntry(book, copies) == TDM_frm::RegisterCheck::Ready) {
                    if (dm->enterIntoRegisters(book, copies))
                        ++entered;
                    else
                        ++counts["register: already entered (database refused)"];
                } else {
                    ++counts["register: already entered (check)"];
                }
            }
            // Counts every operation that did not throw. A register operation that found the book
            // already entered is therefore counted here as well as under its own line.
            ++counts[std::string(what) + " ok"];
        } catch (const dbkit::Error& e) {
            // A refused post can leave the row in edit state, which has to be given up before the
            // next operation uses tBooks. Errors from the other kinds may arrive with no edit
            // open, hence the test.
            if (dm->tBooks->editing())
                dm->tBooks->cancel();
            QString kind = QStringLiteral("other");
            if (e.message() == dbkit::kChangedElsewhere)
                kind = QStringLiteral("changed elsewhere (refused, refreshed)");
            else if (e.message() == dbkit::kDeletedElsewhere)
                kind = QStringLiteral("deleted elsewhere");
            else if (dbkit::refusalKind(e) == dbkit::RefusalKind::Conflict)
                kind = QStringLiteral("conflict (row locked)");
            else if (dbkit::refusalKind(e) == dbkit::RefusalKind::DuplicateKey)
                kind = QStringLiteral("duplicate key");
            else
                std::fprintf(stderr, "client %d: %s\n", client, qPrintable(e.message()));
            ++counts[std::string(what) + ": " + kind.toStdString()];
        }
    }
    // The format loadPhase() parses: tabs separate the fields because the labels themselves
    // contain spaces. Changing a tag or a column here means changing it there.
    for (const auto& [k, n] : counts)
        std::printf("COUNT\t%s\t%d\n", k.c_str(), n);
    std::printf("EDITS\t%d\nINSERTS\t%d\nENTERED\t%d\n", editsDone, inserted, entered);
    return 0;
}

void loadPhase(const QString& name, const QString& programDir, int clients, int ops)
{
    std::printf("Load: %d clients x %d mixed operations (insert, edit, quick find, register entry)\n", clients, ops);
    // The garbage phase has already left pages on books 1 and 2 (300 each when all its posts
    // succeed), so the counter check needs this starting sum.
    const int pagesBefore =
        scalar(name, QStringLiteral("select sum(AMOUNT_PAGES) from T_BOOKS where CODE_BOOK <= 10")).toInt();
    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> procs;
    // All clients are started before any is waited for, so that they compete for the same rows.
    // The timer therefore also covers their start-up and login.
    for (int c = 0; c < clients; ++c) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--client"), QString::number(c), QStringLiteral("--ops"), QString::number(ops),
                  QStringLiteral("--dir"), programDir});
        procs.push_back(std::move(p));
    }
    std::map<QString, int> counts;
    int edits = 0, inserts = 0, entered = 0;
    for (auto& p : procs) {
        p->waitForFinished(-1);
        for (const QString& line : QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // value() gives an empty string for a missing field, so the empty piece after the last
            // newline matches no tag and is skipped.
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("COUNT"))
                counts[f.value(1)] += f.value(2).toInt();
            else if (f.value(0) == QLatin1String("EDITS"))
                edits += f.value(1).toInt();
            else if (f.value(0) == QLatin1String("INSERTS"))
                inserts += f.value(1).toInt();
            else if (f.value(0) == QLatin1String("ENTERED"))
                entered += f.value(1).toInt();
        }
        const QByteArray err = p->readAllStandardError();
        if (!err.trimmed().isEmpty())
            std::fprintf(stderr, "%s", err.constData());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Refused operations count as well: 10 clients with 500 each in 25 s give 200 operations/s.
    std::printf("  %d operations in %.1f s: %.0f operations/s\n", clients * ops, seconds, clients * ops / seconds);
    for (const auto& [k, n] : counts)
        std::printf("  %-60s %6d\n", qPrintable(k), n);

    // Lost or doubled: every successful edit counted once, every inserted
    // book present once, every book entered once.
    const int pages = scalar(name, QStringLiteral("select sum(AMOUNT_PAGES) from T_BOOKS where CODE_BOOK <= 10")).toInt()
                      - pagesBefore;
    const int books = scalar(name, QStringLiteral("select count(*) from T_BOOKS where NAME_BOOK starting with 'Клиент '")).toInt();
    const int distinctBooks = scalar(name, QStringLiteral(
        "select count(distinct NAME_BOOK) from T_BOOKS where NAME_BOOK starting with 'Клиент '")).toInt();
    // Rows without an inventory number are counted as registration rows, one expected per book;
    // rows with a number are expected once per number. Rows minus distinct values gives the
    // doubled ones, so 101 rows for 100 books show 1.
    const int regRows = scalar(name, QStringLiteral("select count(*) from INVENT_BOOK where INV_NUMBER is null")).toInt();
    const int regBooks = scalar(name, QStringLiteral(
        "select count(distinct CODE_BOOK) from INVENT_BOOK where INV_NUMBER is null")).toInt();
    const int invRows = scalar(name, QStringLiteral("select count(*) from INVENT_BOOK where INV_NUMBER is not null")).toInt();
    const int invNumbers = scalar(name, QStringLiteral(
        "select count(distinct INV_NUMBER) from INVENT_BOOK where INV_NUMBER is not null")).toInt();
    const int enteredBooks = scalar(name, QStringLiteral("select count(distinct CODE_BOOK) from INVENT_BOOK")).toInt();
    // If the desks report 1100 successful edits and the sum rose from 600 to 1695, the counter is
    // 1095 and 5 edits are lost.
    std::printf("  lost edits %d (counter %d, successful edits %d); lost inserts %d, doubled inserts %d\n",
                edits - pages, pages, edits, inserts - books, books - distinctBooks);
    std::printf("  register: books entered %d (by the desks %d), doubled registration rows %d, doubled "
                "inventory rows %d\n",
                enteredBooks, entered, regRows - regBooks, invRows - invNumbers);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, const QString& fallback) {
        const int i = int(args.indexOf(QString::fromLatin1(name)));
        // A name given last, without a value, falls back to the default. Names match whole
        // arguments, so --clients is not taken for --client.
        return i > 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    try {
        // Comes before any set-up: a client works on the database its parent has made and must not
        // create one.
        if (args.contains(QStringLiteral("--client")))
            return runClient(option("--dir", {}), option("--client", "0").toInt(), option("--ops", "500").toInt());
        const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
        if (server.isEmpty()) {
            std::fprintf(stderr, "bench_workstations: set SHELFWISE_TEST_SERVER=host:/dir and "
                                 "SHELFWISE_TEST_PASSWORD\n");
            return 2;
        }
        // The process id keeps the databases of runs started side by side on one machine apart.
        const QString name = server + QStringLiteral("/bench-ws-%1.fdb").arg(QCoreApplication::applicationPid());
        data::createCatalogue(name, options());
        seed(name);
        QTemporaryDir dir;
        // The trailing slash is needed, because the names below are appended as plain text. The
        // temporary directory is removed when dir goes out of scope, after the clients have
        // finished.
        const QString programDir = dir.filePath(QStringLiteral("program/"));
        QDir().mkpath(programDir + QStringLiteral("Basa"));
        // Clients are given only the directory, so this file is how they learn the name of the
        // database.
        data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {name});
        garbagePhase(name, programDir);
        loadPhase(name, programDir, option("--clients", "10").toInt(), option("--ops", "500").toInt());
        // By now the garbage phase's workstations are destroyed and every client has been waited
        // for, so none of them is still attached to the database.
        dbkit::dropDatabase(name, options());
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_workstations: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
