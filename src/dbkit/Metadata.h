#pragma once
// What the kit needs to know of the catalogue's tables and statements, asked
// once per connection instead of once per list: the columns and primary
// keys of every table in one statement, and whether the server's plan for a
// statement sorts. Across a network each question is a request and its
// answer; a desk opening twenty lists would otherwise ask forty times.
// Internal to the kit.

#include <QList>
#include <QString>
#include <QStringList>

namespace dbkit {

class Database;

namespace metadata {

struct Column {
    QString name;
    bool blob = false;
    bool computed = false;
};

struct TableInfo {
    QList<Column> columns;    // in the table's order
    QStringList primaryKey;   // in the key's order; empty for none
};

// An identifier as the system tables spell it: a quoted name as written
// (doubled quotes single), any other in capitals.
QString storedName(const QString& name);
// The other way: a stored name as a statement writes it (quoted, quotes
// doubled), so any name reads back as it is stored.
QString quotedName(const QString& storedName);

// The table (or view) `storedName` (as RDB$RELATIONS spells it), read with
// all others on the connection's first question; a table made since then
// is read on its own. Empty columns: no such table. Throws Error.
TableInfo table(Database* database, const QString& storedName);

struct ProcedureInfo {
    bool exists = false;
    QStringList inputs;   // parameter names in order
    QStringList outputs;
};

// The stored procedure `storedName`, read with all others on the first
// question (as table()). Throws Error.
ProcedureInfo procedure(Database* database, const QString& storedName);

// Whether the server's plan of `sql` sorts (the plan names SORT), asked once
// per text and connection. Throws Error.
bool planSorts(Database* database, const QString& sql);

} // namespace metadata
} // namespace dbkit
