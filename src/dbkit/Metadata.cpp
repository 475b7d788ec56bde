/*
 * Answers questions about tables, procedures and statement plans, keeping the answers in a Cache
 * object attached to the connection. The first question about a table reads all user tables at
 * once, and procedures work the same way with their own flag. A name missing after that is asked
 * for singly and kept only if found. Look-ups compare names exactly, so callers pass them as the
 * catalogue stores them; storedName() turns a name written in a statement into that form and
 * quotedName() turns it back.
 */
#include "dbkit/Metadata.h"

#include "dbkit/Database.h"
#include "dbkit/SqlExec.h"

#include <QHash>
#include <QObject>

namespace dbkit::metadata {

namespace {

// Lives as a child of the connection and forgets everything when it closes
// or attaches again (another catalogue, a changed schema).
class Cache : public QObject {
public:
    // The class has no Q_OBJECT macro, so findChild() cannot tell it from another QObject by type;
    // the object name is what identifies it.
    explicit Cache(Database* database)
        : QObject(database)
    {
        setObjectName(QStringLiteral("dbkit-metadata"));
        // The flags are reset together with the hashes: a flag left true over an empty hash would
        // make every later name cost a statement of its own.
        QObject::connect(database, &Database::connectedChanged, this, [this] {
            tables.clear();
            procedures.clear();
            plans.clear();
            loaded = false;
            proceduresLoaded = false;
        });
    }
    bool loaded = false;
    bool proceduresLoaded = false;
    QHash<QString, TableInfo> tables;
    QHash<QString, ProcedureInfo> procedures;
    QHash<QString, bool> plans;
};

// The new object is owned by the connection through its parent and is deleted with it.
Cache* cacheOf(Database* database)
{
    auto* cache = database->findChild<Cache*>(QStringLiteral("dbkit-metadata"), Qt::FindDirectChildrenOnly);
    return cache ? cache : new Cache(database);
}

// User tables' columns with the position of each in the primary key (null
// for none), in the tables' order: all of them (one request, its rows in a
// few fetches) or, with the condition "= ?", one.
const QString kTables = QStringLiteral(
    "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
    "CASE WHEN f.RDB$COMPUTED_BLR IS NULL THEN 0 ELSE 1 END, "
    "(SELECT s.RDB$FIELD_POSITION FROM RDB$RELATION_CONSTRAINTS c "
    "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
    "WHERE c.RDB$RELATION_NAME = rf.RDB$RELATION_NAME AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
    "AND s.RDB$FIELD_NAME = rf.RDB$FIELD_NAME) "
    "FROM RDB$RELATION_FIELDS rf "
    "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
    "WHERE rf.RDB$RELATION_NAME %1 "
    "ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION");
// The first question reads every table but the system's own.
const QString kAllTables = kTables.arg(QStringLiteral("IS NOT NULL AND COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0"));
// Without the system flag test, so system tables can be found by name. It must stay below kTables,
// as globals of one source file are initialised in the order they are written.
const QString kOneTable = kTables.arg(QStringLiteral("= ?"));

// Columns are appended in the order the rows arrive, so `into` must not already hold a table being
// read, or its columns would appear twice.
void read(Database* database, const QString& sql, const QList<QVariant>& values, QHash<QString, TableInfo>& into)
{
    QHash<QString, QList<QPair<int, QString>>> keys;
    const auto rows = sqlexec::run(database, sql, values);
    while (rows->next()) {
        const QString table = rows->value(0).toString();
        Column c;
        c.name = rows->value(1).toString();
        c.blob = rows->value(2).toInt() == 261;  // blr_blob
        c.computed = rows->value(3).toInt() != 0;
        into[table].columns << c;
        if (rows->value(4).isValid())
            keys[table] << qMakePair(rows->value(4).toInt(), c.name);
    }
    // The key's order may differ from the order of the columns. If A comes first in the table but
    // has key position 1 and B has 0, the pairs (1, A) and (0, B) sort to the primary key B, A.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        std::sort(it->begin(), it->end());
        QStringList& key = into[it.key()].primaryKey;
        key.clear();
        for (const auto& k : std::as_const(*it))
            key << k.second;
    }
}

// Every procedure with its parameters (a procedure without any comes once,
// with a null name).
const QString kAllProcedures = QStringLiteral(
    "SELECT TRIM(p.RDB$PROCEDURE_NAME), TRIM(pp.RDB$PARAMETER_NAME), pp.RDB$PARAMETER_TYPE "
    "FROM RDB$PROCEDURES p "
    "LEFT JOIN RDB$PROCEDURE_PARAMETERS pp ON pp.RDB$PROCEDURE_NAME = p.RDB$PROCEDURE_NAME "
    "AND pp.RDB$PACKAGE_NAME IS NOT DISTINCT FROM p.RDB$PACKAGE_NAME "
    "WHERE p.RDB$PACKAGE_NAME IS NULL AND p.RDB$PROCEDURE_NAME %1 "
    "ORDER BY 1, pp.RDB$PARAMETER_TYPE, pp.RDB$PARAMETER_NUMBER");

void readProcedures(Database* database, const QString& sql, const QList<QVariant>& values,
                    QHash<QString, ProcedureInfo>& into)
{
    const auto rows = sqlexec::run(database, sql, values);
    while (rows->next()) {
        ProcedureInfo& info = into[rows->value(0).toString()];
        // Set before the parameter is looked at, so a procedure without parameters still counts as
        // existing. Parameters keep their order because the statement sorts by type and then by
        // number.
        info.exists = true;
        if (!rows->value(1).isValid())
            continue;
        (rows->value(2).toInt() == 0 ? info.inputs : info.outputs) << rows->value(1).toString();
    }
}

} // namespace

