/*
 * Runs the web server on several threads, each with its own event loop. A connection's descriptor
 * goes from Acceptor through WebServer::dispatch() to a Worker, whose ConnectionServer wraps it in
 * a guarded socket for Qt's HTTP server; parsed requests then pass through serve() and answer() to
 * Site. The rate limiter and the hit cache belong to WebServer and are shared by its workers, so
 * they must outlive them. Workers are set up, given connections and torn down by calls posted to
 * their own threads, because their sockets live there.
 */
#include "web/WebServer.h"

#include "web/Site.h"

#include "dbkit/Error.h"

#include <QHttpServer>
#include <QLoggingCategory>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <cstdio>

namespace web {

// Takes connections on the listening address; each goes to a worker.
class Acceptor : public QTcpServer {
public:
    // Must be set before listen(): calling an empty std::function throws.
    std::function<void(qintptr)> onConnection;

protected:
    // Passes on the bare descriptor: a QTcpSocket belongs to the thread that creates it, and this
    // one has to live in a worker's.
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};

// The connections of one worker, handed over by the acceptor; the worker's
// HTTP server takes them from here as from a listening server.
class ConnectionServer : public QTcpServer {
public:
    ConnectionServer(qint64 maxRequest, int idleSeconds, QObject* parent)
        : QTcpServer(parent), m_maxRequest(maxRequest), m_idleMs(idleSeconds * 1000)
    {
    }

    void adopt(qintptr descriptor)
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Slots run in the order they were connected, and addPendingConnection() is what lets the
        // HTTP server attach its reader. Guarding after it would show the parser the bytes first.
        guard(socket);
        addPendingConnection(socket);
    }

private:
    // What the guard knows of the request a connection is sending.
    struct Incoming {
        qint64 received = 0;
        QByteArray line;  // the request line so far
        bool lineDone = false;
        bool refused = false;
    };

    // Whether the request line's target is plain ASCII with every "%"
    // starting two hex digits. Qt's own parser would mend a broken escape
    // silently, and the search would run on text the reader never typed.
    static bool wellFormed(const QByteArray& line)
    {
        // trimmed() drops the "\r" before the newline. Single spaces must separate method, target
        // and version: a doubled one yields an empty fourth part, and the line is refused.
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 3)
            return false;
        const QByteArray& target = parts[1];
        for (qsizetype i = 0; i < target.size(); ++i) {
            const uchar c = uchar(target[i]);
            if (c <= 0x20 || c >= 0x7f)
                return false;
            // In "/a%2" the "%" is at 2 and the size is 4, so 2 + 2 >= 4 refuses it before a read
            // past the end; "/a%20" goes on to the digit checks. The uchar casts matter because
            // isxdigit() is undefined for negative values.
            if (c == '%' && (i + 2 >= target.size() || !isxdigit(uchar(target[i + 1])) || !isxdigit(uchar(target[i + 2]))))
                return false;
        }
        return true;
    }

    static void refuse(QTcpSocket* socket, int status, const char* reason)
    {
        // Empties the buffer so that the HTTP server's reader, called next for the same signal,
        // finds nothing to parse.
        socket->readAll();
        const Response r = errorResponse(status);
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + r.contentType
                      + "\r\nContent-Length: " + QByteArray::number(r.body.size())
                      + "\r\nConnection: close\r\n\r\n" + r.body);
        socket->disconnectFromHost();
    }

    // Connected before the HTTP server's own reader, so this sees the bytes
    // first (peeking, not taking them): a request over the limit or with a
    // broken target is answered here and never parsed.
    void guard(QTcpSocket* socket)
    {
        auto in = std::make_shared<Incoming>();
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        idle->setInterval(m_idleMs);
        connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
        idle->start();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, in, idle] {
            if (in->refused) {
                socket->readAll();
                return;
            }
            // Starts the interval afresh: with 30 seconds, a client that last sent something at
            // second 20 is aborted at second 50.
            idle->start();
            const QByteArray chunk = socket->peek(std::min<qint64>(socket->bytesAvailable(), m_maxRequest + 1));
            in->received += socket->bytesAvailable();
            if (!in->lineDone) {
                const qsizetype end = chunk.indexOf('\n');
                in->line += end < 0 ? chunk : chunk.left(end);
                in->lineDone = end >= 0;
                if (in->lineDone && !wellFormed(in->line)) {
                    in->refused = true;
                    refuse(socket, 400, "Bad Request");
                    return;
                }
            }
            // A request of exactly the limit passes: with 16384, it takes one byte more to bring
            // the 413.
            if (in->received > m_maxRequest) {
                in->refused = true;
                refuse(socket, 413, "Payload Too Large");
            }
        });
        // A response sent ends a request: the next one on the connection
        // starts afresh.
        connect(socket, &QTcpSocket::bytesWritten, socket, [in] {
            // A refusal's own bytes are reported here too. Resetting then would clear the flag and
            // let the rest of the refused request reach the parser.
            if (!in->refused)
                *in = Incoming{};
        });
    }

    qint64 m_maxRequest;
    int m_idleMs;
};

