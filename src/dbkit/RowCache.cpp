/*
 * Moves rows from a forward-only cursor through a small read-ahead queue into the packed store,
 * and keeps two lists of row ids over it: all fetched rows, and those the filter accepts. Reading
 * goes through fetchOne(), which empties the queue before it touches the cursor, so statement
 * order holds. Callers address rows by visible position, which is turned into an id and looked up
 * among a few unpacked rows before the store is asked.
 */
#include "dbkit/RowCache.h"

#include "dbkit/Error.h"
#include "dbkit/SqlExec.h"

#include <algorithm>

namespace dbkit {
namespace {

// Rows read ahead of need. A result this small is read to its end at once
// (kept aside until asked for), so its cursor ends and no longer holds the
// transaction open: most detail and reference lists are that small.
const int kReadAhead = 64;

} // namespace

RowCache::RowCache() = default;
RowCache::~RowCache() = default;

void RowCache::reset(std::unique_ptr<sqlexec::Result> cursor)
{
    clear();
    m_columns = cursor->columns();
    m_cursor = std::move(cursor);
    m_allFetched = false;
    try {
        // With 63 rows the 64th call to next() finds the end and drops the cursor; with 64 the
        // queue fills first and the cursor stays open. m_allFetched remains false either way,
        // because the queued rows have yet to be fetched.
        while (m_cursor && int(m_ahead.size()) < kReadAhead) {
            if (!m_cursor->next()) {
                m_cursor.reset();
                break;
            }
            m_ahead.push_back(m_cursor->row());
        }
    } catch (...) {
        releaseCursor();
        throw;
    }
}

void RowCache::clear()
{
    releaseCursor();
    // Swapping with an empty vector gives the memory back, which clear() on the vector need not
    // do.
    std::vector<quint32>().swap(m_visible);
    std::vector<quint32>().swap(m_rows);
    m_store.clear();
    for (Unpacked& u : m_unpacked)
        u = Unpacked();
}

void RowCache::releaseCursor()
{
    m_cursor.reset();
    m_ahead.clear();
    m_allFetched = true;
}

RowCache::Values RowCache::visible(int row) const
{
    const quint32 id = m_visible[size_t(row)];
    for (const Unpacked& u : m_unpacked)
        if (u.valid && u.id == id)
            return u.values;
    // The four slots are reused in turn, so the row unpacked longest ago makes way.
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
    // The unpacked copy would otherwise go on answering with the old values. The filter is not
    // asked here: the row stays visible until rebuildVisible().
    forget(id);
    m_store.replace(id, values);
}

void RowCache::addRow(const Values& values)
{
    const quint32 id = m_store.add(values);
    m_rows.push_back(id);
    if (accepts(values))
        m_visible.push_back(id);
}

bool RowCache::fetchOne()
{
    if (m_allFetched)
        return false;
    if (!m_ahead.empty()) {
        const Values values = std::move(m_ahead.front());
        m_ahead.pop_front();
        addRow(values);
        return true;
    }
    bool more = false;
    try {
        // A null cursor here means the end was already met while reading ahead. On an error, the
        // rows fetched so far stay usable and reading is over.
        more = m_cursor && m_cursor->next();
    } catch (...) {
        releaseCursor();
        throw;
    }
    if (!more) {
        releaseCursor();
        return false;
    }
    addRow(m_cursor->row());
    return true;
}

int RowCache::fetch(int wanted, int maxRows)
{
    const int before = visibleCount();
    int read = 0;
    // Hidden rows count towards maxRows but not towards wanted. With 4 visible rows, fetch(10,
    // 100) stops at 10 visible or after 100 rows read, whichever comes first.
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
    // The row is remembered by id, since its position changes when rows before it appear or
    // vanish.
    const quint32 kept = keeping ? m_visible[size_t(keep)] : 0;
    m_visible.clear();
    int found = -1;
    for (const quint32 id : m_rows) {
        if (!m_accept || m_accept(m_store.row(id))) {
            if (keeping && id == kept)
                found = int(m_visible.size());
            m_visible.push_back(id);
        }
    }
    return found;
}

void RowCache::insertVisible(int pos, int columns)
{
    const quint32 id = m_store.add(Values(columns));
    if (pos < visibleCount()) {
        const quint32 before = m_visible[size_t(pos)];
        // Hidden rows standing just before the visible one stay ahead of the new row, so it keeps
        // its neighbour when the filter is lifted.
        m_rows.insert(std::find(m_rows.begin(), m_rows.end(), before), id);
    } else {
        m_rows.push_back(id);
    }
    m_visible.insert(m_visible.begin() + pos, id);
}

void RowCache::removeVisible(int pos)
{
    const quint32 id = m_visible[size_t(pos)];
    forget(id);
    m_visible.erase(m_visible.begin() + pos);
    m_rows.erase(std::find(m_rows.begin(), m_rows.end(), id));
}

} // namespace dbkit
