/*
 * Searches one remote library catalogue over Z39.50 or SRU and turns every outcome into a
 * SearchResult. The request text is reduced to bare terms, which become a PQF or a CQL query; the
 * query runs on an asynchronous ZOOM connection whose drive() loop polls the socket. Connecting,
 * each search attempt and the retrieval share one deadline, so work is queued first, then driven,
 * and only then is the error read. A record that cannot be fetched or decoded is noted in the
 * problems list and does not end the search.
 */
#include "copycat/Search.h"

#include "marc/Isbn.h"
#include "marc/RecordFile.h"

#include <QDeadlineTimer>

#include <yaz/zoom.h>

#include <poll.h>

#include <cerrno>
#include <memory>

namespace copycat {

namespace {

// Quotes and backslashes go because each term is later set between double quotes in PQF and CQL,
// where either character would end or escape the string. The words of "war   and peace" come back
// as war, and, peace; text of blanks and quotes alone gives an empty list.
QStringList terms(const QString& text)
{
    QString clean = text;
    clean.remove(QLatin1Char('"'));
    clean.remove(QLatin1Char('\\'));
    return clean.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList isbnTerms(const QString& text)
{
    QStringList forms = marc::isbn::searchForms(text);
    for (QString& f : forms) {
        f.remove(QLatin1Char('"'));
        f.remove(QLatin1Char('\\'));
    }
    // A form made up only of stripped characters is now empty. Qt compares a null and an empty
    // string as equal, so this removes both kinds and no empty quoted term reaches a query.
    forms.removeAll(QString());
    return forms;
}

// n terms joined by one boolean operator in prefix form.
QString prefix(const char* op, const QStringList& parts)
{
    QString q;
    // Prefix notation takes one operator fewer than operands: three terms under @and give "@and
    // @and a b c", one term gets no operator, and an empty list gives an empty string.
    for (int i = 1; i < parts.size(); ++i)
        q += QLatin1String(op) + QLatin1Char(' ');
    return q + parts.join(QLatin1Char(' '));
}

// What a Bib-1 diagnostic of the server means for the librarian, in one
// sentence with what to do; the server's own words follow it.
QString diagnosticSentence(const Server& server, int code)
{
    switch (code) {
    case 1:
    case 2:
        return QStringLiteral("Сервер %1 не смог выполнить поиск из-за своей ошибки: повторите поиск позже.")
            .arg(server.name);
    case 3:
    case 108:
    case 123:
        return QStringLiteral("Сервер %1 не понял запрос: измените условие поиска.").arg(server.name);
    case 109:
    case 235:
        return QStringLiteral("На сервере %1 нет базы, указанной в адресе: проверьте адрес в списке серверов "
                              "(«Серверы...»).")
            .arg(server.name);
    case 236:
    case 1011:
        return QStringLiteral("Сервер %1 не допускает к этой базе: уточните условия доступа у библиотеки.")
            .arg(server.name);
    case 238:
    case 239:
        return QStringLiteral("Сервер %1 не выдаёт записи в формате %2: выберите другой синтаксис этого сервера "
                              "в списке серверов («Серверы...»).")
            .arg(server.name, server.syntax);
    default:
        return QStringLiteral("Сервер %1 отказал в поиске: проверьте условие поиска и настройки сервера.")
            .arg(server.name);
    }
}

// Returns an empty string when the connection has no error. ZOOM numbers its own errors from
// ZOOM_ERROR_CONNECT upwards, so the common ones get a sentence each, smaller codes go to
// diagnosticSentence() with the server's words on a second line, and the rest end in the general
// message.
QString zoomError(ZOOM_connection c, const Server& server)
{
    const char* message = nullptr;
    const char* addinfo = nullptr;
    const char* diagset = nullptr;
    const int code = ZOOM_connection_error_x(c, &message, &addinfo, &diagset);
    if (code == ZOOM_ERROR_NONE)
        return {};
    const QString info = addinfo && *addinfo ? QStringLiteral(" (%1)").arg(QString::fromUtf8(addinfo)) : QString();
    switch (code) {
    case ZOOM_ERROR_CONNECT:
        return QStringLiteral("Сервер %1 недоступен: нет соединения с %2").arg(server.name, server.address);
    case ZOOM_ERROR_TIMEOUT:
        return QStringLiteral("Сервер %1 не ответил за %2 с").arg(server.name).arg(server.timeoutSeconds);
    case ZOOM_ERROR_CONNECTION_LOST:
        return QStringLiteral("Сервер %1 разорвал соединение").arg(server.name);
    case ZOOM_ERROR_INIT:
        return QStringLiteral("Сервер %1 отказал в подключении%2").arg(server.name, info);
    default:
        break;
    }
    if (code < ZOOM_ERROR_CONNECT)  // a diagnostic of the server itself
        return diagnosticSentence(server, code) + QLatin1Char('\n')
            + QStringLiteral("%1%2 [%3 %4]")
                  .arg(QString::fromUtf8(message ? message : ""), info, QString::fromUtf8(diagset ? diagset : ""))
                  .arg(code);
    return QStringLiteral("Ошибка связи с сервером %1: %2%3").arg(server.name, QString::fromUtf8(message ? message : ""), info);
}

// An asynchronous ZOOM connection driven by our own poll(): the server's
// timeout bounds the whole search and retrieval, not each wait for a byte,
// so a peer that trickles a byte a second, or an HTTP answer chunked for
// ever, ends when the time is up.
struct Connection {
    ZOOM_connection c = nullptr;
    ZOOM_resultset r = nullptr;
    // Set once, before connecting, and not restarted: a second or third search attempt spends what
    // the first one left.
    QDeadlineTimer deadline;
    // Lets search() tell a timeout from a refusal after an attempt whose message it only tested
    // for being empty.
    bool timedOut = false;
    // The early returns of search() rely on this to release both handles. The result set goes
    // before the connection it belongs to; it is still null when no search was queued.
    ~Connection()
    {
        if (r)
            ZOOM_resultset_destroy(r);
        if (c)
            ZOOM_connection_destroy(c);
    }
    // Runs the queued work to its end; false when the time ran out first.
    bool drive()
    {
        for (;;) {
            // Each call takes a pending event or starts the next queued task without waiting for
            // the network; 0 means that nothing more can be done until the socket is ready.
            while (ZOOM_connection_process(c) > 0) {
            }
            // Tested before the deadline, so work that finished at the last moment still counts as
            // done.
            if (ZOOM_connection_is_idle(c))
                return true;
            if (deadline.hasExpired()) {
                timedOut = true;
                return false;
            }
            const int fd = ZOOM_connection_get_socket(c);
            const int mask = ZOOM_connection_get_mask(c);
            // Without a socket or an awaited direction poll() has nothing to watch. The next task
            // is started instead, and the loop ends when there was none to start and no event is
            // queued.
            if (fd < 0 || mask == 0) {
                if (!ZOOM_connection_exec_task(c) && ZOOM_connection_peek_event(c) == ZOOM_EVENT_NONE)
                    return true;  // nothing left to wait for
                continue;
            }
            pollfd p{fd, 0, 0};
            if (mask & ZOOM_SELECT_READ)
                p.events |= POLLIN;
            if (mask & ZOOM_SELECT_WRITE)
                p.events |= POLLOUT;
            // Waits at most 250 ms at a time: with 5000 ms left it polls for 250, with 100 left
            // for 100, and then the loop looks at the deadline again.
            const qint64 left = std::max<qint64>(0, deadline.remainingTime());
            const int n = ::poll(&p, 1, int(std::min<qint64>(left, 250)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                continue;  // the deadline is checked above
            int fired = 0;
            if (p.revents & POLLIN)
                fired |= ZOOM_SELECT_READ;
            if (p.revents & POLLOUT)
                fired |= ZOOM_SELECT_WRITE;
            // poll() reports these conditions without being asked. They are passed on as readable
            // too, so that ZOOM does the read that reveals the broken connection.
            if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
                fired |= ZOOM_SELECT_EXCEPT | ZOOM_SELECT_READ;
            ZOOM_connection_fire_event_socket(c, fired);
        }
    }
};

QString hostOf(const Server& server)
{
    QString a = server.address.trimmed();
    if (server.protocol == Protocol::Sru) {
        // The documented "tcp:host:port/db" names the host for SRU too.
        if (a.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive))
            a = a.mid(4);
        if (!a.startsWith(QLatin1String("http://")) && !a.startsWith(QLatin1String("https://")))
            return QStringLiteral("http://") + a;
    }
    return a;
}

} // namespace

// ISBN forms are alternatives and joined by @or; the words of a title or an author must all occur
// and are joined by @and. Title "war peace" gives @and @attr 1=4 "war" @attr 1=4 "peace"; a
// truncated ISBN term reads @attr 1=7 @attr 5=1 "0879832355". The result is empty when no term is
// left, which search() takes as nothing to look for.
QString pqfQuery(const SearchRequest& request, bool truncated, int isbnUse)
{
    QStringList parts;
    if (request.kind == SearchRequest::Isbn) {
        for (const QString& f : isbnTerms(request.text))
            parts << QStringLiteral("@attr 1=%1 %2\"%3\"")
                         .arg(isbnUse)
                         .arg(truncated ? QStringLiteral("@attr 5=1 ") : QString(), f);
        return prefix("@or", parts);
    }
    const QString use = request.kind == SearchRequest::Title ? QStringLiteral("4") : QStringLiteral("1003");
    for (const QString& t : terms(request.text))
        parts << QStringLiteral("@attr 1=%1 \"%2\"").arg(use, t);
    return prefix("@and", parts);
}

QString cqlQuery(const SearchRequest& request)
{
    if (request.kind == SearchRequest::Isbn) {
        QStringList parts;
        for (const QString& f : isbnTerms(request.text))
            parts << QStringLiteral("bath.isbn=\"%1\"").arg(f);
        return parts.join(QStringLiteral(" or "));
    }
    const QStringList words = terms(request.text);
    // Without this test the query would read dc.title all "", a search for an empty string, where
    // pqfQuery() gives an empty query.
    if (words.isEmpty())
        return {};
    return QStringLiteral("%1 all \"%2\"")
        .arg(request.kind == SearchRequest::Title ? QStringLiteral("dc.title") : QStringLiteral("dc.creator"),
             words.join(QLatin1Char(' ')));
}

SearchResult search(const Server& server, const SearchRequest& request, int limit)
{
    SearchResult result;
    // Built for an SRU server too, here only to see whether there is anything to search for: both
    // query builders draw on the same term helpers, so they are empty together.
    const QString pqf = pqfQuery(request);
    if (pqf.isEmpty()) {
        result.error = QStringLiteral("Задайте, что искать");
        return result;
    }

    ZOOM_options options = ZOOM_options_create();
    ZOOM_options_set(options, "timeout", QByteArray::number(server.timeoutSeconds).constData());
    ZOOM_options_set(options, "charset", "UTF-8");
    if (server.protocol == Protocol::Sru) {
        ZOOM_options_set(options, "sru", "get");
        ZOOM_options_set(options, "sru_version", "1.2");
        ZOOM_options_set(options, "schema", "marcxml");
        ZOOM_options_set(options, "preferredRecordSyntax", "xml");
    } else {
        ZOOM_options_set(options, "preferredRecordSyntax", server.syntax.toLatin1().constData());
        ZOOM_options_set(options, "elementSetName", "F");
    }
    ZOOM_options_set(options, "count", QByteArray::number(limit).constData());
    // With this option the ZOOM calls below queue their work and return; drive() carries it out.
    ZOOM_options_set(options, "async", "1");
    Connection z;
    // Widened to qint64 before multiplying, so a large setting does not overflow int; 15 seconds
    // become 15000 ms.
    z.deadline = QDeadlineTimer(qint64(server.timeoutSeconds) * 1000);
    z.c = ZOOM_connection_create(options);
    ZOOM_options_destroy(options);
    const QString timedOut = QStringLiteral("Сервер %1 не ответил за %2 с").arg(server.name).arg(server.timeoutSeconds);
    ZOOM_connection_connect(z.c, hostOf(server).toUtf8().constData(), 0);

    // One whole attempt: drops the previous result set, queues the query, drives it and returns
    // the error text, empty on success. SRU ignores both parameters, as the CQL query has no place
    // for them.
    auto run = [&](bool truncated, int isbnUse) {
        if (z.r) {
            ZOOM_resultset_destroy(z.r);
            z.r = nullptr;
        }
        ZOOM_query q = ZOOM_query_create();
        if (server.protocol == Protocol::Sru)
            ZOOM_query_cql(q, cqlQuery(request).toUtf8().constData());
        else
            ZOOM_query_prefix(q, pqfQuery(request, truncated, isbnUse).toUtf8().constData());
        z.r = ZOOM_connection_search(z.c, q);
        ZOOM_query_destroy(q);
        if (!z.drive())
            return timedOut;
        return zoomError(z.c, server);
    };
    int isbnUse = 7;
    result.error = run(false, isbnUse);
    // Kept now because each further run replaces the connection's error code.
    const bool noIsbnIndex = ZOOM_connection_errcode(z.c) == 114;
    if (request.kind == SearchRequest::Isbn && server.protocol == Protocol::Z3950) {
        // A server without an ISBN index says so with bib-1 diagnostic 114
        // (unsupported use attribute): the standard identifier index, then
        // any word, may still hold the number.
        for (int use : {1007, 1016}) {
            // Goes on only while the last attempt ended in 114: use 7 refused leads to 1007, and
            // 1007 refused to 1016. Success or another error stops the loop and leaves isbnUse at
            // the attribute last tried, which the truncated search then reuses.
            if (ZOOM_connection_errcode(z.c) != 114)
                break;
            isbnUse = use;
            result.error = run(false, isbnUse);
        }
        // Some catalogues index 020 $a whole ("0879832355 (pbk.) :"): a
        // truncated term finds those. A server that refuses truncation
        // simply has nothing more to offer.
        if (result.error.isEmpty() && ZOOM_resultset_size(z.r) == 0 && !run(true, isbnUse).isEmpty()) {
            // Any failure of the truncated attempt other than a timeout leaves the result without
            // an error and with no hits, as the plain search had found it.
            if (z.timedOut)
                result.error = timedOut;
            return result;
        }
        if (noIsbnIndex && result.error.isEmpty() && ZOOM_resultset_size(z.r) == 0) {
            result.error = QStringLiteral("Сервер %1 не ищет по ISBN (диагностика Bib-1 114); ищите по заглавию или автору")
                               .arg(server.name);
            return result;
        }
    }
    if (!result.error.isEmpty())
        return result;

    result.total = int(ZOOM_resultset_size(z.r));
    // 350 hits with a limit of 20 fetch 20 records, while total still tells the user 350.
    const int n = std::min(result.total, limit);
    std::vector<ZOOM_record> records(size_t(n), nullptr);
    if (n > 0) {
        // With a null array the call only queues the retrieval; after drive() the records are
        // picked up from ZOOM's cache without further network traffic.
        ZOOM_resultset_records(z.r, nullptr, 0, size_t(n));
        if (!z.drive()) {
            result.error = timedOut;
            return result;
        }
        for (int i = 0; i < n; ++i)
            records[size_t(i)] = ZOOM_resultset_record_immediate(z.r, size_t(i));
    }
    // A failure during retrieval drops the records altogether, though total keeps the number of
    // hits.
    if (const QString e = zoomError(z.c, server); !e.isEmpty()) {
        result.error = e;
        return result;
    }
    for (int i = 0; i < n; ++i) {
        ZOOM_record rec = records[size_t(i)];
        if (!rec) {
            result.problems << QStringLiteral("Запись %1 не получена").arg(i + 1);
            continue;
        }
        const char* msg = nullptr;
        const char* addinfo = nullptr;
        // The server may send a diagnostic in place of a single record; the others are still read.
        if (ZOOM_record_error(rec, &msg, &addinfo, nullptr)) {
            result.problems << QStringLiteral("Запись %1: %2 %3").arg(i + 1).arg(QString::fromUtf8(msg ? msg : ""),
                                                                               QString::fromUtf8(addinfo ? addinfo : ""));
            continue;
        }
        int len = 0;
        const char* raw = ZOOM_record_get(rec, "raw", &len);
        QString error;
        std::optional<marc::Record> r =
            marc::decodeRecord(QByteArray(raw, len), server.scheme(), marc::Charset::Auto, &error);
        if (r)
            result.records << *r;
        else
            result.problems << QStringLiteral("Запись %1: %2").arg(i + 1).arg(error);
    }
    return result;
}

} // namespace copycat
