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
    m_visible.clear();
    m_rows.clear();
}

void RowCache::releaseCursor()
{
    m_cursor.reset();
    m_ahead.clear();
    m_allFetched = true;
}

bool RowCache::fetchOne()
{
    if (m_allFetched)
        return false;
    auto row = std::make_unique<Row>();
    if (!m_ahead.empty()) {
        row->values = std::move(m_ahead.front());
        m_ahead.pop_front();
    } else {
        bool more = false;
        try {
            more = m_cursor && m_cursor->next();
        } catch (...) {
            releaseCursor();
            throw;
        }
        if (!more) {
            releaseCursor();
            return false;
        }
        row->values = m_cursor->row();
    }
    Row* raw = row.get();
    m_rows.push_back(std::move(row));
    if (accepts(raw->values))
        m_visible.push_back(raw);
    return true;
}

int RowCache::fetch(int wanted, int maxRows)
{
    const int before = visibleCount();
    int read = 0;
    while ((wanted < 0 || visibleCount() < wanted) && (maxRows < 0 || read < maxRows)) {
        if (!fetchOne())
            break;
        ++read;
    }
    return visibleCount() - before;
}

int RowCache::rebuildVisible(int keep)
{
    Row* kept = keep >= 0 && keep < visibleCount() ? m_visible[size_t(keep)] : nullptr;
    m_visible.clear();
    for (const auto& row : m_rows)
        if (accepts(row->values))
            m_visible.push_back(row.get());
    auto it = std::find(m_visible.begin(), m_visible.end(), kept);
    return kept && it != m_visible.end() ? int(it - m_visible.begin()) : -1;
}

RowCache::Values& RowCache::insertVisible(int pos, int columns)
{
    auto row = std::make_unique<Row>();
    row->values = Values(columns);
    Row* raw = row.get();
    if (pos < visibleCount()) {
        Row* before = m_visible[size_t(pos)];
        auto at = std::find_if(m_rows.begin(), m_rows.end(),
                               [&](const std::unique_ptr<Row>& r) { return r.get() == before; });
        m_rows.insert(at, std::move(row));
    } else {
        m_rows.push_back(std::move(row));
    }
    m_visible.insert(m_visible.begin() + pos, raw);
    return raw->values;
}

void RowCache::removeVisible(int pos)
{
    Row* raw = m_visible[size_t(pos)];
    m_visible.erase(m_visible.begin() + pos);
    m_rows.erase(std::find_if(m_rows.begin(), m_rows.end(),
                              [&](const std::unique_ptr<Row>& r) { return r.get() == raw; }));
}

} // namespace dbkit
