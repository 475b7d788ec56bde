#pragma once
// Where a dataset's rows come from, a row at a time, without a cursor held
// between a user's actions. Internal to the kit.
//
// A statement of the plain form "SELECT ... FROM table [WHERE condition]
// ORDER BY columns" over a table with a primary key is read in chunks, each
// in a short read-only transaction of its own that ends as soon as the
// chunk is in. The next chunk is asked for anew: the rows after the last one
// handed out, "WHERE (order columns) > (its values)" in the statement's own
// order (nulls and descending columns minded), compared by the server, so
// its collations hold. Where the order does not end with the key, rows may
// tie on it: the continuation first reads the rows that tie with the last
// one and leaves out those already handed out (told apart by key), so no
// row comes twice and none is skipped, and the statement keeps its plan
// (adding the key to its ORDER BY would have the server sort the table).
//
// Rows read ahead of need are handed out only while fresh: after a pause
// (a user's action, not a walk through the rows) they are asked for again,
// so a list scrolled on shows what other workstations committed meanwhile,
// in its place. Chunks grow while rows are taken without pause, so a walk
// through a long list costs few statements.
//
// Any other statement keeps its cursor, in its own read-only read-committed
// transaction: the server counts that as committed from its start, so it
// keeps no record version alive and holds back no garbage collection.

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace dbkit {

class Database;
namespace sqlexec {
class Result;
}

// A statement whose rows can be asked for again from any row on.
struct KeyedOrder {
    struct Item {
        QString expression;  // as the statement orders by it (a column)
        int column = -1;     // its value in a row of the result
        bool descending = false;
    };
    QString select;          // "SELECT ... FROM table", without parameters
    QString condition;       // with '?' marks; empty for none
    QList<QVariant> values;  // of the condition's marks
    QList<Item> order;
    QList<int> keyColumns;   // the primary key's columns in a row
    // Whether no two rows tie on the order (it holds the whole key).
    bool total = false;
    // Whether the end may be read backward (see Dataset::last).
    bool backward = false;

    // The same rows in exactly the opposite order (the server puts nulls
    // first ascending and last descending, so they flip too).
    KeyedOrder reversed() const;
    // The whole statement, in this order.
    QString statement(QList<QVariant>& bound) const;
    // The whole statement narrowed by `predicate` (its '?' marks bound to
    // `predicateValues`), in this order.
    QString narrowed(const QString& predicate, const QList<QVariant>& predicateValues, QList<QVariant>& bound) const;
    // The rows after `row` in this order (rows tying with it left out): the
    // statements to read one after the other, with their values.
    QStringList after(const QList<QVariant>& row, QList<QList<QVariant>>& bound) const;
    // The rows that tie with `row` on the order, itself included.
    QString tying(const QList<QVariant>& row, QList<QVariant>& bound) const;
};

class RowSource {
public:
    using Values = QList<QVariant>;
    virtual ~RowSource() = default;
    // The next row; false at the end (nothing is held then). Throws Error.
    virtual bool next(Values& row) = 0;
    // How many rows the reader wants now; more may be read at once.
    void expect(int rows) { m_expected = rows; }

    // Rows read ahead stay fresh this long (milliseconds).
    static constexpr int kFreshMs = 500;

protected:
    int m_expected = 0;
};

// The rows of an executed select, from its cursor.
class CursorSource : public RowSource {
public:
    explicit CursorSource(std::unique_ptr<sqlexec::Result> cursor);
    ~CursorSource() override;
    bool next(Values& row) override;

private:
    std::unique_ptr<sqlexec::Result> m_cursor;
};

// The rows of a KeyedOrder, read in chunks and continued by key.
class KeyedSource : public RowSource {
public:
    // `read`: the statement's first rows, read just now and not handed out
    // yet (none: the source reads them itself).
    KeyedSource(Database* database, KeyedOrder order, std::deque<Values> read = {});
    ~KeyedSource() override;
    bool next(Values& row) override;

    // Statements run so far (for tests and benchmarks).
    int statements() const { return m_statements; }

private:
    std::string keyOf(const Values& values) const;
    bool readChunk();
    int chunkSize();

    Database* m_database;
    KeyedOrder m_order;
    // The chunk read last: rows [0, m_next) are handed out, [m_next,
    // m_size) are still to come; handed-out rows stay for the next chunk
    // to tell which rows tying with the last one it has already seen.
    std::vector<Values> m_chunk;
    size_t m_next = 0;
    size_t m_size = 0;
    QElapsedTimer m_readAt;     // when m_chunk was read
    bool m_ended = false;       // m_chunk holds the statement's last rows
    // Keys of the rows handed out before m_chunk that tie with its first
    // rows (the group the chunk before it ended in).
    std::unordered_set<std::string> m_carried;
    int m_burst = 0;
    int m_statements = 0;
};

} // namespace dbkit
