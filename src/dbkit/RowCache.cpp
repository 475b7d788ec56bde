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
    m_keyedDone = 0;
    m_columns = cursor->columns();
    m_source = std::make_unique<CursorSource>(std::move(cursor));
    m_allFetched = false;
    try {
        Values values;
        while (m_source && int(m_ahead.size()) < kReadAhead) {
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

void RowCache::readAhead(int rows)
{
    try {
        Values values;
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
    std::vector<quint32>().swap(m_visible);
    std::vector<quint32>().swap(m_rows);
    m_store.clear();
    for (Unpacked& u : m_unpacked)
        u = Unpacked();
}

void RowCache::releaseCursor()
{
    if (m_keyed)
        m_keyedDone += m_keyed->statements();
    m_keyed = nullptr;
    m_source.reset();
    m_ahead.clear();
    m_allFetched = true;
    // Read forward to its end, the start now meets the end.
    closeGap();
}

void RowCache::closeGap()
{
    m_gap = false;
    m_seam = 0;
    m_rowSeam = 0;
    m_reverse.reset();
    m_keyColumns.clear();
    std::unordered_set<std::string>().swap(m_tailKeys);
    std::unordered_set<size_t>().swap(m_headHashes);
}

std::string RowCache::keyOf(const Values& values) const
{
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
    while (m_gap && m_reverse && added < wanted)
        added += fetchTail(1);
    return added;
}

int RowCache::fetchTail(int maxRows)
{
    int added = 0;
    Values values;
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
            // Every row came backward: the start holds the others.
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
        m_rows.insert(m_rows.begin() + ptrdiff_t(m_rowSeam), id);
        if (accepts(values)) {
            m_visible.insert(m_visible.begin() + m_seam, id);
            ++added;
        }
    }
    return added;
}

RowCache::Values RowCache::visible(int row) const
{
    const quint32 id = m_visible[size_t(row)];
    for (const Unpacked& u : m_unpacked)
        if (u.valid && u.id == id)
            return u.values;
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
    forget(id);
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
        if (m_tailKeys.count(key))
            return false;
        const quint32 id = m_store.add(values);
        m_rows.insert(m_rows.begin() + ptrdiff_t(m_rowSeam), id);
        ++m_rowSeam;
        m_headHashes.insert(std::hash<std::string>{}(key));
        if (accepts(values)) {
            m_visible.insert(m_visible.begin() + m_seam, id);
            ++m_seam;
        }
        return true;
    }
    const quint32 id = m_store.add(values);
    m_rows.push_back(id);
    if (accepts(values))
        m_visible.push_back(id);
    return true;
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
    Values values;
    bool more = false;
    try {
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
    return true;
}

int RowCache::fetch(int wanted, int maxRows)
{
    const int before = visibleCount();
    int read = 0;
    if (m_source) {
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
    if (m_gap && size_t(at - m_rows.begin()) < m_rowSeam)
        --m_rowSeam;
    m_rows.erase(at);
}

} // namespace dbkit
