// shelfwise-admin generate beside a bare insert loop of the same rows, in the
// same run. For each size:
//  (b) generate: a fresh local catalogue takes N books as the command gives
//      them (forced writes off for the load, one transaction, quick-find
//      index rebuilt, index statistics), each step timed;
//  (a) the bare loop: every row (b) wrote to the reference lists, T_BOOKS
//      and the five link tables is spooled to a file, and a second fresh
//      catalogue takes the same rows through dbkit: one prepared insert per
//      table, one execute per row, one transaction, forced writes off, the
//      index and history triggers switched off as (b) switches them, and
//      nothing else. Reading the spool is timed apart and left out.
// Each size runs in a process of its own, so the peak memory is its own.
// With --anatomy, the bare loop runs again on catalogues stripped step by
// step (their triggers off, then their plain indexes, their foreign keys,
// their primary keys and unique indexes), so the differences tell what
// the engine spends on each.
//   bench_generate [--books N ...] [--keep DIR] [--anatomy]   default: --books 100000 --books 1000000

#include "admin/Catalogue.h"
#include "admin/InactiveIndexes.h"
#include "data/FindIndex.h"
#include "data/Schema.h"
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Sql.h"

#include "ProcessStatus.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using bench::statusKb;

// The tables generate writes, masters before the rows naming them; `key` is
// set for a list a fresh catalogue already holds rows of.
struct Table {
    const char* name;
    const char* columns;
    const char* key;
};
const Table tables[] = {
    {"T_YEAR", "CODE_YEAR, \"YEAR\"", "CODE_YEAR"},
    {"T_ISSUE", "CODE_ISSUE, ISSUE", "CODE_ISSUE"},
    {"T_CATEGORY_AUT", "CODE_CATEGORY_AUT, CATEGORY_AUT", "CODE_CATEGORY_AUT"},
    {"T_PUBLISHING_HOUSE", "CODE_PUBLISHING, PUBLISHING_HOUSE", "CODE_PUBLISHING"},
    {"T_AUTORS", "CODE_AUTOR, AUTOR", "CODE_AUTOR"},
    {"T_HEADING", "CODE_HEADING, HEADING", "CODE_HEADING"},
    {"T_SERIES", "CODE_SERIES, SERIES", "CODE_SERIES"},
    {"T_PREDMET", "CODE_PREDMET, PREDMET", "CODE_PREDMET"},
    {"T_AUTORS_SIGN", "CODE_AUTORS_SIGN, AUTORS_SIGN", "CODE_AUTORS_SIGN"},
    {"T_BOOKS", "CODE_BOOK, NAME_BOOK, CODE_PUBLISHING, CODE_YEAR, AMOUNT_PAGES, CODE_ISSUE, SUMMARY, NOTE, INDE_, "
                "PADDING_INDEX, CODE_AUTOR_SIGN, AMOUNT_VOLUMES, AMOUNT_COPIES, DATA", nullptr},
    {"T_AUTORS_BOOK", "CODE_BOOK, CODE_AUTOR, CODE_CATEGORY_AUT", nullptr},
    {"T_BETW_HEADING", "CODE_BOOK, CODE_HEADING", nullptr},
    {"T_BETW_SERIES", "CODE_BOOK, CODE_SERIES", nullptr},
    {"T_BETW_PREDMET", "CODE_BOOK, CODE_PREDMET", nullptr},
    {"T_BETW_INV_NUMBER", "CODE_BOOK, INV_NUMBER", nullptr},
};

int columnCount(const Table& t)
{
    return int(QByteArray(t.columns).count(',')) + 1;
}

// Writes every row of `from` that a fresh catalogue (`fresh`) lacks to the
// spool: per table its row count, then the rows' values. Returns the rows.
qint64 spool(const QString& from, const QString& fresh, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QDataStream out(&file);
    dbkit::Session freshSession(fresh);
    dbkit::Session source(from);
    qint64 total = 0;
    for (const Table& t : tables) {
        QString sql = QStringLiteral("select %1 from %2").arg(QLatin1String(t.columns), QLatin1String(t.name));
        if (t.key)
            sql += QStringLiteral(" where %1 > %2")
                       .arg(QLatin1String(t.key))
                       .arg(freshSession.scalar(QStringLiteral("select coalesce(max(%1), 0) from %2")
                                                    .arg(QLatin1String(t.key), QLatin1String(t.name))).toInt());
        const qint64 count = source.scalar(QStringLiteral("select count(*) from (%1)").arg(sql)).toLongLong();
        out << count;
        source.forEachRow(sql, {}, [&](const QVariantList& row) {
            for (const QVariant& v : row)
                out << v;
        });
        total += count;
    }
    return total;
}

