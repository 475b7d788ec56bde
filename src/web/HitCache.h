#pragma once
// What the workers share about quick finds. Searches run side by side in
// the engine, each on a processor of its own (their waiting on each other
// was the engine's page cache, too small for a large catalogue: see
// PageCache); a gate may still hold them to fewer at once than there are
// workers, to leave processors to the rest of the machine. The answers of
// the last seconds are kept, so readers asking what others just asked (the
// same word, the next page) do not ask the catalogue again.
// A book catalogued meanwhile shows within the cache's lifetime.

#include "web/Catalogue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>

#include <optional>

namespace web {

class HitCache {
public:
    // `seconds` 0: nothing is kept. `concurrent`: searches run at once.
    HitCache(int seconds, int concurrent, int capacity = 20000);

    std::optional<std::pair<QList<int>, bool>> find(const QString& key);
    void store(const QString& key, const QList<int>& codes, bool more);
    // The result lines of books, kept as long.
    std::optional<BookLine> line(int code);
    void storeLine(const BookLine& line);

    // Held while FIND_BOOKS runs.
    class Pass {
    public:
        explicit Pass(HitCache* cache) : m_cache(cache)
        {
            if (m_cache)
                m_cache->m_gate.acquire();
        }
        ~Pass()
        {
            if (m_cache)
                m_cache->m_gate.release();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        HitCache* m_cache;
    };

    struct Counts {
        qint64 hits = 0, misses = 0;
    };
    Counts counts() const;

private:
    struct Entry {
        QList<int> codes;
        bool more = false;
        qint64 stored = 0;
    };
    const qint64 m_lifeMs;
    const int m_capacity;
    QSemaphore m_gate;
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    struct Line {
        BookLine line;
        qint64 stored = 0;
    };
    QHash<int, Line> m_lines;
    QElapsedTimer m_clock;
    Counts m_counts;
};

} // namespace web
