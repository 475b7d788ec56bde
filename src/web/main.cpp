// shelfwise-web: the catalogue for readers and an SRU server for other
// libraries, read-only, over the same catalogue the desks use.

#include "web/WebServer.h"

#include "dbkit/DatabaseAdmin.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "Использование: shelfwise-web DATABASE [--listen ADDRESS:PORT] [--user NAME] [--threads N]\n"
    "                     [--rate N] [--max-request BYTES] [--cache-seconds S] [--searches N]\n"
    "                     [--cache-pages N] [--stop-after SECONDS]\n"
    "  DATABASE        файл каталога (встроенный Firebird) или сервер:путь\n"
    "  --listen        адрес и порт (по умолчанию 127.0.0.1:8080; порт 0 — любой свободный)\n"
    "  --user          пользователь сервера (с ролью SW_READER); пароль берётся из ISC_PASSWORD\n"
    "                  или спрашивается в терминале\n"
    "  --threads       потоков обработки (по умолчанию по числу процессоров, не больше 16)\n"
    "  --rate          запросов в секунду с одного адреса (по умолчанию 50; 0 — без ограничения)\n"
    "  --max-request   наибольший размер запроса в байтах (по умолчанию 16384)\n"
    "  --cache-seconds сколько секунд помнить ответ поиска (по умолчанию 60; 0 — не помнить)\n"
    "  --searches      сколько быстрых поисков выполнять одновременно (по умолчанию по числу потоков)\n"
    "  --cache-pages   страниц в кэше встроенного сервера (по умолчанию по размеру файла\n"
    "                  каталога, не больше четверти памяти; 0 — как настроен Firebird)\n"
    "  --stop-after    завершиться через столько секунд (для проб и проверок)\n";

// Carries a signal into the event loop: onSignal() writes to [1], and a notifier in main() watches
// [0].
int g_signalPipe[2];

// A signal handler may call just the few functions POSIX permits there. write() is one of them;
// QCoreApplication::quit() is not, so it is left to the notifier.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Never returns, so callers such as number() need no error path of their own. The exit code is 2,
// against 1 for a failed start.
[[noreturn]] void usage(const QString& problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "shelfwise-web: %s\n", problem.toLocal8Bit().constData());
    std::fputs(kUsage, stderr);
    std::exit(2);
}

// The password from the terminal, not echoed; empty when there is none.
QString askPassword(const QString& user)
{
    // The terminal itself, so the prompt works even when stdin or stdout is redirected.
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return {};
    std::fprintf(tty, "Пароль пользователя %s: ", user.toLocal8Bit().constData());
    // The prompt has no newline to push it out, and C requires a flush between writing and reading
    // on one stream.
    std::fflush(tty);
    termios old{};
    const bool terminal = tcgetattr(fileno(tty), &old) == 0;
    if (terminal) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
    }
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, tty) != nullptr;
    // Restored whether or not a line was read; otherwise the shell would be left without echo.
    if (terminal)
        tcsetattr(fileno(tty), TCSAFLUSH, &old);
    std::fprintf(tty, "\n");
    std::fclose(tty);
    QString password = read ? QString::fromLocal8Bit(line) : QString();
    while (password.endsWith(QLatin1Char('\n')) || password.endsWith(QLatin1Char('\r')))
        password.chop(1);
    return password;
}

} // namespace

