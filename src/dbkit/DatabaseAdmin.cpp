#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Sql.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <ibase.h>

#include <vector>

namespace dbkit {
namespace {

QString statusText(const ISC_STATUS* status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS* vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector)) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromUtf8(buffer);
    }
    return text.isEmpty() ? QStringLiteral("Firebird error") : text;
}

// Identifiers and paths go into the CREATE DATABASE text, which takes no
// parameters; quotes are doubled so a name can never end the literal early.
QString quoted(const QString& text)
{
    QString copy = text;
    copy.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + copy + QLatin1Char('\'');
}

QByteArray attachParameters(const CreateOptions& options)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&dpb](char tag, const QByteArray& value) {
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    add(char(isc_dpb_user_name), options.user.toUtf8());
    if (!options.password.isEmpty())
        add(char(isc_dpb_password), options.password.toUtf8());
    add(char(isc_dpb_lc_ctype), QByteArrayLiteral("UTF8"));
    return dpb;
}

} // namespace

bool isLocalDatabaseName(const QString& name)
{
    // "C:\..." style drive letters never occur on this platform, so any colon
    // before the first slash means "host:path".
    const int colon = name.indexOf(QLatin1Char(':'));
    const int slash = name.indexOf(QLatin1Char('/'));
    return colon < 0 || (slash >= 0 && slash < colon);
}

void createDatabase(const QString& name, const CreateOptions& options)
{
    if (name.trimmed().isEmpty())
        throw Error(QStringLiteral("No database name given"));
    if (isLocalDatabaseName(name) && QFileInfo::exists(name))
        throw Error(QStringLiteral("Database file already exists: %1").arg(name));

    QString sql = QStringLiteral("CREATE DATABASE %1 USER %2")
                      .arg(quoted(name), quoted(options.user));
    if (!options.password.isEmpty())
        sql += QStringLiteral(" PASSWORD %1").arg(quoted(options.password));
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET %2")
               .arg(options.pageSize)
               .arg(options.charset);

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 3, nullptr))
        throw Error(statusText(status));
    isc_detach_database(status, &db);
}

void dropDatabase(const QString& name, const CreateOptions& options)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray file = name.toUtf8();
    const QByteArray dpb = attachParameters(options);
    if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()))
        throw Error(statusText(status));
    if (isc_drop_database(status, &db))
        throw Error(statusText(status));
}

namespace {
isc_db_handle attach(const QString& name, QByteArray dpb)
{
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const QByteArray file = name.toUtf8();
    if (isc_attach_database(status, 0, file.constData(), &db, short(dpb.size()), dpb.constData()))
        throw Error(statusText(status));
    return db;
}
} // namespace

RecordVersions recordVersions(const QString& name, const QString& table, const CreateOptions& options)
{
    QString service = QStringLiteral("service_mgr");
    QString path = name;
    if (!isLocalDatabaseName(name)) {
        const int colon = int(name.indexOf(QLatin1Char(':')));
        service = name.left(colon + 1) + service;
        path = name.mid(colon + 1);
    }
    QByteArray attach;
    attach.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    auto addShort = [&attach](char tag, const QByteArray& value) {
        attach.append(tag).append(char(value.left(255).size())).append(value.left(255));
    };
    addShort(char(isc_spb_user_name), options.user.toUtf8());
    if (!options.password.isEmpty())
        addShort(char(isc_spb_password), options.password.toUtf8());
    ISC_STATUS_ARRAY status{};
    isc_svc_handle handle = 0;
    const QByteArray serviceName = service.toUtf8();
    if (isc_service_attach(status, 0, serviceName.constData(), &handle, quint16(attach.size()), attach.constData()))
        throw Error(statusText(status));
    struct Detach {
        isc_svc_handle& h;
        ~Detach()
        {
            ISC_STATUS_ARRAY s{};
            isc_service_detach(s, &h);
        }
    } detach{handle};

    QByteArray request;
    request.append(char(isc_action_svc_db_stats));
    auto addLong = [&request](char tag, const QByteArray& value) {
        request.append(tag).append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff)).append(value);
    };
    addLong(char(isc_spb_dbname), path.toUtf8());
    addLong(char(isc_spb_sts_table), table.toUtf8());
    request.append(char(isc_spb_options));
    const quint32 flags = isc_spb_sts_data_pages | isc_spb_sts_record_versions;
    for (int i = 0; i < 4; ++i)
        request.append(char((flags >> (8 * i)) & 0xff));
    if (isc_service_start(status, &handle, nullptr, quint16(request.size()), request.constData()))
        throw Error(statusText(status));

    QByteArray text;
    const char items[] = {char(isc_info_svc_to_eof)};
    std::vector<char> answer(32000);
    for (;;) {
        if (isc_service_query(status, &handle, nullptr, 0, nullptr, sizeof items, items, quint16(answer.size()),
                              answer.data()))
            throw Error(statusText(status));
        const char* p = answer.data();
        bool more = false;
        while (p < answer.data() + answer.size() && *p != char(isc_info_end)) {
            const char tag = *p++;
            if (tag == char(isc_info_svc_to_eof)) {
                const int length = int(isc_vax_integer(p, 2));
                p += 2;
                text.append(p, length);
                p += length;
                more = more || length > 0;
            } else if (tag == char(isc_info_truncated) || tag == char(isc_info_data_not_ready)
                       || tag == char(isc_info_svc_timeout)) {
                more = true;
                break;
            } else {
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
    isc_db_handle db = attach(name, attachParameters(options));
    ISC_STATUS_ARRAY status{};
    const char items[] = {isc_info_forced_writes, isc_info_end};
    char answer[32] = {};
    const bool failed = isc_database_info(status, &db, sizeof(items), items, sizeof(answer), answer);
    const QString message = failed ? statusText(status) : QString();
    ISC_STATUS_ARRAY detachStatus{};
    isc_detach_database(detachStatus, &db);
    if (failed)
        throw Error(message);
    if (answer[0] != isc_info_forced_writes)
        throw Error(QStringLiteral("The server did not report its write mode"));
    const short length = short(isc_vax_integer(answer + 1, 2));
    return isc_vax_integer(answer + 3, length) != 0;
}

void setForcedWrites(const QString& name, bool on, const CreateOptions& options)
{
    QByteArray dpb = attachParameters(options);
    dpb.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    isc_db_handle db = attach(name, dpb);
    ISC_STATUS_ARRAY status{};
    isc_detach_database(status, &db);
}

} // namespace dbkit
