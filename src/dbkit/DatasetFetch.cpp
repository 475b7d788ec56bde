#include "dbkit/Dataset.h"
#include "dbkit/Metadata.h"
#include "dbkit/DatasetInternal.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"
#include "dbkit/SqlExec.h"
#include "dbkit/WalkScope.h"

namespace dbkit {

namespace impl = datasetimpl;

namespace {

// last() reads this many rows forward before it reads the end apart: a
// shorter result simply ends.
const int kForwardBeforeEnd = 1000;
// A statement that cannot be continued by key is read this far at once
// before its cursor is kept.
const int kReadBeforeHolding = 1024;

} // namespace

// ------------------------------------------------------------- fetching

// Fetches until `wanted` visible rows exist or `maxRows` rows were read
// (negative: no limit); announces the new rows. Returns the rows added.
// With a gap the rows go into it, before the end's rows (and the current
// row, when it is one of them, moves down with them).
int Dataset::fetchVisible(int wanted, int maxRows)
{
    const bool gap = m_cache.hasGap();
    const int first = m_cache.seam();
    const int before = m_cache.visibleCount();
    ++m_cursorReads;
    if (gap && m_cache.onwardGrows()) {
        // The gap before a stretch of the middle: once the forward cursor
        // meets it, the rows come after the stretch instead (appended).
        int read = 0;
        while (m_cache.hasGap() && (maxRows < 0 || read < maxRows) && m_cache.fetchOne())
            ++read;
        const int added = m_cache.visibleCount() - before;
        if (added > 0) {
            if (m_current >= first)
                m_current += added;
            if (m_insertFrom >= first)
                m_insertFrom += added;
            announceFetched(first, added);
        }
        if (!m_cache.hasGap() && !m_cache.allFetched() && (maxRows < 0 || read < maxRows))
            return added + fetchVisible(wanted, maxRows < 0 ? -1 : maxRows - read);
        return added;
    }
    m_cache.fetch(gap ? -1 : wanted, maxRows);
    const int added = m_cache.visibleCount() - before;
    if (added > 0) {
        if (gap && m_current >= first)
            m_current += added;
        if (gap && m_insertFrom >= first)
            m_insertFrom += added;
        announceFetched(first, added);
    }
    return added;
}

// One announcement for the rows a fetch added. Rows a walk appends are told
// of when it ends (see WalkScope), once for all of them: the rows a control
// shows meanwhile stay where they are. Rows put into a gap move the rows
// after them, so they are told of at once (after what was appended before).
void Dataset::announceFetched(int first, int added)
{
    invalidateIndexes();
    if (!m_notifyFetch)
        return;
    const bool appended = first + added == m_cache.visibleCount()
        && (m_walkFetchCount == 0 || m_walkFetchFirst + m_walkFetchCount == first);
    if (walking() && appended) {
        if (m_walkFetchCount == 0)
            m_walkFetchFirst = first;
        m_walkFetchCount += added;
        return;
    }
    announceWalkFetched();
    emit rowsFetched(first, first + added - 1);
}

void Dataset::announceWalkFetched()
{
    if (m_walkFetchCount == 0)
        return;
    const int first = m_walkFetchFirst;
    const int added = m_walkFetchCount;
    m_walkFetchCount = 0;
    emit rowsFetched(first, first + added - 1);
}

// Reads more of the end backward (into the gap, from below).
int Dataset::fetchTail(int maxRows)
{
    const int first = m_cache.seam();
    ++m_cursorReads;
    const int added = m_cache.fetchTail(maxRows);
    if (added > 0) {
        if (m_current >= first)
            m_current += added;
        if (m_insertFrom >= first)
            m_insertFrom += added;
        announceFetched(first, added);
    }
    return added;
}

// Whether visible row `row` exists, fetching forward when it is past the
// rows read. Behind a gap no rows come after the end's; only when none is
// visible (a filter hides the end's) is the gap read for one.
bool Dataset::ensureRow(int row)
{
    if (row < 0)
        return false;
    while (m_cache.hasGap() && m_cache.visibleCount() == 0)
        fetchVisible(-1, impl::kGapBatch);
    while (m_cache.onwardGrows() && row >= m_cache.visibleCount())
        if (fetchOnward(qMax(impl::kGapBatch, row + 1 - m_cache.visibleCount())) == 0 && !m_cache.onwardGrows())
            break;
    if (m_cache.hasGap())
        return row < m_cache.visibleCount();
    if (row >= m_cache.visibleCount())
        fetchVisible(row + 1, -1);
    return row < m_cache.visibleCount();
}

// As ensureRow, for a walk through the rows in order: a row at the gap is
// the gap's next row, read first.
bool Dataset::reachRow(int row)
{
    while (m_cache.hasGap() && row >= m_cache.seam())
        fetchVisible(-1, impl::kGapBatch);
    return ensureRow(row);
}

std::optional<KeyedOrder> Dataset::keyedOrder()
{
    return std::nullopt;
}

namespace {
bool g_continueByKey = true;
}

void Dataset::setContinueByKey(bool on)
{
    g_continueByKey = on;
}

// The first rows did not end the statement: the rest is read by key, in
// chunks, unless the statement cannot be continued so, or only by having
// the server sort its rows again for every chunk. Such a statement is read
// on for a while, which ends most (and their transactions); a longer one
// keeps its cursor, in a read-only transaction, which holds nothing back.
void Dataset::continueByKey()
{
    m_keyedOrder.reset();
    if (!g_continueByKey || m_readsWhole || !m_cache.cursorOpen())
        return;
    std::optional<KeyedOrder> order;
    try {
        order = keyedOrder();
        if (order) {
            QList<QVariant> bound;
            // Asked once per statement text and connection: every open of a
            // list would otherwise prepare it again just for the plan.
            if (metadata::planSorts(database(), order->statement(bound)))
                order.reset();
        }
    } catch (const Error&) {
        order.reset();
    }
    if (!order) {
        m_cache.readAhead(kReadBeforeHolding);
        return;
    }
    m_cache.continueByKey(database(), *order);
    m_keyedOrder = std::move(order);
}

bool Dataset::openTail(int wanted)
{
    if (!m_keyedOrder || !m_keyedOrder->backward || m_keyedOrder->keyColumns.isEmpty())
        return false;
    KeyedOrder reversed = m_keyedOrder->reversed();
    try {
        // A sort would read every row before the first: no gain over
        // reading forward.
        QList<QVariant> bound;
        if (sqlexec::plan(database(), reversed.statement(bound)).contains(QLatin1String("SORT"), Qt::CaseInsensitive))
            return false;
    } catch (const Error&) {
        // The statement read backward is refused: read it forward.
        return false;
    }
    const QList<int> keyColumns = reversed.keyColumns;
    const int first = m_cache.seam();
    ++m_cursorReads;
    const int added = m_cache.openTail(std::make_unique<KeyedSource>(database(), std::move(reversed)), keyColumns, wanted);
    if (added > 0)
        announceFetched(first, added);
    return true;
}

// Makes the last `count` visible rows present: every row fetched, or the
// end read apart with at least that many visible rows.
void Dataset::readEnd(int count)
{
    // A stretch of the middle read apart is not the end.
    if (m_cache.onwardGrows())
        dropEnd();
    if (!m_cache.allFetched() && !m_cache.hasGap()) {
        fetchVisible(-1, kForwardBeforeEnd);
        if (!m_cache.allFetched())
            openTail(count);
    }
    while (m_cache.hasGap() && m_cache.visibleCount() - m_cache.seam() < count) {
        if (m_cache.tailGrows())
            fetchTail(impl::kGapBatch);
        else
            fetchAll();
    }
    if (!m_cache.hasGap())
        fetchAll();
}

int Dataset::fetchMoreOfEnd(int n)
{
    if (!active() || n <= 0)
        return 0;
    return fetchTail(n);
}

int Dataset::fetchMore(int n)
{
    if (!active() || n <= 0)
        return 0;
    return fetchVisible(-1, n);
}

void Dataset::fetchAll()
{
    if (active())
        fetchVisible(-1, -1);
}

// --------------------------------------------------------------- filter

bool Dataset::acceptsRow(const RowValues& values) const
{
    if (!m_filtered || !m_filter)
        return true;
    return m_filter->evaluate([&](const QString& name) { return fieldValueInRow(findField(name), values); });
}

void Dataset::checkFilterFields(const FilterExpression& filter) const
{
    for (const QString& name : filter.fieldNames())
        if (!findField(name))
            throw Error(QStringLiteral("Поле '%1' не найдено").arg(name));
}

void Dataset::setFilter(const QString& text)
{
    auto parsed = std::make_unique<FilterExpression>(text);
    if (active() && m_filtered) {
        checkFilterFields(*parsed);
        checkBrowseMode();
    }
    m_filterText = text;
    m_filter = std::move(parsed);
    if (active() && m_filtered)
        rebuildVisible();
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (active()) {
        if (on && m_filter)
            checkFilterFields(*m_filter);
        checkBrowseMode();
    }
    m_filtered = on;
    if (active())
        rebuildVisible();
}

void Dataset::rebuildVisible()
{
    const int kept = m_cache.rebuildVisible(m_current);
    m_notifyFetch = false;
    try {
        ensureRow(0);
    } catch (...) {
        m_notifyFetch = true;
        throw;
    }
    m_notifyFetch = true;
    m_current = m_cache.visibleCount() == 0 ? -1 : qMax(kept, 0);
    m_bof = m_current <= 0;
    m_eof = m_cache.visibleCount() == 0;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

} // namespace dbkit