struct Bare {
    double seconds = 0;  // inserts and commit, spool reading left out
    double reading = 0;
    double commit = 0;
    double books = 0;    // of which the rows of T_BOOKS, reading left out
    qint64 rows = 0;
};

// Hands every spooled row to `row` with its table's insert.
void replay(const QString& path, const std::function<void(const QString&, const QVariantList&)>& row,
            double* booksSeconds = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    QDataStream in(&file);
    QVariantList values;
    for (const Table& t : tables) {
        const int columns = columnCount(t);
        QString marks = QStringLiteral("?");
        for (int c = 1; c < columns; ++c)
            marks += QStringLiteral(", ?");
        const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                                   .arg(QLatin1String(t.name), QLatin1String(t.columns), marks);
        qint64 count = 0;
        in >> count;
        QElapsedTimer timer;
        timer.start();
        const bool books = qstrcmp(t.name, "T_BOOKS") == 0;
        for (qint64 r = 0; r < count; ++r) {
            values.resize(columns);
            for (int c = 0; c < columns; ++c)
                in >> values[c];
            row(insert, values);
        }
        if (books && booksSeconds)
            *booksSeconds += timer.nsecsElapsed() / 1e9;
    }
}

QStringList loadedTables()
{
    QStringList names;
    for (const Table& t : tables)
        names << QLatin1String(t.name);
    return names;
}

