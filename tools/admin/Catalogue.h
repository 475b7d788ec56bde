#pragma once
// Filling a new catalogue: the demo library and synthetic catalogues for benchmarks.

#include <QSqlDatabase>
#include <QString>

namespace admin {

// A small, realistic Russian academic-library catalogue (about 150 books with
// every list, registers, summary book, basket and archive). Runs in one
// transaction on an open connection to an empty catalogue.
void loadDemo(QSqlDatabase& db);

// `books` synthetic books with proportionate reference lists and links, then
// the quick-find index rebuilt and the index statistics recomputed. Without
// `withFindIndex` the index is left empty (benchmarks compare sizes).
// With `relaxWrites`, a local catalogue takes the load with forced writes
// off and gets them back at the end: for the command line, where the tool is
// the catalogue's only user; a caller sharing the file leaves it false.
void generateBooks(QSqlDatabase& db, int books, bool withFindIndex = true, bool relaxWrites = false);

// Creates the catalogue `name` (a new local file) and generates `books` books
// into it over a connection of its own, closed again: what benchmarks start
// from. Throws dbkit::Error.
void createGeneratedCatalogue(const QString& name, int books);

} // namespace admin