// An unknown name returns an info whose `exists` is false. That answer is not kept, so a procedure
// created later is found the next time it is asked for.
ProcedureInfo procedure(Database* database, const QString& storedName)
{
    Cache* cache = cacheOf(database);
    if (!cache->proceduresLoaded) {
        readProcedures(database, kAllProcedures.arg(QStringLiteral("IS NOT NULL")), {}, cache->procedures);
        cache->proceduresLoaded = true;
    }
    auto it = cache->procedures.constFind(storedName);
    if (it != cache->procedures.constEnd())
        return *it;
    QHash<QString, ProcedureInfo> one;
    readProcedures(database, kAllProcedures.arg(QStringLiteral("= ?")), {storedName}, one);
    const ProcedureInfo info = one.value(storedName);
    if (info.exists)
        cache->procedures.insert(storedName, info);
    return info;
}

// An unquoted abc becomes ABC, while "My ""x""" in quotes keeps its letter case and becomes My
// "x". The length test keeps a lone quote character from counting as both the opening and the
// closing one.
QString storedName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.size() > 1 && trimmed.startsWith(QLatin1Char('"')) && trimmed.endsWith(QLatin1Char('"')))
        return trimmed.mid(1, trimmed.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return trimmed.toUpper();
}

// Doubles the quotes inside the name, so storedName() applied to the result gives the same name
// back.
QString quotedName(const QString& storedName)
{
    QString copy = storedName;
    copy.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + copy + QLatin1Char('"');
}

TableInfo table(Database* database, const QString& storedName)
{
    Cache* cache = cacheOf(database);
    if (!cache->loaded) {
        read(database, kAllTables, {}, cache->tables);
        cache->loaded = true;
    }
    auto it = cache->tables.constFind(storedName);
    if (it != cache->tables.constEnd())
        return *it;
    // A system table, or one made after the first question.
    QHash<QString, TableInfo> one;
    read(database, kOneTable, {storedName}, one);
    const TableInfo info = one.value(storedName);
    // No columns means there is no such table. This is not kept, so the next question asks the
    // server again.
    if (!info.columns.isEmpty())
        cache->tables.insert(storedName, info);
    return info;
}

// The exact statement text is the key: the same statement with other spacing is asked for anew. An
// answer stays until the connection's state changes, even if the indexes change meanwhile.
bool planSorts(Database* database, const QString& sql)
{
    Cache* cache = cacheOf(database);
    auto it = cache->plans.constFind(sql);
    if (it != cache->plans.constEnd())
        return *it;
    const bool sorts = sqlexec::plan(database, sql).contains(QLatin1String("SORT"), Qt::CaseInsensitive);
    cache->plans.insert(sql, sorts);
    return sorts;
}

} // namespace dbkit::metadata