// Takes away, on the catalogue `name`, what the steps up to `step` take:
// 1 the triggers of the loaded tables, 2 their plain indexes, 3 their
// foreign keys, 4 their primary keys and unique indexes.
void strip(const QString& name, int step)
{
    dbkit::Session session(name);
    const QStringList loaded = loadedTables();
    const auto each = [&](const QString& sql, const QString& ddl) {
        QStringList statements;
        for (const QString& table : loaded)
            for (const QVariantList& row : session.select(sql, {table}))
                statements << QString(ddl).replace(QLatin1String("{table}"), table).replace(QLatin1String("{name}"), row.value(0).toString());
        for (const QString& statement : statements)
            session.runScript(statement);
    };
    if (step >= 1)
        each(QStringLiteral("select trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS where RDB$RELATION_NAME = ? "
                            "and coalesce(RDB$SYSTEM_FLAG, 0) = 0"),
             QStringLiteral("ALTER TRIGGER {name} INACTIVE"));
    if (step >= 2)
        each(QStringLiteral("select trim(I.RDB$INDEX_NAME) from RDB$INDICES I where I.RDB$RELATION_NAME = ? "
                            "and coalesce(I.RDB$SYSTEM_FLAG, 0) = 0 and coalesce(I.RDB$UNIQUE_FLAG, 0) = 0 "
                            "and I.RDB$FOREIGN_KEY is null and not exists (select 1 from RDB$RELATION_CONSTRAINTS C "
                            "where C.RDB$INDEX_NAME = I.RDB$INDEX_NAME)"),
             QStringLiteral("ALTER INDEX {name} INACTIVE"));
    if (step >= 3)
        each(QStringLiteral("select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = ? "
                            "and RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
             QStringLiteral("ALTER TABLE {table} DROP CONSTRAINT {name}"));
    if (step >= 4) {
        // Keys others refer to go once the foreign keys have gone.
        session.runScript(QStringLiteral("DROP INDEX T_BETW_INV_NUMBER_IDX1"));
        each(QStringLiteral("select trim(RDB$CONSTRAINT_NAME) from RDB$RELATION_CONSTRAINTS C where C.RDB$RELATION_NAME = ? "
                            "and C.RDB$CONSTRAINT_TYPE in ('PRIMARY KEY', 'UNIQUE') and not exists (select 1 from "
                            "RDB$REF_CONSTRAINTS R join RDB$RELATION_CONSTRAINTS F on F.RDB$CONSTRAINT_NAME = R.RDB$CONSTRAINT_NAME "
                            "where R.RDB$CONST_NAME_UQ = C.RDB$CONSTRAINT_NAME)"),
             QStringLiteral("ALTER TABLE {table} DROP CONSTRAINT {name}"));
    }
}

Bare bareLoop(const QString& spoolPath, const QString& name)
{
    Bare bare;
    QElapsedTimer timer;
    timer.start();
    double booksReading = 0;
    replay(spoolPath, [&](const QString&, const QVariantList&) { ++bare.rows; }, &booksReading);
    bare.reading = timer.nsecsElapsed() / 1e9;

    dbkit::setForcedWrites(name, false);
    dbkit::Session session(name);
    timer.restart();
    data::suspendFindIndexTriggers(session.database());
    session.exec(QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'HISTORY_OFF', '1') from rdb$database"));
    replay(spoolPath, [&](const QString& insert, const QVariantList& values) { session.exec(insert, values); },
           &bare.books);
    bare.books -= booksReading;
    const double inserted = timer.nsecsElapsed() / 1e9;
    session.commit();
    bare.seconds = timer.nsecsElapsed() / 1e9 - bare.reading;
    bare.commit = timer.nsecsElapsed() / 1e9 - inserted;
    return bare;
}

int runOne(int books, const QString& keep, bool anatomy)
{
    QTemporaryDir temporary;
    const QString dir = keep.isEmpty() ? temporary.path() : keep;
    const QString generated = QDir(dir).filePath(QStringLiteral("generated-%1.fdb").arg(books));
    const QString bare = QDir(dir).filePath(QStringLiteral("bare-%1.fdb").arg(books));
    const QString fresh = QDir(dir).filePath(QStringLiteral("fresh-%1.fdb").arg(books));
    const QString spoolPath = QDir(dir).filePath(QStringLiteral("rows-%1.spool").arg(books));
    for (const QString& f : {generated, bare, fresh, spoolPath})
        QFile::remove(f);
    data::createCatalogue(generated);
    data::createCatalogue(bare);
    data::createCatalogue(fresh);

    // (b) generate, as the command runs it.
    admin::GenerateSteps steps;
    QElapsedTimer timer;
    timer.start();
    {
        dbkit::Session session(generated);
        const dbkit::CreateOptions login;
        admin::generateBooks(session.database(), books, true, &login, &steps);
    }
    const double generateSeconds = timer.nsecsElapsed() / 1e9;
    const long generatePeakKb = statusKb("VmHWM:");

    // (a) the bare loop over the same rows.
    timer.restart();
    const qint64 rows = spool(generated, fresh, spoolPath);
    const double spoolSeconds = timer.nsecsElapsed() / 1e9;
    const Bare b = bareLoop(spoolPath, bare);

    std::printf("== %d books: %lld rows (lists, books, links)\n", books, rows);
    std::printf("generate   %8.1f s   peak RSS %ld MB\n", generateSeconds, generatePeakKb / 1024);
    for (const auto& [step, seconds] : steps)
        std::printf("  %-20s %8.2f s\n", qPrintable(step), seconds);
    std::printf("bare loop  %8.1f s   (%.0f rows/s; of which T_BOOKS %.1f s; commit %.2f s; reading the spool %.1f s "
                "left out; spooled in %.1f s)\n",
                b.seconds, b.rows / std::max(b.seconds, 1e-6), b.books, b.commit, b.reading, spoolSeconds);
    std::printf("ratio generate / bare loop: %.2f\n", generateSeconds / std::max(b.seconds, 1e-6));
    std::fflush(stdout);
    if (anatomy) {
        static const char* const stripped[] = {"", "triggers off", "and plain indexes off", "and foreign keys dropped",
                                               "and primary keys, unique indexes dropped"};
        double previous = b.seconds;
        for (int step = 1; step <= 4; ++step) {
            const QString copy = QDir(dir).filePath(QStringLiteral("stripped-%1.fdb").arg(books));
            QFile::remove(copy);
            data::createCatalogue(copy);
            strip(copy, step);
            const Bare s = bareLoop(spoolPath, copy);
            std::printf("bare loop, %-42s %8.1f s   (%.1f s less)\n", stripped[step], s.seconds, previous - s.seconds);
            std::fflush(stdout);
            previous = s.seconds;
            QFile::remove(copy);
        }
    }
    // Only the generated catalogue is kept, with --keep.
    for (const QString& f : {spoolPath, bare, fresh})
        QFile::remove(f);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString keep;
    QList<int> sizes;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--books"))
            sizes << args[++i].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = args[++i];
        else if (args[i] == QLatin1String("--one"))
            return runOne(args[i + 1].toInt(), args.value(i + 2) == QLatin1String("-") ? QString() : args.value(i + 2),
                          args.contains(QStringLiteral("--anatomy")));
    }
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    for (int books : sizes) {
        // A process per size: its peak memory is its own.
        QStringList child{QStringLiteral("--one"), QString::number(books), keep.isEmpty() ? QStringLiteral("-") : keep};
        if (args.contains(QStringLiteral("--anatomy")))
            child << QStringLiteral("--anatomy");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), child);
        p.waitForFinished(-1);
        if (p.exitCode() != 0)
            return p.exitCode();
    }
    return 0;
}
