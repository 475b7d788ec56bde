#pragma once
// The quick-find index (sql/findindex.sql) built in bulk, and the index
// statistics the server's optimizer plans with. Both run in the database's
// transaction (dbkit::Database::transaction()); what they write waits there
// until the caller commits.

#include <QStringList>
#include <QVariantList>

#include <cstddef>
#include <functional>

namespace dbkit {
class Database;
}

namespace data {

struct FindIndexSummary {
    qint64 codes = 0;     // values indexed, over every criterion
    qint64 postings = 0;  // (gram, code) pairs
    qint64 bytes = 0;     // packed size of the posting lists
    int rows = 0;         // rows written to T_FIND_LIST
};

// The statements a rebuild runs, on the connection whose transaction holds
// the load, for a caller that runs its statements its own way (the copy
// cataloguing's session).
class FindIndexStatements {
public:
    virtual ~FindIndexStatements() = default;
    // Runs `sql` with its '?' marks bound to `values` in order.
    virtual void run(const QString& sql, const QVariantList& values = {}) = 0;
    // Hands every row of the select `sql` to `row`, in order, one at a time.
    virtual void forEachRow(const QString& sql, const std::function<void(const QVariantList& row)>& row) = 0;
};

// How a rebuild holds its lists: the rows it hands from the server to the
// thread that cuts grams at a time, the bytes of a chunk (a row of
// T_FIND_LIST), and how many postings it holds before it writes what it can.
// Full chunks are written as they come; should the chunks being filled
// still hold more than half of heldPostings, the longest of them are cut
// short. The memory of a rebuild is bounded by heldPostings and by the
// number of distinct grams (a few dozen bytes each), not by the catalogue;
// a rare gram is one row.
struct FindIndexRebuild {
    std::size_t batchRows = 2000;
    std::size_t chunkBytes = 4000;  // at most 4000
    qint64 heldPostings = 8'000'000;
};

// Reads every searched value with the server's own upper-casing, writes the
// packed posting lists anew and clears what the triggers recorded since the
// last rebuild. Throws dbkit::Error.
FindIndexSummary rebuildFindIndex(dbkit::Database& db, const FindIndexRebuild& how = {});
FindIndexSummary rebuildFindIndex(FindIndexStatements& statements, const FindIndexRebuild& how = {});

// SET STATISTICS for every index of the catalogue: without it the optimizer
// takes every index as equally selective. Throws dbkit::Error.
void recomputeIndexStatistics(dbkit::Database& db);
void recomputeIndexStatistics(FindIndexStatements& statements);

// Creates the plain (not unique) indexes of the catalogue's schema that the
// database lacks, e.g. the name and descending indexes a catalogue made by
// an earlier version has not got. An index is there for later statements
// only once committed, so the database's transaction is committed after
// each (what it held before goes with the first): call it with nothing
// pending. Returns the names created. Unique indexes are left alone:
// existing rows may break them. Throws dbkit::Error.
QStringList addMissingIndexes(dbkit::Database& db);

// Switches the index triggers off for the rest of the database's write
// transaction, for a bulk load that calls rebuildFindIndex() before it
// commits. The database must hold its writes (a dbkit::Session, or inside
// an Operation): with durable writes the transaction, and the switch with
// it, would end at once.
void suspendFindIndexTriggers(dbkit::Database& db);

} // namespace data
