#pragma once
// The quick-find index (sql/findindex.sql) built in bulk, and the index
// statistics the server's optimizer plans with. Both run in the connection's
// current transaction; the caller commits.

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace data {

struct FindIndexSummary {
    qint64 codes = 0;     // values indexed, over every criterion
    qint64 postings = 0;  // (gram, code) pairs
    qint64 bytes = 0;     // packed size of the posting lists
    int rows = 0;         // rows written to T_FIND_LIST
};

// The statements a rebuild runs, on the connection whose transaction holds
// the load: the tools' Qt connection, or the program's own (dbkit), so the
// window's import packs the index as the admin tool's does.
class FindIndexStatements {
public:
    virtual ~FindIndexStatements() = default;
    // Runs `sql` with its '?' marks bound to `values` in order.
    virtual void run(const QString& sql, const QVariantList& values = {}) = 0;
    // Hands every row of the select `sql` to `row`, in order, one at a time.
    virtual void forEachRow(const QString& sql, const std::function<void(const QVariantList& row)>& row) = 0;
};

// Reads every searched value with the server's own upper-casing, writes the
// packed posting lists anew and clears what the triggers recorded since the
// last rebuild. Throws dbkit::Error.
FindIndexSummary rebuildFindIndex(const QSqlDatabase& db);
FindIndexSummary rebuildFindIndex(FindIndexStatements& statements);

// SET STATISTICS for every index of the catalogue: without it the optimizer
// takes every index as equally selective. Throws dbkit::Error.
void recomputeIndexStatistics(const QSqlDatabase& db);
void recomputeIndexStatistics(FindIndexStatements& statements);

// Creates the plain (not unique) indexes of the catalogue's schema that the
// database lacks, e.g. the name and descending indexes a catalogue made by
// an earlier version has not got; each in a transaction of its own, so the
// connection must have none open. Returns the names created. Unique indexes
// are left alone: existing rows may break them. Throws dbkit::Error.
QStringList addMissingIndexes(const QSqlDatabase& db);

// Switches the index triggers off for the rest of the current transaction,
// for a bulk load that calls rebuildFindIndex() before it commits.
void suspendFindIndexTriggers(const QSqlDatabase& db);

} // namespace data
