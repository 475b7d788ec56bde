// shelfwise-admin reindex: adds the plain indexes a catalogue made by an
// earlier version lacks, builds those a cut-off load left inactive, rebuilds the quick-find index and recomputes the
// index statistics, e.g. after a large import or many edits.

#include "admin/Command.h"
#include "admin/InactiveIndexes.h"
#include "admin/OneTransaction.h"
#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Checks the whole argument list before connecting. Missing and inactive indexes are dealt with
// first and the statistics last, so that the recomputation also sees the indexes just added or
// built.
int reindex(const QStringList& args)
{
    QString database;
    dbkit::CreateOptions options;
    // The environment gives the default; a --password found later overwrites it.
    options.password = qEnvironmentVariable("ISC_PASSWORD");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i on by reference, so a value is not taken for the next argument: with "--user X
        // db" the call at i = 0 returns X and the loop goes on at db.
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                admin::fail(QStringLiteral("option %1 needs a value").arg(a));
            return args[++i];
        };
        if (a == QLatin1String("--user"))
            options.user = value();
        else if (a == QLatin1String("--password"))
            options.password = value();
        else if (a.startsWith(QLatin1String("--")))
            admin::fail(QStringLiteral("unknown option '%1'").arg(a));
        else if (database.isEmpty())
            database = a;
        else
            admin::fail(QStringLiteral("unexpected argument '%1'").arg(a));
    }
    if (database.isEmpty())
        admin::fail(QStringLiteral("no database given"));

    dbkit::Session session(database, options);
    dbkit::Database& db = session.database();
    // Started once connected, so the time printed covers the index work but not the login.
    QElapsedTimer timer;
    timer.start();
    for (const QString& index : data::addMissingIndexes(db))
        std::printf("index %s added\n", qPrintable(index));
    for (const QString& index : admin::InactiveIndexes::activateAll(db))
        std::printf("index %s built\n", qPrintable(index));
    // Declared outside the lambda, which fills it by reference, because the summary is printed
    // after the transaction has ended.
    data::FindIndexSummary s;
    admin::inOneTransaction(db, [&] {
        s = data::rebuildFindIndex(db);
        data::recomputeIndexStatistics(db);
    });
    // The kilobytes are a whole-number division and round down: 2047 bytes print as 1 KB.
    std::printf("quick-find index: %lld values, %lld postings in %d rows (%lld KB); statistics recomputed; %.1f s\n",
                s.codes, s.postings, s.rows, s.bytes / 1024, timer.nsecsElapsed() / 1e9);
    return 0;
}

const admin::CommandRegistration registration{{
    "reindex",
    "shelfwise-admin reindex DATABASE [--user NAME] [--password PW]\n"
    "    добавляет недостающие простые индексы, включает отключённые, перестраивает\n"
    "    указатель быстрого поиска и пересчитывает статистику индексов",
    reindex,
}};

} // namespace
