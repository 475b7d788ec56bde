#pragma once
// A plain attachment with a read-only snapshot transaction, and a select
// whose columns are read as the engine stores them: what the manifest and
// the in-use check need, with no character set conversion in between. Used
// by this layer's sources only (it needs ibase.h).

#include "backup/DatabaseName.h"
#include "backup/FbStatus.h"
#include "dbkit/Error.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <vector>

namespace backup {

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
            throw engineError(status);
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};
        if (isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb)) {
            const dbkit::Error error = engineError(status);
            isc_detach_database(status, &db);
            throw error;
        }
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment()
    {
        ISC_STATUS_ARRAY status{};
        if (tr)
            isc_rollback_transaction(status, &tr);
        if (db)
            isc_detach_database(status, &db);
    }

    // Drops the database; the engine refuses while anyone else is attached.
    void drop()
    {
        ISC_STATUS_ARRAY status{};
        if (tr && isc_rollback_transaction(status, &tr))
            throw engineError(status);
        tr = 0;
        if (isc_drop_database(status, &db))
            throw engineError(status);
        db = 0;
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
            throw engineError(status);
        m_sqlda = allocate(1);
        const QByteArray text = sql.toUtf8();
        if (isc_dsql_prepare(status, &a.tr, &m_stmt, 0, text.constData(), 3, m_sqlda))
            throw engineError(status);
        if (m_sqlda->sqld > m_sqlda->sqln) {
            const int n = m_sqlda->sqld;
            std::free(m_sqlda);
            m_sqlda = allocate(n);
            if (isc_dsql_describe(status, &m_stmt, 1, m_sqlda))
                throw engineError(status);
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
            throw engineError(status);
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
            throw engineError(status);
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
            throw engineError(status);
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

} // namespace backup
