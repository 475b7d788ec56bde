#pragma once
// The rows a dataset has read so far, filled lazily from a RowSource: the
// statement's cursor, or chunks of it continued by key. Every fetched row is kept in statement order, packed
// into a RowStore (compact, and bounded in memory: rows far from use wait in
// a temporary file); the visible rows are those the dataset's record filter
// accepts. The cache knows whether it holds the whole result (allFetched) or
// only its start, so a million-row statement costs only the rows that are
// looked at, and little memory even when all are.
//
// The end of a long result can be read without its middle: openTail()
// takes a source of the same rows in the opposite order. The visible rows
// are then the start (read forward) followed by the end (read backward),
// with a gap between them at seam(); fetching forward fills the gap from
// its top, fetchTail() from its bottom. A row the forward cursor meets that
// the end already holds is skipped (rows are told apart by their key
// columns), so once the forward cursor ends, the rows are exactly the
// statement's, as if read forward only.

#include "dbkit/FbClient.h"
#include "dbkit/RowSource.h"
#include "dbkit/RowStore.h"

#include <QList>
#include <QVariant>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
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
    using Tying = std::function<std::vector<Values>(const Values&)>;

    RowCache();
    ~RowCache();
    RowCache(const RowCache&) = delete;
    RowCache& operator=(const RowCache&) = delete;

    void setAcceptor(Acceptor accept) { m_accept = std::move(accept); }

    // Drops every row and reads from `cursor` (executed, forward-only) from
    // now on; its first rows are read at once (a short result ends there).
    void reset(std::unique_ptr<sqlexec::Result> cursor);
    // Whether the cursor given to reset() is still open.
    bool cursorOpen() const { return m_source && !m_keyed; }
    // Reads on from the cursor until `rows` rows are read ahead or the
    // statement ends (its cursor and transaction with it).
    void readAhead(int rows);
    // Reads the rest by key instead (see RowSource.h): the cursor ends now.
    // `order` describes the statement given to reset().
    void continueByKey(Database* database, const KeyedOrder& order);
    // Statements run by the keyed source since reset() (0 without one).
    int keyedStatements() const;
    // Drops every row and the source.
    void clear();
    // Ends reading: no more rows will come.
    void releaseCursor();
    bool allFetched() const { return m_allFetched; }
    // Whether the end was read apart from the start (see above); seam() is
    // the visible row where the end begins (visibleCount() without a gap).
    bool hasGap() const { return m_gap; }
    int seam() const { return m_gap ? m_seam : visibleCount(); }
    // Reads the end from `reverse` (the same statement ordered the other
    // way), the rows told apart by `keyColumns`; reads until `wanted`
    // visible rows of the end exist. Returns the visible rows added (at
    // seam()). Without rows left to read forward, nothing happens.
    int openTail(std::unique_ptr<RowSource> reverse, const QList<int>& keyColumns, int wanted);
    // Reads up to `maxRows` more rows of the end (backward, at seam());
    // returns the visible rows added. 0 once the backward cursor met the
    // start, or the gap closed.
    int fetchTail(int maxRows);
    // Whether fetchTail() may still read rows.
    bool tailGrows() const { return m_gap && m_reverse != nullptr; }
    // The end read apart around one row far down (see Dataset::locate):
    // `row` and the rows before it from `backward` (the statement in the
    // opposite order, continued from `row`) and after it from `onward` (in
    // order, continued from `row`). The end then holds a stretch of the
    // middle, the gap before it; it grows backward like any end and onward
    // (fetchOnward) until it meets the statement's end. `tying` gives the
    // rows that tie with a row on the order (null: none do), so the forward
    // cursor that meets the stretch puts those still missing before it and
    // then goes on from the stretch's last. Returns the visible row of `row` (-1 when
    // the filter hides it). Without rows left to read forward, or with a
    // gap already, nothing happens (-1).
    int openAround(const Values& row, std::unique_ptr<RowSource> backward, std::unique_ptr<RowSource> onward,
                   const QList<int>& keyColumns, Tying tying, int before, int after);
    // Reads up to `maxRows` more rows after the end's last one (appended);
    // returns the visible rows added.
    int fetchOnward(int maxRows);
    // Whether the end holds a stretch of the middle that may grow onward.
    bool onwardGrows() const { return m_gap && m_onward != nullptr; }
    // Forgets the end read apart (its rows and the gap): the start and its
    // forward cursor are left.
    void dropEnd();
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
    bool addRow(const Values& values);
    std::string keyOf(const Values& values) const;
    void closeGap();
    void joinStretch(const Values& met);
    void forget(quint32 id) const;

    Acceptor m_accept;
    std::unique_ptr<RowSource> m_source;
    KeyedSource* m_keyed = nullptr;  // m_source, when it continues by key
    int m_keyedDone = 0;             // statements of keyed sources released
    std::deque<Values> m_ahead;  // read from the cursor, not yet fetched
    QList<fb::ColumnInfo> m_columns;
    bool m_allFetched = true;
    RowStore m_store;
    std::vector<quint32> m_rows;     // ids of every fetched row, in order
    std::vector<quint32> m_visible;  // ids of the rows passing the filter
    // The end read apart (see hasGap()): m_rows[m_rowSeam..] and
    // m_visible[m_seam..] are its rows, in statement order.
    bool m_gap = false;
    int m_seam = 0;
    size_t m_rowSeam = 0;
    std::unique_ptr<RowSource> m_reverse;  // null once it met the start
    // An end around a row far down: its rows after the last (null when the
    // end is the statement's); the order's columns, and the first row of
    // the end the forward cursor met (empty: none yet).
    std::unique_ptr<RowSource> m_onward;
    Tying m_tying;
    // After the forward cursor met such a stretch: the keys of its rows and
    // of those put in before it, which the cursor going on may give again.
    std::unordered_set<std::string> m_joinedKeys;
    QList<int> m_keyColumns;
    std::unordered_set<std::string> m_tailKeys;
    // Hashes of the keys of the start, made when the end first grows
    // backward: a hit means the two have met (a false hit only stops the
    // backward reading early; the forward cursor then fills the gap).
    std::unordered_set<size_t> m_headHashes;
    bool m_headHashesMade = false;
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
