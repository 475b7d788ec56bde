/*
 * Keeps the rows of one statement as ids in two parallel lists: m_rows has the fetched rows in
 * order, m_visible those the filter lets through, while the packed values sit in the store under
 * their id. Forward rows pass from the source, at first by way of m_ahead, through fetchOne() and
 * addRow() into both lists. When a part further down is read on its own, each list is split at its
 * own seam, and a row put in or taken out before the split has to move the matching seam. Reading
 * starts with reset(); openTail() or openAround() may then open one gap at a time.
 */
#include "dbkit/RowCache.h"

#include "dbkit/Error.h"
#include "dbkit/RowCodec.h"
#include "dbkit/SqlExec.h"

#include <algorithm>
#include <climits>

namespace dbkit {
namespace {

// Rows read ahead of need. A result this small is read to its end at once
// (kept aside until asked for), so its cursor ends with its transaction:
// most detail and reference lists are that small.
const int kReadAhead = 64;

} // namespace

RowCache::RowCache() = default;
RowCache::~RowCache() = default;

void RowCache::reset(std::unique_ptr<sqlexec::Result> cursor)
{
    clear();
    // clear() adds the statements of a keyed source still open to this count, so it is zeroed only
    // afterwards.
    m_keyedDone = 0;
    m_columns = cursor->columns();
    m_source = std::make_unique<CursorSource>(std::move(cursor));
    m_allFetched = false;
    try {
        Values values;
        while (m_source && int(m_ahead.size()) < kReadAhead) {
            if (!m_source->next(values)) {
                // Only the source goes here. m_allFetched stays false because the rows in m_ahead
                // have still to pass through fetchOne(), and releaseCursor() would drop them.
                m_source.reset();
                break;
            }
            m_ahead.push_back(values);
        }
    } catch (...) {
        releaseCursor();
        throw;
    }
}

void RowCache::readAhead(int rows)
{
    try {
        Values values;
        // Rows already waiting count towards `rows`: with 64 in m_ahead and 200 asked for, at most
        // 136 are read. After continueByKey() cursorOpen() is false and nothing is read here.
        while (cursorOpen() && int(m_ahead.size()) < rows) {
            if (!m_source->next(values)) {
                m_source.reset();
                break;
            }
            m_ahead.push_back(values);
        }
    } catch (...) {
        releaseCursor();
        throw;
    }
}

void RowCache::continueByKey(Database* database, const KeyedOrder& order)
{
    if (!cursorOpen())
        return;
    auto keyed = std::make_unique<KeyedSource>(database, order, std::move(m_ahead));
    m_ahead.clear();
    // A borrowed pointer into what m_source owns: code that replaces or resets m_source has to add
    // its statement count to m_keyedDone and change m_keyed as well.
    m_keyed = keyed.get();
    m_source = std::move(keyed);
}

int RowCache::keyedStatements() const
{
    return m_keyedDone + (m_keyed ? m_keyed->statements() : 0);
}

void RowCache::clear()
{
    releaseCursor();
    closeGap();
    // Swapping with an empty container gives its memory back, which a plain clear() need not do.
    std::unordered_set<std::string>().swap(m_joinedKeys);
    std::vector<quint32>().swap(m_visible);
    std::vector<quint32>().swap(m_rows);
    m_store.clear();
    for (Unpacked& u : m_unpacked)
        u = Unpacked();
}

void RowCache::releaseCursor()
{
    // Counted while the source still lives, since m_keyed points into it.
    if (m_keyed)
        m_keyedDone += m_keyed->statements();
    m_keyed = nullptr;
    m_source.reset();
    // When the forward reading ends normally this is empty already, as fetchOne() drains it before
    // asking the source. After an error the rows still waiting are given up.
    m_ahead.clear();
    m_allFetched = true;
    // Read forward to its end, the start now meets the end.
    closeGap();
}

void RowCache::closeGap()
{
    // Only the bookkeeping goes: the rows of the end stay in both lists and count as ordinary
    // fetched rows from here on. m_joinedKeys is left alone, since it is needed after the gap has
    // closed.
    m_gap = false;
    m_seam = 0;
    m_rowSeam = 0;
    m_reverse.reset();
    m_onward.reset();
    m_tying = nullptr;
    m_keyColumns.clear();
    std::unordered_set<std::string>().swap(m_tailKeys);
    std::unordered_set<size_t>().swap(m_headHashes);
}

std::string RowCache::keyOf(const Values& values) const
{
    // The key is the packed form of the key columns, so two keys match only when type and value
    // both do: an int 5 and a 64-bit 5 give different bytes.
    QList<QVariant> key;
    for (const int column : m_keyColumns)
        key << values.value(column);
    std::string packed;
    rowcodec::pack(key, packed);
    return packed;
}

int RowCache::openTail(std::unique_ptr<RowSource> reverse, const QList<int>& keyColumns, int wanted)
{
    if (m_allFetched || m_gap || !reverse)
        return 0;
    m_gap = true;
    m_seam = visibleCount();
    m_rowSeam = m_rows.size();
    m_reverse = std::move(reverse);
    m_keyColumns = keyColumns;
    m_headHashes.reserve(m_rows.size() + m_ahead.size());
    for (const quint32 id : m_rows)
        m_headHashes.insert(std::hash<std::string>{}(keyOf(m_store.row(id))));
    int added = 0;
    // Counts visible rows, not rows read: under a strict filter this may read far back before
    // `wanted` is reached. It stops early when fetchTail() meets the start or runs out of rows.
    while (m_gap && m_reverse && added < wanted)
        added += fetchTail(1);
    return added;
}

int RowCache::fetchTail(int maxRows)
{
    int added = 0;
    Values values;
    // `read` counts every row taken from the source, including those skipped as duplicates or
    // hidden by the filter, so the work done is bounded by maxRows while the result may be
    // smaller.
    for (int read = 0; m_gap && m_reverse && read < maxRows; ++read) {
        m_reverse->expect(maxRows - read);
        bool more = false;
        try {
            more = m_reverse->next(values);
        } catch (...) {
            m_reverse.reset();
            throw;
        }
        if (!more) {
            // Every row came backward: the start holds the others (a
            // stretch of the middle still has rows after it to read).
            if (m_onward)
                m_reverse.reset();
            else
                releaseCursor();
            break;
        }
        std::string key = keyOf(values);
        if (m_headHashes.count(std::hash<std::string>{}(key))) {
            // Backward has reached what forward read; forward fills the rest.
            m_reverse.reset();
            break;
        }
        if (!m_tailKeys.insert(std::move(key)).second)
            continue;
        const quint32 id = m_store.add(values);
        // Rows arrive last first, and each goes in at the unmoved seam, ahead of the one before
        // it. With a start of 1 2 3, reading 10, 9, 8 gives 1 2 3 | 10, then 1 2 3 | 9 10, then 1
        // 2 3 | 8 9 10.
        m_rows.insert(m_rows.begin() + ptrdiff_t(m_rowSeam), id);
        if (accepts(values)) {
            m_visible.insert(m_visible.begin() + m_seam, id);
            ++added;
        }
    }
    return added;
}

int RowCache::openAround(const Values& row, std::unique_ptr<RowSource> backward, std::unique_ptr<RowSource> onward,
                         const QList<int>& keyColumns, Tying tying, int before, int after)
{
    if (m_allFetched || m_gap || !backward || !onward)
        return -1;
    m_gap = true;
    m_seam = visibleCount();
    m_rowSeam = m_rows.size();
    m_reverse = std::move(backward);
    m_onward = std::move(onward);
    m_keyColumns = keyColumns;
    m_tying = std::move(tying);
    m_headHashes.reserve(m_rows.size() + m_ahead.size());
    for (const quint32 id : m_rows)
        m_headHashes.insert(std::hash<std::string>{}(keyOf(m_store.row(id))));
    // The row itself is entered first, so that either source giving it again is skipped as a
    // duplicate.
    m_tailKeys.insert(keyOf(row));
    const quint32 id = m_store.add(row);
    m_rows.push_back(id);
    const bool shown = accepts(row);
    if (shown)
        m_visible.push_back(id);
    // Rows read backward go in before it, those read onward after it.
    const int fromEnd = visibleCount() - (shown ? 1 : 0);
    const int tailBefore = visibleCount();
    fetchTail(before);
    const int movedBy = visibleCount() - tailBefore;
    if (m_gap && m_onward)
        fetchOnward(after);
    // The row first stands at the seam, and each visible row read backward pushes it down by one.
    // With 64 visible rows in the start and 20 more read before it, the result is 84. Rows read
    // onward come after it and do not matter.
    return shown && m_gap ? fromEnd + movedBy : -1;
}

int RowCache::fetchOnward(int maxRows)
{
    const int before = visibleCount();
    Values values;
    for (int read = 0; m_gap && m_onward && read < maxRows; ++read) {
        m_onward->expect(maxRows - read);
        bool more = false;
        try {
            more = m_onward->next(values);
        } catch (...) {
            m_onward.reset();
            throw;
        }
        if (!more) {
            // The end now reaches the statement's end.
            m_onward.reset();
            break;
        }
        if (!m_tailKeys.insert(keyOf(values)).second)
            continue;
        const quint32 id = m_store.add(values);
        m_rows.push_back(id);
        if (accepts(values))
            m_visible.push_back(id);
    }
    return visibleCount() - before;
}

void RowCache::dropEnd()
{
    if (!m_gap)
        return;
    for (size_t i = m_rowSeam; i < m_rows.size(); ++i)
        forget(m_rows[i]);
    // Both lists are cut back to their seams before closeGap() sets the seams to zero.
    m_rows.resize(m_rowSeam);
    m_visible.resize(size_t(m_seam));
    closeGap();
}

RowCache::Values RowCache::visible(int row) const
{
    const quint32 id = m_visible[size_t(row)];
    for (const Unpacked& u : m_unpacked)
        if (u.valid && u.id == id)
            return u.values;
    // The slots are refilled in turn and matched by id, not by position, so they stay right when
    // rows are put in above. Whoever changes or removes a row must call forget() first.
    Unpacked& slot = m_unpacked[m_unpackedNext];
    m_unpackedNext = (m_unpackedNext + 1) % m_unpacked.size();
    slot.values = m_store.row(id);
    slot.id = id;
    slot.valid = true;
    return slot.values;
}

QVariant RowCache::visibleValue(int row, int column) const
{
    const quint32 id = m_visible[size_t(row)];
    for (const Unpacked& u : m_unpacked)
        if (u.valid && u.id == id)
            return u.values.value(column);
    // Unpacks the one column only and fills no slot, so running down a single column does not push
    // out the rows kept for visible().
    return m_store.value(id, column);
}

void RowCache::forget(quint32 id) const
{
    for (Unpacked& u : m_unpacked)
        if (u.valid && u.id == id)
            u = Unpacked();
}

void RowCache::setVisible(int row, const Values& values)
{
    const quint32 id = m_visible[size_t(row)];
    forget(id);
    // The filter is not asked again: a row that no longer passes stays visible until
    // rebuildVisible().
    m_store.replace(id, values);
    // A row posted among the end's rows (inserted there, say) is one the
    // forward cursor may still meet.
    if (m_gap && row >= m_seam)
        m_tailKeys.insert(keyOf(values));
}

bool RowCache::addRow(const Values& values)
{
    if (m_gap) {
        std::string key = keyOf(values);
        // Already read from the end.
        if (m_tailKeys.count(key)) {
            if (m_onward)
                joinStretch(values);
            return false;
        }
        const quint32 id = m_store.add(values);
        // A forward row goes to the bottom of the start, so unlike in fetchTail() the seam moves
        // past it: 1 2 3 | 8 9 plus 4 becomes 1 2 3 4 | 8 9. Its hash is added so that the
        // backward reading knows where to stop.
        m_rows.insert(m_rows.begin() + ptrdiff_t(m_rowSeam), id);
        ++m_rowSeam;
        m_headHashes.insert(std::hash<std::string>{}(key));
        if (accepts(values)) {
            m_visible.insert(m_visible.begin() + m_seam, id);
            ++m_seam;
        }
        return true;
    }
    // Rows the stretch of the middle holds, or put in before it: the
    // cursor that went on from its last row may give them again.
    if (!m_joinedKeys.empty() && m_joinedKeys.count(keyOf(values)))
        return false;
    const quint32 id = m_store.add(values);
    m_rows.push_back(id);
    if (accepts(values))
        m_visible.push_back(id);
    return true;
}

// The forward cursor met a stretch of the middle at `met`, the first row of
// it in the order. Rows still missing before the stretch are those that
// tie with it (its first rows were read backward, as far as the group
// went): they are asked for and put in before it, then the rows after the
// stretch's last come next.
void RowCache::joinStretch(const Values& met)
{
    std::vector<Values> group;
    if (m_tying)
        group = m_tying(met);
    for (const Values& row : group) {
        std::string key = keyOf(row);
        // Only what neither side holds is put in: if the group is K1 K2 K3 and the stretch begins
        // at K2, K1 alone is added.
        if (m_tailKeys.count(key) || m_headHashes.count(std::hash<std::string>{}(key)))
            continue;
        const quint32 id = m_store.add(row);
        m_rows.insert(m_rows.begin() + ptrdiff_t(m_rowSeam), id);
        ++m_rowSeam;
        if (accepts(row)) {
            m_visible.insert(m_visible.begin() + m_seam, id);
            ++m_seam;
        }
        m_tailKeys.insert(std::move(key));
    }
    if (m_keyed)
        m_keyedDone += m_keyed->statements();
    // The source that went on from the stretch's last row now becomes the forward one, and the old
    // forward source is destroyed. Rows read ahead from the old one are dropped with it, as the
    // new one gives those that follow the stretch.
    m_source = std::move(m_onward);
    m_keyed = dynamic_cast<KeyedSource*>(m_source.get());
    m_ahead.clear();
    // closeGap() empties the tail keys and the key columns, so both are saved first. addRow()
    // needs them afterwards to recognise rows of the stretch that come again.
    std::unordered_set<std::string> joined = std::move(m_tailKeys);
    const QList<int> keyColumns = m_keyColumns;
    closeGap();
    m_keyColumns = keyColumns;
    m_joinedKeys = std::move(joined);
}

bool RowCache::fetchOne()
{
    if (m_allFetched)
        return false;
    if (!m_ahead.empty()) {
        // Taken out of the deque before addRow(), which may join a stretch and clear m_ahead while
        // still using this row.
        const Values values = std::move(m_ahead.front());
        m_ahead.pop_front();
        addRow(values);
        return true;
    }
    Values values;
    bool more = false;
    try {
        // A short result has no source left but is not marked as fetched. Once m_ahead is empty,
        // this is where it ends.
        more = m_source && m_source->next(values);
    } catch (...) {
        releaseCursor();
        throw;
    }
    if (!more) {
        releaseCursor();
        return false;
    }
    addRow(values);
    // True means a row was read, not that one was added: it may be hidden, or held already.
    return true;
}

int RowCache::fetch(int wanted, int maxRows)
{
    const int before = visibleCount();
    int read = 0;
    if (m_source) {
        // Tells the source how many rows are likely to be needed, taking the smaller limit: with
        // 40 visible, 100 wanted and maxRows 50, it is min(60, 50) = 50. Hidden or skipped rows
        // may make the loop read more than that.
        const int needed = wanted >= 0 ? wanted - before : -1;
        m_source->expect(needed >= 0 && maxRows >= 0 ? qMin(needed, maxRows)
                         : needed >= 0                ? needed
                         : maxRows >= 0               ? maxRows
                                                      : INT_MAX);
    }
    while ((wanted < 0 || visibleCount() < wanted) && (maxRows < 0 || read < maxRows)) {
        if (!fetchOne())
            break;
        ++read;
    }
    return visibleCount() - before;
}

int RowCache::rebuildVisible(int keep)
{
    const bool keeping = keep >= 0 && keep < visibleCount();
    const quint32 kept = keeping ? m_visible[size_t(keep)] : 0;
    m_visible.clear();
    int found = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // The visible seam is the number of accepted rows before m_rowSeam, so it is taken as the
        // loop reaches that row. If the end holds no rows the loop never gets there, and the check
        // after it sets the seam.
        if (m_gap && i == m_rowSeam)
            m_seam = int(m_visible.size());
        const quint32 id = m_rows[i];
        if (!m_accept || m_accept(m_store.row(id))) {
            if (keeping && id == kept)
                found = int(m_visible.size());
            m_visible.push_back(id);
        }
    }
    if (m_gap && m_rowSeam >= m_rows.size())
        m_seam = int(m_visible.size());
    return found;
}

