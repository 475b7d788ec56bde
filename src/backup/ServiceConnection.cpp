/*
 * Runs Firebird service actions and moves their data through repeated queries. The caller builds a
 * request with ServiceParameters, passes it to start(), then calls receive() to drain the output
 * or feed() to supply the input. Both loops send a timeout with each query, walk the tagged answer
 * until isc_info_end, and go round again while something in it shows that the service is still
 * working. An unknown tag throws, because its length is unknown and the walk could not go on.
 */
#include "backup/ServiceConnection.h"

#include "dbkit/Error.h"
#include "dbkit/FbClient.h"

#include <firebird/Interface.h>

#include <vector>

namespace backup {

namespace {

// A query waits this long for news before it answers "timeout", so a slow
// service never looks finished.
constexpr quint32 kPollSeconds = 1;
constexpr int kResultSize = 32000;

// Numbers in service answers are little-endian.
quint32 numberAt(const char* p, int length)
{
    // Works from the last byte down: the bytes 2C 01 give 1, then 1 * 256 + 44 = 300. The cast to
    // quint8 keeps bytes above 7F from being sign-extended.
    quint32 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

quint16 shortAt(const char* p)
{
    return quint16(numberAt(p, 2));
}

// Seven bytes: the tag, the length 4 in two bytes, then the seconds in four, low byte first.
QByteArray pollBlock()
{
    QByteArray send;
    send.append(char(isc_info_svc_timeout));
    send.append(char(4)).append(char(0));
    const ISC_LONG seconds = kPollSeconds;
    for (int i = 0; i < 4; ++i)
        send.append(char((seconds >> (8 * i)) & 0xff));
    return send;
}

} // namespace

ServiceParameters::ServiceParameters(char first)
{
    m_bytes.append(first);
}

ServiceParameters& ServiceParameters::text(char tag, const QString& value)
{
    // The two-byte length counts UTF-8 bytes, not characters; a Cyrillic letter takes two.
    const QByteArray bytes = value.toUtf8();
    m_bytes.append(tag);
    m_bytes.append(char(bytes.size() & 0xff)).append(char((bytes.size() >> 8) & 0xff));
    m_bytes.append(bytes);
    return *this;
}

// Unlike text(), a number has no length field: four bytes, low byte first, follow the tag.
ServiceParameters& ServiceParameters::number(char tag, quint32 value)
{
    m_bytes.append(tag);
    for (int i = 0; i < 4; ++i)
        m_bytes.append(char((value >> (8 * i)) & 0xff));
    return *this;
}

ServiceConnection::ServiceConnection(const DatabaseName& database, const Credentials& credentials)
    : m_service(std::make_unique<dbkit::fb::Service>(database.serviceName(), credentials.user, credentials.password))
{
}

// Defined here because the header only forward-declares Service, and unique_ptr needs the complete
// type to delete it.
ServiceConnection::~ServiceConnection() = default;

void ServiceConnection::start(const ServiceParameters& request)
{
    m_service->start(request.bytes());
}

void ServiceConnection::receive(const std::function<void(const char*, int)>& sink)
{
    const QByteArray send = pollBlock();
    const QByteArray items(1, char(isc_info_svc_to_eof));
    // Reused by each query, so the pointer given to the sink is good only during that call.
    std::vector<char> result(kResultSize);
    for (;;) {
        m_service->query(send, items, result);
        // Set by data, a timeout, a truncated answer or data not ready. An answer with none of
        // these, such as an empty block alone, means that the service has ended.
        bool more = false;
        const char* p = result.data();
        const char* end = p + result.size();
        while (p < end && *p != char(isc_info_end)) {
            const char tag = *p++;
            if (tag == char(isc_info_svc_to_eof)) {
                const int length = shortAt(p);
                p += 2;
                if (length > 0) {
                    sink(p, length);
                    more = true;
                }
                p += length;
            } else if (tag == char(isc_info_truncated) || tag == char(isc_info_svc_timeout)
                       || tag == char(isc_info_data_not_ready)) {
                more = true;
                if (tag == char(isc_info_truncated))
                    break;
            } else {
                throw dbkit::Error(QStringLiteral("Служба Firebird вернула неизвестный ответ %1")
                                       .arg(int(quint8(tag))));
            }
        }
        if (!more)
            return;
    }
}

void ServiceConnection::feed(const std::function<int(char*, int)>& source)
{
    const QByteArray poll = pollBlock();
    const char wants[] = {char(isc_info_svc_line), char(isc_info_svc_stdin)};
    const QByteArray items(wants, sizeof wants);
    std::vector<char> result(kResultSize);
    std::vector<char> send;
    // The number of bytes the service asked for in its last answer; zero at first, so the opening
    // query carries no data.
    quint32 wanted = 0;
    for (;;) {
        send.assign(poll.begin(), poll.end());
        if (wanted > 0) {
            // The whole send block is measured in 16 bits.
            const int room = 65000 - int(send.size()) - 4;
            const int max = int(std::min<quint32>(wanted, quint32(room)));
            const size_t at = send.size();
            send.resize(at + 3 + size_t(max));
            // The source writes straight into the block, behind three bytes kept for the tag and
            // length. These are filled in afterwards, when n is known; at the end of the input n
            // is 0 and an empty line goes out.
            const int n = source(send.data() + at + 3, max);
            send.resize(at + 3 + size_t(n));
            send[at] = char(isc_info_svc_line);
            send[at + 1] = char(n & 0xff);
            send[at + 2] = char((n >> 8) & 0xff);
        }
        send.push_back(char(isc_info_end));
        m_service->query(QByteArray(send.data(), qsizetype(send.size())), items, result);
        bool more = false;
        wanted = 0;
        const char* p = result.data();
        const char* end = p + result.size();
        while (p < end && *p != char(isc_info_end)) {
            const char tag = *p++;
            if (tag == char(isc_info_svc_line)) {
                const int length = shortAt(p);
                // The text of the line is skipped; its presence alone shows that the action is
                // still running.
                p += 2 + length;
                if (length > 0)
                    more = true;
            } else if (tag == char(isc_info_svc_stdin)) {
                wanted = numberAt(p, 4);
                p += 4;
                if (wanted > 0)
                    more = true;
            } else if (tag == char(isc_info_truncated) || tag == char(isc_info_svc_timeout)
                       || tag == char(isc_info_data_not_ready)) {
                more = true;
                if (tag == char(isc_info_truncated))
                    break;
            } else {
                throw dbkit::Error(QStringLiteral("Служба Firebird вернула неизвестный ответ %1")
                                       .arg(int(quint8(tag))));
            }
        }
        if (!more)
            return;
    }
}

} // namespace backup
