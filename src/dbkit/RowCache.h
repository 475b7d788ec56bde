#pragma once
// The rows a dataset has read so far, filled lazily from an open
// forward-only cursor. Every fetched row is kept in statement order, packed
// into a RowStore (compact, and bounded in memory: rows far from use wait in
// a temporary file); the visible rows are those the dataset's record filter
// accepts. The cache knows whether it holds the whole result (allFetched) or
// only its start, so a million-row statement costs only the rows that are
// looked at, and little memory even when all are.

#include "dbkit/FbClient.h"
#include "dbkit/RowStore.h"

#include <QList>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dbkit {
namespace sqlexec {
class Result;
}

class RowCache {
public:
    using Values = QList<QVariant>;
    // Whether a row is visible; unset: every row is.
    using Acceptor = std::function<bool(const Values&)>;

    RowCache();
    ~RowCache();
    RowCache(const RowCache&) = delete;
    RowCache& operator=(const RowCache&) = delete;

    void setAcceptor(Acceptor accept) { m_accept = std::move(accept); }

    // Drops every row and reads from `cursor` (executed, forward-only) from now on.
    void reset(std::unique_ptr<sqlexec::Result> cursor);
    // Drops every row and the cursor.
    void clear();
    // Ends reading: no more rows will come.
    void releaseCursor();
    bool allFetched() const { return m_allFetched; }
    const QList<fb::ColumnInfo>& columns() const { return m_columns; }

    int visibleCount() const { return int(m_visible.size()); }
    // Values of a visible row (0-based, in range).
    Values visible(int row) const;
    // One value of a visible row (invalid past the row's columns).
    QVariant visibleValue(int row, int column) const;
    // Stores new values for a visible row.
    void setVisible(int row, const Values& values);

    // Reads one row from the cursor. False when none is left (the cursor is
    // released then). Throws Error with the server's text.
    bool fetchOne();
    // Reads until `wanted` visible rows exist or `maxRows` rows were read
    // (negative: no limit). Returns the visible rows added.
    int fetch(int wanted, int maxRows);

    // Applies the acceptor again to every fetched row. Returns the new index
    // of the visible row `keep` (-1 when it is now hidden or was none).
    int rebuildVisible(int keep);
    // Puts an empty row of `columns` values before visible row `pos` (or at
    // the end when pos == visibleCount()); it is visible whatever the filter.
    void insertVisible(int pos, int columns);
    // Forgets visible row `pos` altogether.
    void removeVisible(int pos);

    const RowStore& store() const { return m_store; }

private:
    bool accepts(const Values& values) const { return !m_accept || m_accept(values); }
    void addRow(const Values& values);
    void forget(quint32 id) const;

    Acceptor m_accept;
    std::unique_ptr<sqlexec::Result> m_cursor;
    std::deque<Values> m_ahead;  // read from the cursor, not yet fetched
    QList<fb::ColumnInfo> m_columns;
    bool m_allFetched = true;
    RowStore m_store;
    std::vector<quint32> m_rows;     // ids of every fetched row, in order
    std::vector<quint32> m_visible;  // ids of the rows passing the filter
    // The rows unpacked last: a grid reads a row's cells one after another.
    struct Unpacked {
        quint32 id = 0;
        bool valid = false;
        Values values;
    };
    mutable std::array<Unpacked, 4> m_unpacked;
    mutable size_t m_unpackedNext = 0;
};

} // namespace dbkit
