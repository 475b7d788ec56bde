#pragma once
// Filling a new catalogue: the demo library and synthetic catalogues for benchmarks.

#include "dbkit/DatabaseAdmin.h"

#include <QList>
#include <QString>

#include <utility>

namespace dbkit {
class Database;
}

namespace admin {

// A small, realistic Russian academic-library catalogue (about 150 books with
// every list, registers, summary book, basket and archive). Runs in one
// transaction on an open connection to an empty catalogue (its writes held
// until the load's one commit).
void loadDemo(dbkit::Database& db);

// `books` synthetic books with proportionate reference lists and links, then
// the quick-find index rebuilt and the index statistics recomputed. Without
// `withFindIndex` the index is left empty (benchmarks compare sizes).
// With `relaxWritesAs` (the login to change the file's write mode with), a
// local catalogue takes the load with forced writes off and gets them back
// at the end, and the book table's plain indexes are built after the load
// (see InactiveIndexes; the connection's transaction is committed before and
// after): for the command line, where the tool is the catalogue's only
// user; a caller sharing the file leaves it null. One transaction, as
// loadDemo. With `steps`, the seconds each step took are appended to it in
// order (for benchmarks).
using GenerateSteps = QList<std::pair<QString, double>>;
void generateBooks(dbkit::Database& db, int books, bool withFindIndex = true,
                   const dbkit::CreateOptions* relaxWritesAs = nullptr, GenerateSteps* steps = nullptr);

// Creates the catalogue `name` (a new local file) and generates `books` books
// into it over a connection of its own, closed again: what benchmarks start
// from. Throws dbkit::Error.
void createGeneratedCatalogue(const QString& name, int books);

} // namespace admin
