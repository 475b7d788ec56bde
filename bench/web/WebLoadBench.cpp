// The web catalogue under load. Runs shelfwise-web over a catalogue (given,
// or generated into a temporary directory) and sends it searches from many
// concurrent clients, each a keep-alive connection asking for one result
// page after another, and prints, beside its reference from the same run:
// - the same searches (FIND_BOOKS and the page's lines) straight on the
//   catalogue in this process, one thread: what the database alone costs;
// - searches per second, latency p50/p90/p99/max, answers other than 200;
// - the server's resident memory as the requests go by (flat is the goal).
//
//   bench_web (--db PATH | --books N) [--clients 50] [--requests 100000]
//             [--threads T] [--mix pages|all] [--cache-seconds S] [--searches N]
//             [--cache-pages N]
//             [--target PATH]  (one fixed request, to measure a single page)
//
// With --mix all every fifth request is a book page, JSON or an SRU search.

#include "admin/Catalogue.h"
#include "dbkit/Error.h"
#include "web/Catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Search {
    // The search criterion, sent as crit in the URLs and passed to quickFind. In the table below 0
    // goes with title words, 1 with the publisher, 3 with the year, 4 with the author, 6 with the
    // inventory number, 7 with the heading, 8 with the series and 9 with the author sign.
    int crit;
    const char* text;
};
// What readers type: title words and phrases, surnames, a publisher, a
// series, a heading, a year, an inventory number, an author sign, and a
// pattern that finds nothing.
const Search kSearches[] = {
    {0, "физики"},        {0, "квантовой оптики"}, {0, "термодинамики"},  {0, "Основы"},
    {0, "сборник задач"}, {0, "лингвистики"},      {0, "Введение в мир"}, {0, "топологии. Часть 2"},
    {0, "кристаллограф"}, {0, "щщщщ"},             {4, "Иванов"},         {4, "Соловьёв"},
    {4, "Петров А"},      {1, "Сибирская"},        {8, "Бакалавриат"},    {7, "механика"},
    {6, "12345"},         {3, "1999"},             {9, "Щ1"},             {0, "генетики: учебник"},
};
constexpr int kSearchCount = int(sizeof kSearches / sizeof kSearches[0]);

// The load: the searches above first, then words and phrases of the
// generated catalogue's own vocabulary, surnames with an initial, years and
// inventory numbers, about two thousand in all, asked with a skew (a few
// often, most now and then) as a reading room asks.
struct Pattern {
    int crit;
    // Encoded once when the list is built, so target() can paste it into a query string as it
    // stands and the encoding does not count in the measured time.
    QByteArray text;  // percent-encoded
};
// Filled by buildPatterns before the client threads start and only read afterwards, which is why
// the threads share it without a lock. Its order matters: pick() favours the front.
QList<Pattern> g_patterns;