// Answers requests on one thread. init() must have succeeded in that thread before adopt() is
// called, and finish() must run there before the object is deleted.
class Worker : public QObject {
public:
    Worker(const Settings& settings, RateLimiter& limiter, HitCache& hits)
        : m_settings(settings), m_limiter(limiter), m_hits(hits)
    {
    }

    // In the worker's thread.
    QString init()
    {
        m_catalogue = std::make_unique<Catalogue>(m_settings.connection, &m_hits);
        try {
            m_catalogue->connect();
        } catch (const dbkit::Error& e) {
            return e.message();
        }
        m_site = std::make_unique<Site>(*m_catalogue);
        m_http = new QHttpServer(this);
        m_connections = new ConnectionServer(m_settings.maxRequestBytes, m_settings.idleSeconds, m_http);
        m_http->bind(m_connections);
        m_http->setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                serve(request, std::move(responder));
            });
        return {};
    }

    void adopt(qintptr descriptor) { m_connections->adopt(descriptor); }
    bool readerRole() const { return m_catalogue && m_catalogue->readerRole(); }

    void finish()
    {
        // The HTTP server goes first, since its handler uses m_site, which was built on the
        // catalogue. It also takes m_connections, its child, and the sockets with it. After a
        // failed init() m_http is still null and the delete does nothing.
        delete m_http;
        m_http = nullptr;
        m_site.reset();
        m_catalogue.reset();
    }

private:
    static QByteArray methodName(QHttpServerRequest::Method m)
    {
        switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        default:
            break;
        }
        return "OTHER";
    }

    void serve(const QHttpServerRequest& request, QHttpServerResponder&& responder)
    {
        Response r;
        if (!m_limiter.allow(request.remoteAddress())) {
            r = errorResponse(429);
        } else {
            Request q;
            q.method = methodName(request.method());
            q.path = request.url().path();
            // Kept percent-encoded so that an escaped separator stays inside its value: decoding
            // "q=a%26b" here would turn "%26" into "&" and split the parameter in two.
            q.query = request.url().query(QUrl::FullyEncoded).toUtf8();
            q.host = QString::fromUtf8(request.value("Host"));
            r = answer(q);
        }
        responder.write(r.body,
                        {{"Content-Type", r.contentType},
                         {"Cache-Control", "no-cache"},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "same-origin"},
                         {"Content-Security-Policy",
                          "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'"},
                         {"Retry-After", r.status == 429 || r.status == 503 ? "1" : "0"}},
                        QHttpServerResponder::StatusCode(r.status));
    }

    Response answer(const Request& q)
    {
        try {
            if (!m_catalogue->connected())
                m_catalogue->connect();
            return m_site->handle(q);
        } catch (const dbkit::Error& e) {
            // The reader sees a plain sentence; the log keeps the server's text.
            std::fprintf(stderr, "shelfwise-web: %s\n", e.message().toLocal8Bit().constData());
            try {
                // Any database error gives up the attachment, without judging whether it still
                // works. The next request connects the new Catalogue; Site is rebuilt because it
                // was made for the old one.
                m_catalogue = std::make_unique<Catalogue>(m_settings.connection, &m_hits);
                m_site = std::make_unique<Site>(*m_catalogue);
            } catch (...) {
            }
            return errorResponse(503);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "shelfwise-web: %s\n", e.what());
            return errorResponse(500);
        }
    }

    Settings m_settings;
    RateLimiter& m_limiter;
    HitCache& m_hits;
    std::unique_ptr<Catalogue> m_catalogue;
    std::unique_ptr<Site> m_site;
    QHttpServer* m_http = nullptr;
    ConnectionServer* m_connections = nullptr;
};

