// A desk across a network: what each action waits for is the number of
// request/response turns times twice the one-way delay. The desk reaches
// the shared server through a small proxy on 127.0.0.1 that delays every
// message by the one-way delay and counts the turns (a message of the
// client after the server last spoke). The actions of a desk over the data
// module, on a server catalogue of N books: login (every list opened),
// one move down the book list, ten moves, a click on a book far down the
// list (locate by its code), posting an edit of the current book, and
// posting an edit of the next book at once. Turns
// and times at 0, 2, 10 and 40 ms one-way.
//
//   SHELFWISE_TEST_SERVER=host:/dir SHELFWISE_TEST_PASSWORD=...
//   bench_turns [--books N]

#include "admin/Catalogue.h"
#include "data/ConfigFile.h"
#include "data/DM.h"
#include "data/Schema.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/Query.h"
#include "dbkit/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_delayMs{0};
std::atomic<long> g_turns{0};

void sleepDelay()
{
    if (const int ms = g_delayMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool sendAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// One client connection: both directions in one thread, so a message is
// forwarded only after its delay and a turn is a change of speaker.
void relay(int client, int serverPort)
{
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(serverPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(client);
        ::close(server);
        return;
    }
    const int one = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool serverSpoke = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                done = true;
                break;
            }
            const bool fromClient = i == 0;
            if (fromClient && serverSpoke)
                ++g_turns;
            serverSpoke = !fromClient;
            sleepDelay();
            done = !sendAll(fromClient ? server : client, buffer.data(), n);
        }
        if (done)
            break;
    }
    ::close(client);
    ::close(server);
}

// Listens on 127.0.0.1 (a port of the system's choosing).
int startProxy(int serverPort)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 16) != 0)
        throw dbkit::Error(QStringLiteral("the proxy cannot listen"));
    socklen_t size = sizeof at;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
    std::thread([listener, serverPort] {
        for (;;) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            std::thread(relay, client, serverPort).detach();
        }
    }).detach();
    return ntohs(at.sin_port);
}

dbkit::CreateOptions options()
{
    dbkit::CreateOptions o;
    o.password = qEnvironmentVariable("SHELFWISE_TEST_PASSWORD");
    return o;
}

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

struct Measure {
    long turns = 0;
    double ms = 0;
    dbkit::fb::Requests asked;  // what the client library was asked, by kind
};

template <typename F>
Measure measure(F&& action)
{
    const long before = g_turns.load();
    const dbkit::fb::Requests asked = dbkit::fb::requests();
    QElapsedTimer timer;
    timer.start();
    action();
    return {g_turns.load() - before, timer.nsecsElapsed() / 1e6, dbkit::fb::requests() - asked};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
    if (server.isEmpty() || !server.contains(QLatin1Char(':'))) {
        std::fprintf(stderr, "bench_turns: set SHELFWISE_TEST_SERVER=host:/dir and SHELFWISE_TEST_PASSWORD\n");
        return 2;
    }
    int books = 100000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--books"))
            books = args[i + 1].toInt();
    QTemporaryDir dir;
    QString name;
    try {
        name = server + QStringLiteral("/bench-turns-%1.fdb").arg(QCoreApplication::applicationPid());
        QElapsedTimer made;
        made.start();
        data::createCatalogue(name, options());
        QVariant farCode;
        {
            dbkit::Session db(name, options());
            admin::generateBooks(db.database(), books, false);
            // The book a click far down the list lands on: near the end by title.
            farCode = db.scalar(QStringLiteral("SELECT CODE_BOOK FROM T_BOOKS ORDER BY NAME_BOOK DESC ROWS 50 TO 50"));
        }
        say(QStringLiteral("Turns of a desk through a delaying proxy, %1 books (catalogue made in %2 s)")
                .arg(books).arg(made.elapsed() / 1000.0, 0, 'f', 1));
        const int port = startProxy(3050);
        const QString path = server.section(QLatin1Char(':'), 1);
        const QString viaProxy = QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(path + name.mid(server.size()));
        const QString programDir = dir.filePath(QStringLiteral("desk/"));
        QDir().mkpath(programDir + QStringLiteral("Basa"));
        data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), {viaProxy});
        // The actions run inside an event loop, as the program's do: what
        // the kit keeps from one action to the next (a transaction kept by
        // the last commit), it keeps only while one runs.
        std::optional<dbkit::Error> failed;
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            try {
                for (const int delay : {0, 2, 10, 40}) {
                    g_delayMs = delay;
                    std::unique_ptr<TDM_frm> dm;
                    const Measure login = measure([&] {
                        dm = std::make_unique<TDM_frm>();
                        dm->programDir = programDir;
                        const QString password = options().password;
                        dm->login = [password](const QString&, const QString&) -> std::optional<QString> { return password; };
                        dm->DataModuleCreate();
                    });
                    const Measure move = measure([&] { dm->tBooks->next(); });
                    const Measure tenMoves = measure([&] {
                        for (int i = 0; i < 10; ++i)
                            dm->tBooks->next();
                    });
                    const Measure far = measure([&] { dm->tBooks->locate(QStringLiteral("CODE_BOOK"), farCode); });
                    const Measure post = measure([&] {
                        dm->tBooks->edit();
                        dm->tBooks->field(QStringLiteral("AMOUNT_PAGES"))->setValue(100 + delay);
                        dm->tBooks->post();
                    });
                    // The next book edited at once: the update prepared, the
                    // transaction kept by the last commit.
                    dm->tBooks->next();
                    const Measure postAgain = measure([&] {
                        dm->tBooks->edit();
                        dm->tBooks->field(QStringLiteral("AMOUNT_PAGES"))->setValue(200 + delay);
                        dm->tBooks->post();
                    });
                    auto cell = [](const Measure& m) {
                        return QStringLiteral("%1 turns %2 ms").arg(m.turns, 3).arg(m.ms, 7, 'f', 1);
                    };
                    say(QStringLiteral("  %1 ms one-way | login %2 | one move %3 | ten moves %4 | click far down %5 | post %6 | post again %7")
                            .arg(delay, 2).arg(cell(login), cell(move), cell(tenMoves), cell(far), cell(post), cell(postAgain)));
                    {
                        // Where the turns come from: prepares, executions, cursors,
                        // transactions, blobs, information asked.
                        auto kinds = [](const Measure& m) {
                            const dbkit::fb::Requests& r = m.asked;
                            return QStringLiteral("%1p %2e %3c %4t %5b %6i")
                                .arg(r.prepares).arg(r.executions).arg(r.cursors).arg(r.transactions).arg(r.blobs).arg(r.infos);
                        };
                        say(QStringLiteral("     requests | login %1 | one move %2 | ten moves %3 | click far down %4 | post %5 | post again %6")
                                .arg(kinds(login), kinds(move), kinds(tenMoves), kinds(far), kinds(post), kinds(postAgain)));
                    }
                    dm.reset();
                }
            } catch (const dbkit::Error& e) {
                failed = e;
            }
            loop.quit();
        });
        loop.exec();
        if (failed)
            throw *failed;
    } catch (const dbkit::Error& e) {
        std::fprintf(stderr, "bench_turns: %s\n", qPrintable(e.message()));
        if (!name.isEmpty())
            dbkit::dropDatabase(name, options());
        return 1;
    }
    g_delayMs = 0;
    dbkit::dropDatabase(name, options());
    return 0;
}
