/*
 * Takes non-unique, unconstrained indexes out of use with ALTER INDEX and brings them back,
 * finding them in the system table RDB$INDICES. The constructor records in m_names each index it
 * managed to switch off; activate() works through that list from the front, and the destructor
 * calls it again for whatever is left. activateAll() works without that list and asks the
 * catalogue itself.
 */
#include "admin/InactiveIndexes.h"

#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

namespace admin {
namespace {

// Makes a delimited identifier, doubling inner quotes: A"B becomes "A""B". The name is spliced
// into the statement text, so an undoubled quote would end it early.
QString quoted(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

InactiveIndexes::InactiveIndexes(dbkit::Database& db, const QStringList& tables, const QStringList& kept)
    : m_db(db)
{
    if (!dbkit::isLocalDatabaseName(db.databaseName()))
        return;
    for (const QString& table : tables) {
        for (const QVariantList& row : dbkit::select(db, QStringLiteral(
                 "select trim(I.RDB$INDEX_NAME) from RDB$INDICES I "
                 "where I.RDB$RELATION_NAME = ? and coalesce(I.RDB$SYSTEM_FLAG, 0) = 0 "
                 "and coalesce(I.RDB$UNIQUE_FLAG, 0) = 0 and coalesce(I.RDB$INDEX_INACTIVE, 0) = 0 "
                 "and I.RDB$FOREIGN_KEY is null "
                 "and not exists (select 1 from RDB$RELATION_CONSTRAINTS C where C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                 "order by 1"), {table})) {
            const QString name = row.value(0).toString();
            if (kept.contains(name, Qt::CaseInsensitive))
                continue;
            try {
                dbkit::runScript(db, QStringLiteral("ALTER INDEX %1 INACTIVE").arg(quoted(name)));
                // Reached only when the ALTER did not throw, so an index the server refused to
                // switch off is not rebuilt later.
                m_names << name;
            } catch (const dbkit::Error&) {
                // Left active: the load is only slower.
            }
        }
    }
}

InactiveIndexes::~InactiveIndexes()
{
    try {
        activate();
    } catch (const dbkit::Error&) {
        // An index the server cannot build again stays inactive; "shelfwise-admin
        // reindex" builds it.
    }
}

void InactiveIndexes::activate()
{
    while (!m_names.isEmpty()) {
        const QString name = quoted(m_names.first());
        dbkit::runScript(m_db, QStringLiteral("ALTER INDEX %1 ACTIVE").arg(name));
        dbkit::runScript(m_db, QStringLiteral("SET STATISTICS INDEX %1").arg(name));
        // Dropped only after both statements succeeded. If either throws, the name stays first in
        // the list and the next call, such as the destructor's, starts with it again.
        m_names.removeFirst();
    }
}

QStringList InactiveIndexes::activateAll(dbkit::Database& db)
{
    QStringList names;
    for (const QVariantList& row : dbkit::select(db, QStringLiteral(
             "select trim(RDB$INDEX_NAME) from RDB$INDICES where coalesce(RDB$SYSTEM_FLAG, 0) = 0 "
             "and RDB$INDEX_INACTIVE = 1 order by 1")))
        names << row.value(0).toString();
    for (const QString& name : names) {
        dbkit::runScript(db, QStringLiteral("ALTER INDEX %1 ACTIVE").arg(quoted(name)));
        dbkit::runScript(db, QStringLiteral("SET STATISTICS INDEX %1").arg(quoted(name)));
    }
    return names;
}

} // namespace admin
