// A server catalogue with desks open all day.
//
// 1. Garbage: two desks started as the program starts (every list open, the
//    book list read in part), one idle, the other posting 2,000 edits of one
//    book. After 500, 1,000 and 2,000 edits: the back versions of T_BOOKS
//    (total, and of the most edited record) from the server's statistics,
//    and MON$DATABASE's next transaction minus the oldest snapshot. Three
//    idle desks: as built (lists continued by key); with every list keeping
//    its cursor (in its read-only transaction); and for reference a desk
//    whose transaction stays open, as every desk's did while writes were
//    committed retaining their cursors.
// 2. Scrolling: the book list of 10^5 books (its start-up statement) read
//    from first to last, by next() and by fetchMore(100) as a grid does,
//    continued by key beside the statement's cursor held open.
//
//   SHELFWISE_TEST_SERVER=host:/dir SHELFWISE_TEST_PASSWORD=...
//   bench_lean [--books N] [--edits N]

#include "admin/Catalogue.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Operation.h"
#include "dbkit/Query.h"
#include "dbkit/Sql.h"
#include "dbkit/WalkScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

dbkit::CreateOptions options()
{
    dbkit::CreateOptions o;
    o.password = qEnvironmentVariable("SHELFWISE_TEST_PASSWORD");
    return o;
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QVariant scalar(const QString& name, const QString& sql)
{
    try {
        dbkit::Session db(name, options());
        return db.scalar(sql);
    } catch (const dbkit::Error&) {
        return {};
    }
}

QString catalogue(const QString& server, const QString& tag, int books)
{
    const QString name = server + QStringLiteral("/bench-lean-%1-%2.fdb").arg(tag).arg(QCoreApplication::applicationPid());
    data::createCatalogue(name, options());
    {
        dbkit::Session db(name, options());
        admin::generateBooks(db.database(), books, false);
    }
    return name;
}

std::unique_ptr<TDM_frm> workstation(const QString& programDir)
{
    auto dm = std::make_unique<TDM_frm>();
    dm->programDir = programDir;
    const QString password = options().password;
    dm->login = [password](const QString&, const QString&) -> std::optional<QString> { return password; };
    dm->DataModuleCreate();
    return dm;
}

QString programDirFor(QTemporaryDir& dir, const QString& name, const QString& tag)
{
    const QString programDir = dir.filePath(tag + QStringLiteral("/"));
    QDir().mkpath(programDir + QStringLiteral("Basa"));
    data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {name});
    return programDir;
}

QString garbageLine(const QString& name)
{
    const QString gap = scalar(name, QStringLiteral(
        "select MON$NEXT_TRANSACTION || ' - ' || MON$OLDEST_SNAPSHOT || ' = ' || "
        "(MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT) from MON$DATABASE")).toString();
    const dbkit::RecordVersions v = dbkit::recordVersions(name, QStringLiteral("T_BOOKS"), options());
    return QStringLiteral("back versions %1 (most on one record %2); next - oldest snapshot: %3")
        .arg(v.total, 5).arg(v.max, 5).arg(gap);
}

enum class Idle { Keyed, HeldCursors, OpenTransaction };