// Appends 20 fixed searches, 20 nouns, 200 adjective and noun phrases, 22 surnames with 16
// initials each (374 entries), 65 years and 1000 inventory numbers: 1679 patterns. The groups
// asked most often have to come first.
void buildPatterns()
{
    const char* nouns[] = {"физики", "химии", "механики", "геометрии", "алгебры", "статистики", "логики",
                           "экономики", "биологии", "лингвистики", "психологии", "педагогики", "информатики",
                           "топологии", "оптики", "термодинамики", "генетики", "экологии", "социологии", "философии"};
    const char* adjectives[] = {"современной", "прикладной", "общей", "теоретической", "вычислительной",
                                "классической", "математической", "квантовой", "социальной", "исторической"};
    const char* surnames[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Попов", "Васильев",
                              "Соколов", "Михайлов", "Новиков", "Морозов", "Волков", "Лебедев", "Егоров",
                              "Павлов", "Козлов", "Орлов", "Андреев", "Макаров", "Никитин", "Зайцев", "Борисов"};
    const char* initials[] = {"А", "Б", "В", "Г", "Д", "Е", "И", "К", "Л", "М", "Н", "О", "П", "Р", "С", "Т"};
    auto add = [](int crit, const QString& text) { g_patterns.append({crit, QUrl::toPercentEncoding(text)}); };
    for (const Search& s : kSearches)
        add(s.crit, QString::fromUtf8(s.text));
    for (const char* n : nouns)
        add(0, QString::fromUtf8(n));
    for (const char* a : adjectives)
        for (const char* n : nouns)
            add(0, QString::fromUtf8(a) + QLatin1Char(' ') + QString::fromUtf8(n));
    for (const char* s : surnames) {
        add(4, QString::fromUtf8(s));
        for (const char* i : initials)
            add(4, QString::fromUtf8(s) + QLatin1Char(' ') + QString::fromUtf8(i));
    }
    for (int y = 1960; y <= 2024; ++y)
        add(3, QString::number(y));
    // 7919 is a prime that does not divide 90000, so the 1000 numbers are all different and lie
    // between 10000 and 99999, scattered instead of consecutive: k = 1 gives 17919, k = 12 gives
    // 15028.
    for (int k = 0; k < 1000; ++k)
        add(6, QString::number(10000 + (k * 7919) % 90000));
}

// A skewed pick: low indexes often, high ones seldom.
int pick(int i)
{
    // Hashing the request's index instead of drawing a random number makes the choice repeatable:
    // the same index asks for the same pattern in every run, whichever client takes it. Unsigned
    // arithmetic is needed here, as the products are meant to wrap.
    quint32 h = quint32(i) * 2654435761u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const double u = double(h % 1000000) / 1000000.0;
    // Cubing u, which lies in [0, 1), crowds the picks towards index 0. With 1679 patterns u = 0.5
    // gives index 209, so about half of the requests fall on the first 210 patterns, and nearly a
    // quarter on the 20 fixed searches.
    return std::min(int(g_patterns.size()) - 1, int(u * u * u * double(g_patterns.size())));
}

