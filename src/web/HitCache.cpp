/*
 * Keeps recent search answers and book lines in two hash tables, stamped with the milliseconds
 * m_clock has counted since construction. One mutex guards both tables and the counters, so
 * threads can share an object. Expired entries are passed over on lookup and stay in place until
 * they are overwritten or a full table is swept on the next store.
 */
#include "web/HitCache.h"

#include <QMutexLocker>

namespace web {

// The gate gets at least one pass: with none, the first acquire() would wait forever.
HitCache::HitCache(int seconds, int concurrent, int capacity)
    : m_lifeMs(qint64(seconds) * 1000), m_capacity(capacity), m_gate(std::max(1, concurrent))
{
    m_clock.start();
}

std::optional<std::pair<QList<int>, bool>> HitCache::find(const QString& key)
{
    if (m_lifeMs <= 0)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key);
    // An age equal to the lifetime is still fresh: with 5 seconds, an entry stored at 1000 ms is
    // served up to 6000 ms.
    if (it == m_entries.constEnd() || m_clock.elapsed() - it->stored > m_lifeMs) {
        ++m_counts.misses;
        return std::nullopt;
    }
    ++m_counts.hits;
    return std::make_pair(it->codes, it->more);
}

void HitCache::store(const QString& key, const QList<int>& codes, bool more)
{
    if (m_lifeMs <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    if (m_entries.size() >= m_capacity) {
        // Stale answers go first; if all are fresh the table starts over,
        // which bounds memory whatever the readers type.
        for (auto it = m_entries.begin(); it != m_entries.end();)
            it = now - it->stored > m_lifeMs ? m_entries.erase(it) : std::next(it);
        if (m_entries.size() >= m_capacity)
            m_entries.clear();
    }
    m_entries.insert(key, Entry{codes, more, now});
}

std::optional<BookLine> HitCache::line(int code)
{
    if (m_lifeMs <= 0)
        return std::nullopt;
    QMutexLocker lock(&m_mutex);
    const auto it = m_lines.constFind(code);
    if (it == m_lines.constEnd() || m_clock.elapsed() - it->stored > m_lifeMs)
        return std::nullopt;
    return it->line;
}

void HitCache::storeLine(const BookLine& line)
{
    if (m_lifeMs <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    const qint64 now = m_clock.elapsed();
    // Lines get five times the room of answers, 100000 at the default capacity, and are swept as
    // in store().
    if (m_lines.size() >= m_capacity * 5) {
        for (auto it = m_lines.begin(); it != m_lines.end();)
            it = now - it->stored > m_lifeMs ? m_lines.erase(it) : std::next(it);
        if (m_lines.size() >= m_capacity * 5)
            m_lines.clear();
    }
    m_lines.insert(line.code, Line{line, now});
}

HitCache::Counts HitCache::counts() const
{
    QMutexLocker lock(&m_mutex);
    return m_counts;
}

} // namespace web
