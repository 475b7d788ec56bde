#include "backup/ServiceConnection.h"

#include "backup/FbStatus.h"
#include "dbkit/Error.h"

#include <vector>

namespace backup {

namespace {

// A query waits this long for news before it answers "timeout", so a slow
// service never looks finished.
constexpr quint32 kPollSeconds = 1;
constexpr int kResultSize = 32000;

quint16 shortAt(const char* p)
{
    return quint16(isc_vax_integer(p, 2));
}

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
    const QByteArray bytes = value.toUtf8();
    m_bytes.append(tag);
    m_bytes.append(char(bytes.size() & 0xff)).append(char((bytes.size() >> 8) & 0xff));
    m_bytes.append(bytes);
    return *this;
}

ServiceParameters& ServiceParameters::number(char tag, quint32 value)
{
    m_bytes.append(tag);
    for (int i = 0; i < 4; ++i)
        m_bytes.append(char((value >> (8 * i)) & 0xff));
    return *this;
}

ServiceConnection::ServiceConnection(const DatabaseName& database, const Credentials& credentials)
{
    // The attach block takes one-byte lengths, unlike the start block.
    QByteArray spb;
    spb.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    auto add = [&spb](char tag, const QString& value) {
        const QByteArray bytes = value.toUtf8().left(255);
        spb.append(tag).append(char(bytes.size())).append(bytes);
    };
    add(char(isc_spb_user_name), credentials.user);
    if (!credentials.password.isEmpty())
        add(char(isc_spb_password), credentials.password);

    ISC_STATUS_ARRAY status{};
    const QByteArray name = database.serviceName().toUtf8();
    isc_svc_handle handle = 0;
    if (isc_service_attach(status, 0, name.constData(), &handle, quint16(spb.size()), spb.constData()))
        throw engineError(status);
    m_handle = handle;
}

ServiceConnection::~ServiceConnection()
{
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = m_handle;
    isc_service_detach(status, &handle);
}

void ServiceConnection::start(const ServiceParameters& request)
{
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = m_handle;
    if (isc_service_start(status, &handle, nullptr, quint16(request.bytes().size()),
                          request.bytes().constData()))
        throw engineError(status);
}

void ServiceConnection::receive(const std::function<void(const char*, int)>& sink)
{
    const QByteArray send = pollBlock();
    const char items[] = {char(isc_info_svc_to_eof)};
    std::vector<char> result(kResultSize);
    isc_svc_handle handle = m_handle;
    for (;;) {
        ISC_STATUS_ARRAY status{};
        if (isc_service_query(status, &handle, nullptr, quint16(send.size()), send.constData(),
                              sizeof items, items, quint16(result.size()), result.data()))
            throw engineError(status);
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
    const char items[] = {char(isc_info_svc_line), char(isc_info_svc_stdin)};
    std::vector<char> result(kResultSize);
    std::vector<char> send;
    isc_svc_handle handle = m_handle;
    quint32 wanted = 0;
    for (;;) {
        send.assign(poll.begin(), poll.end());
        if (wanted > 0) {
            // The whole send block is measured in 16 bits.
            const int room = 65000 - int(send.size()) - 4;
            const int max = int(std::min<quint32>(wanted, quint32(room)));
            const size_t at = send.size();
            send.resize(at + 3 + size_t(max));
            const int n = source(send.data() + at + 3, max);
            send.resize(at + 3 + size_t(n));
            send[at] = char(isc_info_svc_line);
            send[at + 1] = char(n & 0xff);
            send[at + 2] = char((n >> 8) & 0xff);
        }
        send.push_back(char(isc_info_end));
        ISC_STATUS_ARRAY status{};
        if (isc_service_query(status, &handle, nullptr, quint16(send.size()), send.data(),
                              sizeof items, items, quint16(result.size()), result.data()))
            throw engineError(status);
        bool more = false;
        wanted = 0;
        const char* p = result.data();
        const char* end = p + result.size();
        while (p < end && *p != char(isc_info_end)) {
            const char tag = *p++;
            if (tag == char(isc_info_svc_line)) {
                const int length = shortAt(p);
                p += 2 + length;
                if (length > 0)
                    more = true;
            } else if (tag == char(isc_info_svc_stdin)) {
                wanted = quint32(isc_vax_integer(p, 4));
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
