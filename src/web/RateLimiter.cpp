#include "web/RateLimiter.h"

#include <QDateTime>
#include <QMutexLocker>

#include <algorithm>

namespace web {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An IPv4 peer may arrive IPv4-mapped on a dual-stack socket: one key for both.
QByteArray keyOf(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QByteArray::number(v4);
    return QByteArray(reinterpret_cast<const char*>(address.toIPv6Address().c), 16);
}

} // namespace

RateLimiter::RateLimiter(double perSecond)
    : m_rate(perSecond), m_burst(std::max(1.0, 2 * perSecond))
{
}

bool RateLimiter::allow(const QHostAddress& address)
{
    if (m_rate <= 0)
        return true;
    const qint64 now = nowMs();
    QMutexLocker lock(&m_mutex);
    // A full bucket says nothing a new one would not: forget those, so the
    // table stays the size of the addresses active in the last seconds.
    if (now - m_lastSweepMs > 10000) {
        m_lastSweepMs = now;
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            if (it->tokens + (now - it->lastMs) * m_rate / 1000.0 >= m_burst)
                it = m_buckets.erase(it);
            else
                ++it;
        }
    }
    const QByteArray key = keyOf(address);
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, Bucket{m_burst, now});
    it->tokens = std::min(m_burst, it->tokens + (now - it->lastMs) * m_rate / 1000.0);
    it->lastMs = now;
    if (it->tokens < 1)
        return false;
    it->tokens -= 1;
    return true;
}

int RateLimiter::tracked() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_buckets.size());
}

} // namespace web
