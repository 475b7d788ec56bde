#pragma once
// Requests per second from one address: a bucket per address that fills at
// the rate and holds two seconds' worth, so a page with a few quick
// follow-ups passes and a flood is refused. Shared by every worker thread.

#include <QHash>
#include <QHostAddress>
#include <QMutex>

namespace web {

class RateLimiter {
public:
    // 0 or less: no limit.
    explicit RateLimiter(double perSecond);
    bool allow(const QHostAddress& address);
    // Addresses tracked now (the table forgets idle ones).
    int tracked() const;

private:
    struct Bucket {
        double tokens = 0;
        qint64 lastMs = 0;
    };
    double m_rate;
    double m_burst;
    mutable QMutex m_mutex;
    QHash<QByteArray, Bucket> m_buckets;
    qint64 m_lastSweepMs = 0;
};

} // namespace web