namespace {

QtMessageHandler g_previousHandler = nullptr;

// The workers' servers take connections from the acceptor, not from a
// socket of their own, which Qt takes for a mistake and says so for every
// connection; everything else goes on to the log.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("QTcpServer::nextPendingConnection() called while not listening"))
            || (message.startsWith(QLatin1String("The TCP server")) && message.endsWith(QLatin1String("is not listening.")))))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

WebServer::WebServer(const Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_limiter(settings.ratePerSecond),
      m_hits(settings.cacheSeconds, settings.concurrentSearches)
{
    // Installed once per process. A second WebServer installing it again would get messageHandler
    // back as the previous handler, and the first message passed on would recurse without end.
    static const bool installed = [] {
        g_previousHandler = qInstallMessageHandler(messageHandler);
        return true;
    }();
    Q_UNUSED(installed);
}

WebServer::~WebServer()
{
    stop();
}

bool WebServer::start(QString* error)
{
    // Held only until the workers are attached: they keep the database open
    // with the cache it set.
    const PageCache pageCache(m_settings.connection, m_settings.cachePages >= 0
                                                         ? m_settings.cachePages
                                                         : PageCache::pagesFor(m_settings.connection.database));
    const int n = std::max(1, m_settings.threads);
    for (int i = 0; i < n; ++i) {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("web-%1").arg(i));
        auto* worker = new Worker(m_settings, m_limiter, m_hits);
        worker->moveToThread(thread);
        thread->start();
        // Recorded before init() runs, so that stop() also cleans up a worker whose init() failed.
        m_threads.push_back(thread);
        m_workers.push_back(worker);
        QString problem;
        // Blocks until init() has run in the worker's thread, which is why the lambda may write to
        // a local by reference. Workers therefore attach one after another, and the first failure
        // ends the start.
        QMetaObject::invokeMethod(worker, [worker, &problem] { problem = worker->init(); },
                                  Qt::BlockingQueuedConnection);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("Нет связи с каталогом: %1").arg(problem);
            stop();
            return false;
        }
    }
    m_readerRole = m_workers.front()->readerRole();
    m_acceptor = std::make_unique<Acceptor>();
    m_acceptor->onConnection = [this](qintptr d) { dispatch(d); };
    // Listening comes last, so dispatch() has workers to choose from; with none, its modulo would
    // divide by zero.
    if (!m_acceptor->listen(m_settings.address, m_settings.port)) {
        *error = QStringLiteral("Не удалось открыть адрес %1:%2: %3")
                     .arg(m_settings.address.toString())
                     .arg(m_settings.port)
                     .arg(m_acceptor->errorString());
        stop();
        return false;
    }
    return true;
}

void WebServer::dispatch(qintptr descriptor)
{
    // Takes the workers in turn: with four, connections 0 to 4 go to workers 0, 1, 2, 3, 0. The
    // queued call returns at once, so a busy worker does not hold up accepting.
    Worker* w = m_workers[m_next++ % m_workers.size()];
    QMetaObject::invokeMethod(w, [w, descriptor] { w->adopt(descriptor); }, Qt::QueuedConnection);
}

void WebServer::stop()
{
    // The acceptor goes first so that no more descriptors are posted; those already queued are
    // adopted before finish() runs. A second call finds the lists empty and does nothing.
    m_acceptor.reset();
    for (size_t i = 0; i < m_workers.size(); ++i) {
        Worker* w = m_workers[i];
        // Needs the worker's event loop still running, so quit() comes after it. wait() then makes
        // sure the thread has ended before the worker and the thread object are deleted.
        QMetaObject::invokeMethod(w, [w] { w->finish(); }, Qt::BlockingQueuedConnection);
        m_threads[i]->quit();
        m_threads[i]->wait();
        delete w;
        delete m_threads[i];
    }
    m_workers.clear();
    m_threads.clear();
}

quint16 WebServer::port() const
{
    // Asks the listening socket, so a configured port 0 gives the port the system chose.
    return m_acceptor ? m_acceptor->serverPort() : 0;
}

} // namespace web
