#include "backup/Manifest.h"

#include "backup/FbStatus.h"
#include "dbkit/Error.h"

#include <QCryptographicHash>
#include <QMap>
#include <QStringList>

#include <cstring>
#include <memory>
#include <vector>

namespace backup {

namespace {

// A multiset sum of 128-bit row hashes: the order rows come back in does not
// matter, a changed, missing or doubled row does.
struct RowSum {
    quint64 low = 0;
    quint64 high = 0;
    void add(const QByteArray& digest)
    {
        quint64 a = 0, b = 0;
        std::memcpy(&a, digest.constData(), 8);
        std::memcpy(&b, digest.constData() + 8, 8);
        const quint64 before = low;
        low += a;
        high += b + (low < before ? 1 : 0);
    }
    QByteArray hex() const
    {
        return QByteArray::number(high, 16).rightJustified(16, '0')
            + QByteArray::number(low, 16).rightJustified(16, '0');
    }
};

class Attachment {
public:
    Attachment(const QString& database, const Credentials& credentials)
    {
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        auto add = [&dpb](char tag, const QByteArray& value) {
            dpb.append(tag).append(char(value.size())).append(value);
        };
        add(char(isc_dpb_user_name), credentials.user.toUtf8());
        if (!credentials.password.isEmpty())
            add(char(isc_dpb_password), credentials.password.toUtf8());
        // No lc_ctype: text arrives as stored, so the checksum sees bytes.
        const QByteArray name = database.toUtf8();
        ISC_STATUS_ARRAY status{};
        if (isc_attach_database(status, 0, name.constData(), &db, short(dpb.size()), dpb.constData()))
            throw dbkit::Error(statusText(status));
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
        if (isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb)) {
            const QString message = statusText(status);
            isc_detach_database(status, &db);
            throw dbkit::Error(message);
        }
    }
    ~Attachment()
    {
        ISC_STATUS_ARRAY status{};
        if (tr)
            isc_rollback_transaction(status, &tr);
        isc_detach_database(status, &db);
    }

    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
};

// A select with every output column bound to a buffer of its native type.
class Cursor {
public:
    Cursor(Attachment& a, const QString& sql) : m_a(a)
    {
        ISC_STATUS_ARRAY status{};
        if (isc_dsql_allocate_statement(status, &a.db, &m_stmt))
            throw dbkit::Error(statusText(status));
        m_sqlda = allocate(1);
        const QByteArray text = sql.toUtf8();
        if (isc_dsql_prepare(status, &a.tr, &m_stmt, 0, text.constData(), 3, m_sqlda))
            throw dbkit::Error(statusText(status));
        if (m_sqlda->sqld > m_sqlda->sqln) {
            const int n = m_sqlda->sqld;
            std::free(m_sqlda);
            m_sqlda = allocate(n);
            if (isc_dsql_describe(status, &m_stmt, 1, m_sqlda))
                throw dbkit::Error(statusText(status));
        }
        m_buffers.resize(size_t(m_sqlda->sqld));
        m_nulls.resize(size_t(m_sqlda->sqld));
        for (int i = 0; i < m_sqlda->sqld; ++i) {
            XSQLVAR& v = m_sqlda->sqlvar[i];
            const int type = v.sqltype & ~1;
            m_buffers[size_t(i)].resize(size_t(v.sqllen) + (type == SQL_VARYING ? 2 : 0));
            v.sqldata = m_buffers[size_t(i)].data();
            v.sqlind = &m_nulls[size_t(i)];
            v.sqltype = short(v.sqltype | 1);
        }
        if (isc_dsql_execute(status, &a.tr, &m_stmt, 3, nullptr))
            throw dbkit::Error(statusText(status));
    }
    ~Cursor()
    {
        ISC_STATUS_ARRAY status{};
        isc_dsql_free_statement(status, &m_stmt, DSQL_drop);
        std::free(m_sqlda);
    }

    bool next()
    {
        ISC_STATUS_ARRAY status{};
        const ISC_STATUS rc = isc_dsql_fetch(status, &m_stmt, 3, m_sqlda);
        if (rc == 100)
            return false;
        if (rc)
            throw dbkit::Error(statusText(status));
        return true;
    }
    int columns() const { return m_sqlda->sqld; }
    bool isNull(int i) const { return m_nulls[size_t(i)] < 0; }
    // The value's bytes as stored; a blob's content.
    QByteArray bytes(int i)
    {
        const XSQLVAR& v = m_sqlda->sqlvar[i];
        const int type = v.sqltype & ~1;
        if (type == SQL_VARYING) {
            const int length = quint16(isc_vax_integer(v.sqldata, 2));
            return QByteArray(v.sqldata + 2, length);
        }
        if (type == SQL_BLOB)
            return blob(*reinterpret_cast<ISC_QUAD*>(v.sqldata));
        return QByteArray(v.sqldata, v.sqllen);
    }
    QString text(int i) { return QString::fromUtf8(bytes(i)).trimmed(); }
    qint64 integer(int i)
    {
        const XSQLVAR& v = m_sqlda->sqlvar[i];
        switch (v.sqltype & ~1) {
        case SQL_SHORT: return *reinterpret_cast<const short*>(v.sqldata);
        case SQL_LONG: return *reinterpret_cast<const ISC_LONG*>(v.sqldata);
        case SQL_INT64: return *reinterpret_cast<const ISC_INT64*>(v.sqldata);
        default: return 0;
        }
    }

private:
    static XSQLDA* allocate(int n)
    {
        auto* d = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        d->version = SQLDA_VERSION1;
        d->sqln = short(n);
        return d;
    }
    QByteArray blob(ISC_QUAD id)
    {
        ISC_STATUS_ARRAY status{};
        isc_blob_handle handle = 0;
        if (isc_open_blob2(status, &m_a.db, &m_a.tr, &handle, &id, 0, nullptr))
            throw dbkit::Error(statusText(status));
        QByteArray content;
        char segment[16384];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &handle, &got, sizeof segment, segment);
            if (rc && rc != isc_segment) {
                if (rc == isc_segstr_eof)
                    break;
                const QString message = statusText(status);
                isc_close_blob(status, &handle);
                throw dbkit::Error(message);
            }
            content.append(segment, got);
        }
        isc_close_blob(status, &handle);
        return content;
    }

    Attachment& m_a;
    isc_stmt_handle m_stmt = 0;
    XSQLDA* m_sqlda = nullptr;
    std::vector<std::vector<char>> m_buffers;
    std::vector<short> m_nulls;
};