void garbage(const QString& server, QTemporaryDir& dir, int edits)
{
    say(QStringLiteral("Garbage: an idle desk open, another desk posting %1 edits of one book").arg(edits));
    for (Idle idle : {Idle::Keyed, Idle::HeldCursors, Idle::OpenTransaction}) {
        const char* what = idle == Idle::Keyed         ? "idle desk as built (lists continued by key):"
                           : idle == Idle::HeldCursors ? "idle desk keeping its lists' cursors:"
                                                       : "reference, idle desk with its transaction open:";
        const QString name = catalogue(server, QStringLiteral("gc"), 2000);
        const QString programDir = programDirFor(dir, name, QStringLiteral("gc"));
        dbkit::Dataset::setContinueByKey(idle != Idle::HeldCursors);
        auto idleDesk = workstation(programDir);
        idleDesk->tBooks->setCurrentRow(150);  // read in part, as a librarian left it
        std::unique_ptr<dbkit::Operation> open;
        if (idle == Idle::OpenTransaction)
            open = std::make_unique<dbkit::Operation>(*idleDesk->C_TR);
        dbkit::Dataset::setContinueByKey(true);
        auto posting = workstation(programDir);
        posting->tBooks->first();
        say(QStringLiteral("  %1").arg(QString::fromLatin1(what)));
        QStringList holding;
        for (const dbkit::Dataset* d : idleDesk->findChildren<dbkit::Dataset*>())
            if (d->active() && d->holdsCursor())
                holding << d->objectName();
        dbkit::Query own;
        own.setDatabase(idleDesk->C_DB);
        own.setSql(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        own.open();
        const QString attachment = own.fields().first()->value().toString();
        own.close();
        say(QStringLiteral("    idle desk: lists holding their cursor: %1; its transactions alive: %2")
                .arg(holding.isEmpty() ? QStringLiteral("none") : holding.join(QStringLiteral(", ")))
                .arg(scalar(name, QStringLiteral("select count(*) || ' (read-only: ' || "
                                                 "sum(iif(MON$READ_ONLY = 1, 1, 0)) || ')' from MON$TRANSACTIONS "
                                                 "where MON$ATTACHMENT_ID = %1").arg(attachment)).toString()));
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= edits; ++i) {
            posting->tBooks->edit();
            posting->tBooks->field(QStringLiteral("AMOUNT_PAGES"))->setValue(i);
            posting->tBooks->post();
            if (i == edits / 4 || i == edits / 2 || i == edits)
                say(QStringLiteral("    after %1 edits (%2 ms): %3")
                        .arg(i, 5).arg(timer.elapsed(), 6).arg(garbageLine(name)));
        }
        open.reset();
        posting.reset();
        idleDesk.reset();
        dbkit::dropDatabase(name, options());
    }
}

double scrollMs(TDM_frm& dm, bool keyed, bool byNext, int& rows, int& statements)
{
    dbkit::Dataset::setContinueByKey(keyed);
    dbkit::Query* books = dm.tBooks;
    books->close();
    books->open();
    QElapsedTimer timer;
    timer.start();
    if (byNext) {
        // As a report walks it: the details stand still meanwhile.
        dbkit::WalkScope walk(books);
        rows = 0;
        for (books->first(); !books->eof(); books->next())
            ++rows;
    } else {
        while (books->fetchMore(100) > 0) {
        }
        rows = books->fetchedRowCount();
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    statements = books->continuations();
    dbkit::Dataset::setContinueByKey(true);
    return ms;
}

void scrolling(const QString& server, QTemporaryDir& dir, int bookCount)
{
    say(QStringLiteral("Scrolling: the book list of %1 books, first to last").arg(bookCount));
    QElapsedTimer made;
    made.start();
    const QString name = catalogue(server, QStringLiteral("scroll"), bookCount);
    say(QStringLiteral("  (catalogue generated in %1 s)").arg(made.elapsed() / 1000.0, 0, 'f', 1));
    auto dm = workstation(programDirFor(dir, name, QStringLiteral("scroll")));
    for (bool byNext : {true, false}) {
        double best[2] = {1e300, 1e300};
        int rows[2] = {0, 0}, statements[2] = {0, 0};
        // Alternating, best of three each, so the server's cache warms both alike.
        for (int round = 0; round < 3; ++round)
            for (int keyed = 0; keyed < 2; ++keyed)
                best[keyed] = qMin(best[keyed], scrollMs(*dm, keyed == 1, byNext, rows[keyed], statements[keyed]));
        say(QStringLiteral("  %1: continued by key %2 ms (%3 rows, %4 statements); cursor held %5 ms (%6 rows); "
                           "ratio %7 (goal <= 1.5)")
                .arg(byNext ? QStringLiteral("next() walk       ") : QStringLiteral("fetchMore(100), grid"))
                .arg(best[1], 0, 'f', 0).arg(rows[1]).arg(statements[1])
                .arg(best[0], 0, 'f', 0).arg(rows[0])
                .arg(best[1] / best[0], 0, 'f', 2));
    }
    dm.reset();
    dbkit::dropDatabase(name, options());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto option = [&](const char* name, int fallback) {
        const int i = int(args.indexOf(QString::fromLatin1(name)));
        return i > 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
    };
    const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
    if (server.isEmpty()) {
        std::fprintf(stderr, "bench_lean: set SHELFWISE_TEST_SERVER=host:/dir and SHELFWISE_TEST_PASSWORD\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        garbage(server, dir, option("--edits", 2000));
        scrolling(server, dir, option("--books", 100000));
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_lean: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
