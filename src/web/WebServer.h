#pragma once
// The HTTP side: one acceptor on the listening address hands each new
// connection to one of several worker threads; a worker owns its own
// attachment to the catalogue, its own Qt HTTP server and the connections
// it was given, so a request never waits for a lock on the database. The
// acceptor refuses nothing itself; the workers refuse oversized and idle
// connections and addresses over the rate.

#include "web/Catalogue.h"
#include "web/HitCache.h"
#include "web/PageCache.h"
#include "web/RateLimiter.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QThread;

namespace web {

struct Settings {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 8080;
    int threads = 4;
    double ratePerSecond = 50;    // per address; 0 is no limit
    qint64 maxRequestBytes = 16 * 1024;
    int idleSeconds = 30;         // a connection silent this long is closed
    int cacheSeconds = 60;        // how long a search's answer is reused; 0: never
    int concurrentSearches = 4;   // FIND_BOOKS calls at once
    // Pages of the engine's cache for an embedded catalogue (PageCache); 0:
    // as the engine is configured; -1: PageCache::pagesFor the catalogue.
    int cachePages = -1;
    Connection connection;
};

class Worker;
class Acceptor;

class WebServer : public QObject {
    Q_OBJECT
public:
    explicit WebServer(const Settings& settings, QObject* parent = nullptr);
    ~WebServer() override;

    // Attaches every worker to the catalogue, then listens. False with a
    // Russian `error` (and nothing left running) when either fails.
    bool start(QString* error);
    void stop();
    quint16 port() const;
    // Whether the workers hold the read-only role.
    bool readerRole() const { return m_readerRole; }
    HitCache::Counts cacheCounts() const { return m_hits.counts(); }

private:
    void dispatch(qintptr descriptor);

    Settings m_settings;
    RateLimiter m_limiter;
    HitCache m_hits;
    std::unique_ptr<Acceptor> m_acceptor;
    std::vector<QThread*> m_threads;
    std::vector<Worker*> m_workers;
    size_t m_next = 0;
    bool m_readerRole = false;
};

} // namespace web
