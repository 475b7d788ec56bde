#pragma once
// The quick-find index (sql/findindex.sql) built in bulk, and the index
// statistics the server's optimizer plans with. Both run in the connection's
// current transaction; the caller commits.

#include <QSqlDatabase>

namespace data {

struct FindIndexSummary {
    qint64 codes = 0;     // values indexed, over every criterion
    qint64 postings = 0;  // (gram, code) pairs
    qint64 bytes = 0;     // packed size of the posting lists
    int rows = 0;         // rows written to T_FIND_LIST
};

// Reads every searched value with the server's own upper-casing, writes the
// packed posting lists anew and clears what the triggers recorded since the
// last rebuild. Throws dbkit::Error.
FindIndexSummary rebuildFindIndex(const QSqlDatabase& db);

// SET STATISTICS for every index of the catalogue: without it the optimizer
// takes every index as equally selective. Throws dbkit::Error.
void recomputeIndexStatistics(const QSqlDatabase& db);

// Switches the index triggers off for the rest of the current transaction,
// for a bulk load that calls rebuildFindIndex() before it commits.
void suspendFindIndexTriggers(const QSqlDatabase& db);

} // namespace data