void RowCache::insertVisible(int pos, int columns)
{
    const quint32 id = m_store.add(Values(columns));
    if (pos < visibleCount()) {
        const quint32 before = m_visible[size_t(pos)];
        // The full order also holds hidden rows, so the place is looked up by id; the new row
        // comes directly before the visible one, after any hidden rows above that.
        const auto at = std::find(m_rows.begin(), m_rows.end(), before);
        if (m_gap && size_t(at - m_rows.begin()) < m_rowSeam)
            ++m_rowSeam;
        m_rows.insert(at, id);
    } else {
        m_rows.push_back(id);
    }
    // A row put before the end's first row belongs to the end.
    if (m_gap && pos < m_seam)
        ++m_seam;
    m_visible.insert(m_visible.begin() + pos, id);
}

void RowCache::removeVisible(int pos)
{
    const quint32 id = m_visible[size_t(pos)];
    forget(id);
    m_visible.erase(m_visible.begin() + pos);
    if (m_gap && pos < m_seam)
        --m_seam;
    const auto at = std::find(m_rows.begin(), m_rows.end(), id);
    // Tested before the erase, while `at` still gives the row's old index.
    if (m_gap && size_t(at - m_rows.begin()) < m_rowSeam)
        --m_rowSeam;
    m_rows.erase(at);
}

} // namespace dbkit
