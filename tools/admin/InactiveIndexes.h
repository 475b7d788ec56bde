#pragma once
// The plain indexes of some tables switched off for a bulk load and built
// again after it, each by one sort of its keys: kept up row by row, a
// million titles arriving in no order touch a page of the index each, and
// cost more than the rows themselves. Only for a local catalogue that the
// tool alone has open (an inactive index would slow every other desk down,
// and a server refuses to alter an index in use). Indexes of constraints
// (keys, foreign keys) and unique indexes stay: they keep the rows right.
//
// Switching an index is a change of the schema, committed at once: call it
// with nothing pending on the connection, before the load's transaction and
// after its commit.

#include <QString>
#include <QStringList>

namespace dbkit {
class Database;
}

namespace admin {

class InactiveIndexes {
public:
    // Switches the plain active indexes of `tables` off, but those named in
    // `kept` (the load's own statements read through them); for a server
    // catalogue, or when the server refuses, switches nothing.
    InactiveIndexes(dbkit::Database& db, const QStringList& tables, const QStringList& kept = {});
    // Builds every index switched off again, if activate() has not.
    ~InactiveIndexes();
    InactiveIndexes(const InactiveIndexes&) = delete;
    InactiveIndexes& operator=(const InactiveIndexes&) = delete;

    // Builds the indexes again now. Throws dbkit::Error.
    void activate();
    // Builds every user index of the catalogue that is inactive (a load cut
    // off on its way, e.g. by a power failure, leaves them so); returns their
    // names. Throws dbkit::Error.
    static QStringList activateAll(dbkit::Database& db);
    const QStringList& names() const { return m_names; }

private:
    dbkit::Database& m_db;
    QStringList m_names;
};

} // namespace admin
