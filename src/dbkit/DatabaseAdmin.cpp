/*
 * Creates, drops, inspects and switches Firebird databases by name. Database operations open an
 * attachment for that one task, while the record version count goes through the Services API,
 * whose text report is collected piece by piece and then searched for two numbers. No state is
 * kept between calls.
 */
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/DatabaseName.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/Sql.h"

#include <firebird/Interface.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace dbkit {
namespace {

// Carries over only the login; createDatabase() adds page size and character set itself.
fb::AttachOptions attachOptions(const CreateOptions& options)
{
    fb::AttachOptions o;
    o.user = options.user;
    o.password = options.password;
    return o;
}

// An information or service answer's number: little-endian, `length` bytes.
qint64 littleEndian(const char* p, int length)
{
    quint64 value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    // A set top bit in the last byte means a negative number, so the higher bytes are filled with
    // ones: FE FF with length 2 gives 0xFFFE, then -2. Length 0 yields 0 without reading p.
    if (length > 0 && length < 8 && (quint8(p[length - 1]) & 0x80))
        value |= ~quint64(0) << (8 * length);
    return qint64(value);
}

} // namespace

bool isLocalDatabaseName(const QString& name)
{
    return DatabaseName::parse(name).isLocal();
}

void createDatabase(const QString& name, const CreateOptions& options)
{
    if (name.trimmed().isEmpty())
        throw Error(QStringLiteral("No database name given"));
    const DatabaseName where = DatabaseName::parse(name);
    // Only a local path can be looked up here; a remote one belongs to the server's file system.
    if (where.isLocal() && QFileInfo::exists(where.path))
        throw Error(QStringLiteral("Database file already exists: %1").arg(name));
    fb::AttachOptions o = attachOptions(options);
    o.pageSize = options.pageSize;
    o.sqlDialect = 3;
    o.databaseCharset = options.charset;
    fb::Attachment::create(name, o)->detach();
}

void dropDatabase(const QString& name, const CreateOptions& options)
{
    fb::Attachment(name, attachOptions(options)).drop();
}

RecordVersions recordVersions(const QString& name, const QString& table, const CreateOptions& options)
{
    const DatabaseName where = DatabaseName::parse(name);
    fb::Service service(where.serviceName(), options.user, options.password);

    QByteArray request;
    request.append(char(isc_action_svc_db_stats));
    // The value's length goes before it in two bytes, low byte first: 300 bytes are announced as
    // 2C 01.
    auto addLong = [&request](char tag, const QByteArray& value) {
        request.append(tag).append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff)).append(value);
    };
    // The service runs where the database lives, so it gets the path without the host.
    addLong(char(isc_spb_dbname), where.path.toUtf8());
    addLong(char(isc_spb_sts_table), table.toUtf8());
    request.append(char(isc_spb_options));
    const quint32 flags = isc_spb_sts_data_pages | isc_spb_sts_record_versions;
    for (int i = 0; i < 4; ++i)
        request.append(char((flags >> (8 * i)) & 0xff));
    service.start(request);

    QByteArray text;
    const QByteArray items(1, char(isc_info_svc_to_eof));
    std::vector<char> answer(32000);
    for (;;) {
        service.query({}, items, answer);
        const char* p = answer.data();
        bool more = false;
        while (p < answer.data() + answer.size() && *p != char(isc_info_end)) {
            const char tag = *p++;
            if (tag == char(isc_info_svc_to_eof)) {
                // The mask undoes the sign extension of littleEndian(), which would turn a length
                // of 0x8000 or more negative.
                const int length = int(littleEndian(p, 2) & 0xffff);
                p += 2;
                text.append(p, length);
                p += length;
                more = more || length > 0;
            } else if (tag == char(isc_info_truncated) || tag == char(isc_info_data_not_ready)
                       || tag == char(isc_info_svc_timeout)) {
                more = true;
                break;
            } else {
                // The layout of an unexpected item is not known, so the rest of this answer cannot
                // be stepped through.
                break;
            }
        }
        if (!more)
            break;
    }
    // "Average version length: 9.00, total versions: 2000, max versions: 2000"
    static const QRegularExpression counts(QStringLiteral("total versions: (\\d+), max versions: (\\d+)"));
    const QRegularExpressionMatch m = counts.match(QString::fromUtf8(text));
    if (!m.hasMatch())
        throw Error(QStringLiteral("Статистика таблицы %1 не получена").arg(table));
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

bool forcedWrites(const QString& name, const CreateOptions& options)
{
    const char items[] = {char(isc_info_forced_writes), char(isc_info_end)};
    const QByteArray answer = fb::Attachment(name, attachOptions(options)).info(QByteArray(items, sizeof items));
    if (answer.at(0) != char(isc_info_forced_writes))
        throw Error(QStringLiteral("The server did not report its write mode"));
    // The answer is a tag, a two-byte length and the value, hence offsets 1 and 3: 01 00 01 after
    // the tag is one byte holding 1, so true.
    const int length = int(littleEndian(answer.constData() + 1, 2));
    return littleEndian(answer.constData() + 3, length) != 0;
}

void setForcedWrites(const QString& name, bool on, const CreateOptions& options)
{
    fb::AttachOptions o = attachOptions(options);
    // The mode travels with the attach options, so attaching is all it takes.
    o.forcedWrites = on;
    fb::Attachment(name, o).detach();
}

} // namespace dbkit
