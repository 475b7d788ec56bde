#pragma once
// Reads what labels show from the catalogue, on a connection the caller
// owns and whose transaction is active (the data module's in the program,
// a connection of its own in the admin tool).

#include "labels/LabelItem.h"

#include <QList>

namespace dbkit {
class Database;
}

namespace labels {

class LabelReader {
public:
    explicit LabelReader(dbkit::Database* database) : m_database(database) {}

    // One item per copy of each book, books in the order given, copies in
    // inventory number order; a book without copies gets one item. Unknown
    // codes are skipped. Throws dbkit::Error.
    QList<LabelItem> forBooks(const QList<int>& codes) const;
    // The copies whose inventory numbers lie from `from` to `to` (both
    // included) in the natural order, where "И-9" comes before "И-10".
    QList<LabelItem> forInventoryRange(const QString& from, const QString& to) const;
    // Every book code of the catalogue, ascending.
    QList<int> allBooks() const;

private:
    dbkit::Database* m_database;
};

// "И-9" < "И-10" < "И-10а": digit runs compare as numbers, the rest as
// text regardless of case.
bool naturalLess(const QString& a, const QString& b);

} // namespace labels