// Reads the options, attaches the workers, opens the port, then runs the event loop until a signal
// or --stop-after ends it. The acceptor lives in this thread, so connections are taken only while
// exec() runs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    web::Settings settings;
    // Replaces the default in Settings: one processor gives 2 threads, 32 give 16. An explicit
    // --threads is not capped.
    settings.threads = std::clamp(QThread::idealThreadCount(), 2, 16);
    int stopAfter = 0;
    int searches = 0;
    QString listen = QStringLiteral("127.0.0.1:8080");
    QStringList positional;
    // Ends the program through usage() on text that is not a number or is below `min`. The result
    // is a double, which --rate keeps; the options cast to int drop the fraction, so "2.7" becomes
    // 2.
    auto number = [&](const QString& option, const QString& text, double min) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || v < min)
            usage(QStringLiteral("%1 ждёт число не меньше %2").arg(option).arg(min));
        return v;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        if (i + 1 >= args.size())
            usage(QStringLiteral("%1 ждёт значение").arg(a));
        // The next argument is the value even if it starts with a dash, so "--rate -5" reaches
        // number() and is refused there.
        const QString v = args[++i];
        if (a == QLatin1String("--listen"))
            listen = v;
        else if (a == QLatin1String("--user"))
            settings.connection.user = v;
        else if (a == QLatin1String("--threads"))
            settings.threads = int(number(a, v, 1));
        else if (a == QLatin1String("--rate"))
            settings.ratePerSecond = number(a, v, 0);
        else if (a == QLatin1String("--max-request"))
            settings.maxRequestBytes = qint64(number(a, v, 1024));
        else if (a == QLatin1String("--cache-seconds"))
            settings.cacheSeconds = int(number(a, v, 0));
        else if (a == QLatin1String("--searches"))
            searches = int(number(a, v, 1));
        else if (a == QLatin1String("--cache-pages"))
            settings.cachePages = int(number(a, v, 0));
        else if (a == QLatin1String("--stop-after"))
            stopAfter = int(number(a, v, 1));
        else
            usage(QStringLiteral("неизвестный параметр %1").arg(a));
    }
    if (positional.size() != 1)
        usage(QStringLiteral("укажите один каталог"));
    // Settled after the loop, so the order of --searches and --threads does not matter; 0 means
    // --searches was not given.
    settings.concurrentSearches = searches > 0 ? searches : settings.threads;
    settings.connection.database = positional.first();

    // The last colon, because IPv6 addresses contain others: "[::1]:8080" splits at 5 into port
    // 8080 and "[::1]", which loses its brackets below. With no colon, or nothing before it,
    // portOk stays false and the address is refused.
    const qsizetype colon = listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = colon > 0 ? listen.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? listen.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // setAddress() takes numeric addresses and looks up no names, so "localhost:8080" is refused.
    // The range is checked before the cast to quint16, which would turn 65536 into 0.
    if (!portOk || port > 65535 || !settings.address.setAddress(host))
        usage(QStringLiteral("--listen ждёт АДРЕС:ПОРТ, например 127.0.0.1:8080"));
    settings.port = quint16(port);

    // The password never comes on the command line, where any user's ps
    // would show it.
    if (!settings.connection.user.isEmpty()) {
        settings.connection.password = qEnvironmentVariable("ISC_PASSWORD");
        if (settings.connection.password.isEmpty())
            settings.connection.password = askPassword(settings.connection.user);
    }

    web::WebServer server(settings);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "shelfwise-web: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    settings.connection.password.fill(QLatin1Char(' '));
    // An embedded catalogue is exempt from the warning.
    if (!server.readerRole() && !dbkit::isLocalDatabaseName(settings.connection.database))
        std::fprintf(stderr, "shelfwise-web: подключение без роли SW_READER — дайте пользователю только её\n");
    // A URL needs brackets around an IPv6 address, to tell its colons from the one before the
    // port.
    const QString shown = settings.address.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(settings.address.toString())
        : settings.address.toString();
    std::printf("shelfwise-web: каталог открыт на http://%s:%u/\n", shown.toLocal8Bit().constData(),
                unsigned(server.port()));
    // Stdout is fully buffered when piped, so without this a script waiting for the address would
    // not see it while the server runs.
    std::fflush(stdout);

    // The handlers are installed only once the pipe exists. If it cannot be made, SIGTERM and
    // SIGINT keep their default action and end the process at once.
    if (::pipe(g_signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }
    if (stopAfter > 0)
        QTimer::singleShot(stopAfter * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    const web::HitCache::Counts counts = server.cacheCounts();
    server.stop();
    // Hits and misses together are the searches counted: 3 hits and 7 misses print as 10 searches,
    // 3 of them from memory.
    if (counts.hits + counts.misses > 0)
        std::fprintf(stderr, "shelfwise-web: поисков %lld, из них ответов из памяти %lld\n",
                     counts.hits + counts.misses, counts.hits);
    return rc;
}
