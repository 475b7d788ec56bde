#include "dbkit/DatabaseAdmin.h"
#include "dbkit/DatabaseName.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"

#include <firebird/Interface.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <vector>

namespace dbkit {
namespace {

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
    auto addLong = [&request](char tag, const QByteArray& value) {
        request.append(tag).append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff)).append(value);
    };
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
    const int length = int(littleEndian(answer.constData() + 1, 2));
    return littleEndian(answer.constData() + 3, length) != 0;
}

void setForcedWrites(const QString& name, bool on, const CreateOptions& options)
{
    fb::AttachOptions o = attachOptions(options);
    o.forcedWrites = on;
    fb::Attachment(name, o).detach();
}

QStringList splitScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const int n = script.size();
    int i = 0;
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        // SET TERM is a client directive: handle it at the start of a statement.
        if (current.trimmed().isEmpty()) {
            static const QString setTerm = QStringLiteral("SET TERM");
            if (script.mid(i, setTerm.size()).compare(setTerm, Qt::CaseInsensitive) == 0) {
                int end = script.indexOf(terminator, i + setTerm.size());
                if (end < 0)
                    end = n;
                const QString next = script.mid(i + setTerm.size(), end - i - setTerm.size()).trimmed();
                i = end + int(terminator.size());
                terminator = next;
                current.clear();
                continue;
            }
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const int end = script.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end + 1;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (script.mid(i, terminator.size()) == terminator) {
            flush();
            i += int(terminator.size());
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return statements;
}

void runScript(QSqlDatabase& db, const QString& script)
{
    const QStringList statements = splitScript(script);
    if (!db.transaction())
        throw Error(db.lastError().text());
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            const QString message = query.lastError().databaseText().isEmpty()
                                        ? query.lastError().text()
                                        : query.lastError().databaseText();
            query.finish();
            db.rollback();
            throw Error(message + QStringLiteral("\nStatement: ") + statement.left(200));
        }
        // DDL must be committed before a later statement can use the object.
        if (statement.startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive)
            || statement.startsWith(QStringLiteral("ALTER"), Qt::CaseInsensitive)) {
            query.finish();
            if (!db.commit() || !db.transaction())
                throw Error(db.lastError().text());
        }
    }
    if (!db.commit())
        throw Error(db.lastError().text());
}

} // namespace dbkit