// The number after the named option. The fallback stands in when the option is absent or is the
// last argument; a value that is not a number gives 0, not the fallback.
int option(const QStringList& args, const char* name, int fallback)
{
    const int at = int(args.indexOf(QLatin1String(name)));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

QString textOption(const QStringList& args, const char* name)
{
    const int at = int(args.indexOf(QLatin1String(name)));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

// Resident memory of another process in KB, taken from the VmRSS line of its status file; -1 when
// the file cannot be opened, for instance because the process has ended.
long rssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

QByteArray g_fixedTarget;

// The path of request i, determined by i and the options alone, so the clients need no shared
// state beyond the counter that hands out the indexes.
QByteArray target(int i, bool mixed)
{
    // A fixed target overrides the mix as well.
    if (!g_fixedTarget.isEmpty())
        return g_fixedTarget;
    const Pattern& p = g_patterns[pick(i)];
    const QByteArray& q = p.text;
    if (mixed && i % 5 == 4) {
        // Every fifth index gets here, and the three kinds take turns: i = 4 is a book page, i = 9
        // JSON, i = 14 SRU, i = 19 a book page again.
        switch ((i / 5) % 3) {
        case 0:
            return "/book/" + QByteArray::number(1 + (i * 7919) % 50000);
        case 1:
            return "/json?q=" + q + "&crit=" + QByteArray::number(p.crit);
        default:
            // The pattern is decoded first, because the whole CQL expression with its quotes and
            // spaces is then encoded; otherwise its percent signs would be encoded twice. The
            // criterion is not used here: the text is searched as a title whatever its kind.
            return "/sru?operation=searchRetrieve&version=1.2&maximumRecords=5&query="
                + QUrl::toPercentEncoding(QStringLiteral("dc.title all \"%1\"").arg(QUrl::fromPercentEncoding(q)));
        }
    }
    // One reader in five goes on to the second page.
    const int page = (i / 7) % 5 == 4 ? 2 : 1;
    // Dividing by 7 before taking the remainder gives page 2 to runs of seven indexes (28 to 34,
    // then 63 to 69), out of step with the choice by fives above.
    return "/?q=" + q + "&crit=" + QByteArray::number(p.crit) + "&page=" + QByteArray::number(page);
}

// One keep-alive client: sends a request, reads the answer whole (headers,
// then the body by its length), and says how long it took.
class Client {
public:
    // Does not connect yet; the first request opens the socket. Each client belongs to one thread,
    // so nothing in it is locked.
    explicit Client(quint16 port) : m_port(port) {}
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The status, or 0 when the connection failed.
    int request(const QByteArray& path)
    {
        // A kept connection may have been closed by the server since the last answer, which shows
        // only on sending or reading. The second attempt then goes over a new connection; a
        // refused connection is not tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (m_fd < 0 && !open())
                return 0;
            const QByteArray r = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // SIGPIPE would end the whole benchmark. A partial send counts as a failure too.
            if (::send(m_fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL) == r.size()) {
                const int status = read();
                if (status > 0)
                    return status;
            }
            ::close(m_fd);
            // Marks the descriptor as gone, so that the next attempt reconnects and the destructor
            // does not close it a second time.
            m_fd = -1;
        }
        return 0;
    }

private:
    bool open()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(m_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        // Sends small requests at once; Nagle's algorithm could hold them back and add to the
        // latencies measured.
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // Bytes left from a broken connection must not be taken for the start of the next answer.
        m_buffer.clear();
        return true;
    }

    // Reads one answer and returns its status, or 0 when the connection ends before the answer is
    // complete. The body is read through although it is not used, since the next answer on this
    // connection begins right after it.
    int read()
    {
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n\r\n")) < 0)
            if (!more())
                return 0;
        const QByteArray headers = m_buffer.left(end);
        qsizetype length = 0;
        // Lower-casing the line makes the match independent of the header's case. Without a
        // Content-Length the length stays 0 and the answer is taken to have no body.
        for (const QByteArray& h : headers.split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with end = 150 and a length of 1000 the answer is
        // complete at 1154 bytes.
        while (m_buffer.size() < end + 4 + length)
            if (!more())
                return 0;
        m_buffer.remove(0, end + 4 + length);
        // "HTTP/1.1 200 OK" splits at the spaces, and the second part is the status.
        const QList<QByteArray> status = headers.left(headers.indexOf('\r')).split(' ');
        return status.size() > 1 ? status[1].toInt() : 0;
    }

    bool more()
    {
        char chunk[65536];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        // 0 means that the server closed the connection, a negative value an error; either way the
        // answer cannot be completed.
        if (n <= 0)
            return false;
        m_buffer.append(chunk, n);
        return true;
    }

    quint16 m_port;
    int m_fd = -1;
    QByteArray m_buffer;
};

// Takes the value at rank p * n, capped at the last one: for 100 values and p = 0.5 that is index
// 50 in ascending order. Only that position is put in order, so the caller's vector comes back
// rearranged; further calls on it still give correct results.
double percentile(std::vector<double>& v, double p)
{
    if (v.empty())
        return 0;
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clients = option(args, "--clients", 50);
    const int requests = option(args, "--requests", 100000);
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 2.
    const int threads = option(args, "--threads", std::clamp(int(std::thread::hardware_concurrency()), 2, 16));
    const bool mixed = textOption(args, "--mix") == QLatin1String("all");
    g_fixedTarget = textOption(args, "--target").toUtf8();
    buildPatterns();
    const QString cacheSeconds = textOption(args, "--cache-seconds");
    const QString searches = textOption(args, "--searches");
    const QString cachePages = textOption(args, "--cache-pages");
    QString db = textOption(args, "--db");
    // Declared at this level so that a generated catalogue lasts until main returns, after the
    // server has stopped; the directory is deleted with this object.
    QTemporaryDir dir;
    if (db.isEmpty()) {
        const int books = option(args, "--books", 0);
        if (books <= 0) {
            std::fprintf(stderr, "bench_web (--db PATH | --books N) [--clients C] [--requests R] [--threads T] [--mix pages|all]\n");
            return 2;
        }
        db = dir.filePath(QStringLiteral("web.fdb"));
        QElapsedTimer t;
        t.start();
        try {
            admin::createGeneratedCatalogue(db, books);
        } catch (const dbkit::Error& e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
        std::printf("generated %d books in %.1f s\n", books, t.elapsed() / 1000.0);
    }

    // Reference: the same searches straight on the catalogue, one thread.
    {
        web::Catalogue catalogue(web::Connection{db, {}, {}, {}});
        try {
            catalogue.connect();
        } catch (const dbkit::Error& e) {
            std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
            return 1;
        }
        std::printf("%-22s %8s %8s\n", "search", "found", "ms");
        std::vector<double> all;
        QElapsedTimer total;
        total.start();
        for (const Search& s : kSearches) {
            std::vector<double> runs;
            int found = 0;
            bool more = false;
            for (int r = 0; r < 5; ++r) {
                QElapsedTimer t;
                t.start();
                // The search looks ahead by a limited count, so found may be a lower bound; the
                // "+" in the table marks that more exist.
                const web::Hits hits = catalogue.quickFind(s.crit, QString::fromUtf8(s.text), web::kCountAhead);
                const double findMs = double(t.nsecsElapsed()) / 1e6;
                catalogue.lines(hits.codes.mid(0, web::kPageSize));
                if (qEnvironmentVariableIsSet("BENCH_WEB_SPLIT"))
                    std::printf("    find %.2f ms, lines %.2f ms\n", findMs, double(t.nsecsElapsed()) / 1e6 - findMs);
                catalogue.endRequest();
                runs.push_back(double(t.nsecsElapsed()) / 1e6);
                found = int(hits.codes.size());
                more = hits.more;
            }
            std::sort(runs.begin(), runs.end());
            // runs is sorted, so index 2 of the five is the median, which keeps a slow first run
            // out of the figure.
            std::printf("%-22s %7d%s %8.2f\n", s.text, found, more ? "+" : " ", runs[2]);
            all.insert(all.end(), runs.begin(), runs.end());
        }
        std::printf("reference (in process, 1 thread): %.0f searches/s, median %.2f ms\n",
                    double(all.size()) / (total.nsecsElapsed() / 1e9), percentile(all, 0.5));
    }

    QProcess server;
    // The server's error output goes straight to the terminal, while its standard output stays
    // readable here for the address it prints.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system pick a free port, which is read back from the output below. Cache and
    // search options are passed on only when given, so the server's own defaults hold otherwise.
    server.start(QStringLiteral(SHELFWISE_WEB_BINARY),
                 QStringList{db, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--rate"),
                  QStringLiteral("0"), QStringLiteral("--threads"), QString::number(threads),
                  QStringLiteral("--stop-after"), QStringLiteral("3600")}
                     + (cachePages.isEmpty() ? QStringList() : QStringList{QStringLiteral("--cache-pages"), cachePages})
                     + (cacheSeconds.isEmpty() ? QStringList() : QStringList{QStringLiteral("--cache-seconds"), cacheSeconds})
                     + (searches.isEmpty() ? QStringList() : QStringList{QStringLiteral("--searches"), searches}));
    QByteArray out;
    const QRegularExpression listening(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
    // The address line may arrive in pieces, so the output is collected and matched as a whole.
    // The loop also ends when 30 seconds pass without output or the server exits.
    while (!listening.match(QString::fromUtf8(out)).hasMatch() && server.waitForReadyRead(30000))
        out += server.readAllStandardOutput();
    const QRegularExpressionMatch m = listening.match(QString::fromUtf8(out));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "shelfwise-web did not start\n");
        return 1;
    }
    const quint16 port = quint16(m.captured(1).toUInt());
    const qint64 pid = server.processId();

    // Warm-up: every search once on every worker.
    {
        Client c(port);
        for (int i = 0; i < kSearchCount * threads; ++i)
            c.request(target(i, mixed));
    }
    // Taken after the warm-up, so that growth seen later comes from the load and not from the
    // first use of the server.
    const long rssStart = rssKb(pid);

    // The next index to hand out. The atomic increment gives each index to exactly one client, so
    // faster clients simply take more of them.
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::atomic<int> statusCounts[6] = {};  // 0 (no answer), 1xx..5xx
    // One vector for each client, sized before the threads start and not resized while they run,
    // so each thread appends to its own without a lock.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::vector<std::thread> pool;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < clients; ++c)
        pool.emplace_back([&, c] {
            Client client(port);
            std::vector<double>& mine = latencies[size_t(c)];
            mine.reserve(size_t(requests / clients + 16));
            for (int i = next++; i < requests; i = next++) {
                // The time covers the whole call, including a reconnection and a second attempt if
                // one was needed.
                const auto t0 = std::chrono::steady_clock::now();
                const int status = client.request(target(i, mixed));
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                if (status != 200)
                    ++failures;
                // The hundreds digit is the slot: 404 counts in slot 4, and a failed connection
                // (0) in slot 0.
                ++statusCounts[std::clamp(status / 100, 0, 5)];
            }
        });
    std::vector<std::pair<int, long>> memory;
    int mark = 1;
    while (next.load() < requests) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Samples the memory about every quarter of the load: with 100000 requests from 25000,
        // 50000 and 75000 on. The actual count is stored, since polling every 50 ms finds the mark
        // a little late.
        if (next.load() >= mark * requests / 4) {
            memory.emplace_back(next.load(), rssKb(pid));
            ++mark;
        }
    }
    // The loop above ends once all indexes are handed out, while the last answers may still be
    // under way. Joining waits for them and makes the latencies readable here.
    for (std::thread& t : pool)
        t.join();
    const double seconds = wall.nsecsElapsed() / 1e9;
    memory.emplace_back(requests, rssKb(pid));

    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::printf("\nshelfwise-web, %d worker threads, %d clients, %d requests over %d patterns (%s), cache %s s, "
                "searches at once %s, cache pages %s\n",
                threads, clients, requests, int(g_patterns.size()),
                mixed ? "result pages, book pages, JSON, SRU" : "result pages",
                cacheSeconds.isEmpty() ? "60" : qPrintable(cacheSeconds), searches.isEmpty() ? "as threads" : qPrintable(searches),
                cachePages.isEmpty() ? "default" : qPrintable(cachePages));
    std::printf("  %.0f requests/s   goal >= 500\n", double(requests) / seconds);
    const double p50 = percentile(all, 0.50), p90 = percentile(all, 0.90), p99 = percentile(all, 0.99);
    std::printf("  latency p50 %.1f ms, p90 %.1f ms, p99 %.1f ms (goal <= 100), max %.1f ms\n", p50, p90, p99,
                *std::max_element(all.begin(), all.end()));
    std::printf("  answers other than 200: %d (none %d, 4xx %d, 5xx %d)\n", failures.load(), statusCounts[0].load(),
                statusCounts[4].load(), statusCounts[5].load());
    std::printf("  server memory: %ld KiB after warm-up", rssStart);
    for (const auto& [done, kb] : memory)
        std::printf(", %ld KiB at %d", kb, done);
    std::printf("\n");

    // Asks the server to stop and waits for it, so that it is not still using a generated
    // catalogue when the temporary directory is removed.
    server.terminate();
    server.waitForFinished(30000);
    return 0;
}
