#pragma once
// The rows a dataset has read so far, filled lazily from an open
// forward-only cursor. Every fetched row is kept in statement order; the
// visible rows are those the dataset's record filter accepts. The cache
// knows whether it holds the whole result (allFetched) or only its start,
// so a million-row statement costs only the rows that are looked at.

#include "dbkit/FbClient.h"

#include <QList>
#include <QVariant>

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
    Values& visible(int row) { return m_visible[size_t(row)]->values; }
    const Values& visible(int row) const { return m_visible[size_t(row)]->values; }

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
    Values& insertVisible(int pos, int columns);
    // Forgets visible row `pos` altogether.
    void removeVisible(int pos);

private:
    struct Row {
        Values values;
    };
    bool accepts(const Values& values) const { return !m_accept || m_accept(values); }

    Acceptor m_accept;
    std::unique_ptr<sqlexec::Result> m_cursor;
    std::deque<Values> m_ahead;  // read from the cursor, not yet fetched
    QList<fb::ColumnInfo> m_columns;
    bool m_allFetched = true;
    std::vector<std::unique_ptr<Row>> m_rows;  // every fetched row, in order
    std::vector<Row*> m_visible;               // rows passing the filter
};

} // namespace dbkit