QString quotedName(const QString& name)
{
    QString copy = name;
    copy.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + copy + QLatin1Char('"');
}

QStringList names(Attachment& a, const QString& sql)
{
    QStringList list;
    Cursor c(a, sql);
    while (c.next())
        list.append(c.text(0));
    return list;
}

} // namespace

qint64 Manifest::rowCount() const
{
    qint64 n = 0;
    for (const TableSum& t : tables)
        n += t.rows;
    return n;
}

QByteArray Manifest::toText() const
{
    QByteArray text = "shelfwise-manifest 1\n";
    for (const TableSum& t : tables)
        text += "table\t" + t.table.toUtf8() + '\t' + QByteArray::number(t.rows) + '\t' + t.checksum + '\n';
    for (const GeneratorValue& g : generators)
        text += "generator\t" + g.generator.toUtf8() + '\t' + QByteArray::number(g.value) + '\n';
    return text;
}

Manifest Manifest::fromText(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first() != "shelfwise-manifest 1")
        throw dbkit::Error(QStringLiteral("Файл контрольных сумм повреждён"));
    Manifest m;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> f = lines[i].split('\t');
        bool ok = false;
        if (f.size() == 4 && f[0] == "table") {
            m.tables.append({QString::fromUtf8(f[1]), f[2].toLongLong(&ok), f[3]});
        } else if (f.size() == 3 && f[0] == "generator") {
            m.generators.append({QString::fromUtf8(f[1]), f[2].toLongLong(&ok)});
        }
        if (!ok)
            throw dbkit::Error(QStringLiteral("Файл контрольных сумм повреждён"));
    }
    return m;
}

Manifest readManifest(const QString& database, const Credentials& credentials)
{
    Attachment a(database, credentials);
    Manifest m;
    const QStringList tables = names(a, QStringLiteral(
        "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
        "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    for (const QString& table : tables) {
        Cursor c(a, QStringLiteral("SELECT * FROM ") + quotedName(table));
        TableSum sum{table, 0, {}};
        RowSum rows;
        while (c.next()) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int i = 0; i < c.columns(); ++i) {
                if (c.isNull(i)) {
                    hash.addData(QByteArrayView("N", 1));
                    continue;
                }
                const QByteArray value = c.bytes(i);
                const quint32 length = quint32(value.size());
                hash.addData(QByteArrayView("V", 1));
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(&length), 4));
                hash.addData(value);
            }
            rows.add(hash.result());
            ++sum.rows;
        }
        sum.checksum = rows.hex();
        m.tables.append(sum);
    }
    const QStringList generators = names(a, QStringLiteral(
        "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
    for (const QString& g : generators) {
        Cursor c(a, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(quotedName(g)));
        if (c.next())
            m.generators.append({g, c.integer(0)});
    }
    return m;
}

QStringList differences(const Manifest& source, const Manifest& copy)
{
    QStringList out;
    QMap<QString, TableSum> copied;
    for (const TableSum& t : copy.tables)
        copied.insert(t.table, t);
    for (const TableSum& t : source.tables) {
        const auto it = copied.constFind(t.table);
        if (it == copied.cend())
            out.append(QStringLiteral("%1: таблицы нет в копии").arg(t.table));
        else if (it->rows != t.rows)
            out.append(QStringLiteral("%1: %2 строк, в источнике %3").arg(t.table).arg(it->rows).arg(t.rows));
        else if (it->checksum != t.checksum)
            out.append(QStringLiteral("%1: значения отличаются от источника").arg(t.table));
        copied.remove(t.table);
    }
    for (const QString& extra : copied.keys())
        out.append(QStringLiteral("%1: таблицы нет в источнике").arg(extra));
    QMap<QString, qint64> gens;
    for (const GeneratorValue& g : copy.generators)
        gens.insert(g.generator, g.value);
    for (const GeneratorValue& g : source.generators) {
        if (!gens.contains(g.generator))
            out.append(QStringLiteral("генератор %1: нет в копии").arg(g.generator));
        else if (gens.value(g.generator) != g.value)
            out.append(QStringLiteral("генератор %1: %2, в источнике %3")
                           .arg(g.generator).arg(gens.value(g.generator)).arg(g.value));
    }
    return out;
}

QString manifestPath(const QString& backupFile)
{
    return backupFile + QStringLiteral(".sums");
}

} // namespace backup
