/*
 * Runs statements through dbkit queries on one shared database object. select() and exec() rewrite
 * the parameters and use a fresh query per call, while the record methods keep one
 * dbkit::Operation alive from beginRecord() to its commit or rollback.
 */
#include "copycat/DbkitSession.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Field.h"
#include "dbkit/Operation.h"
#include "dbkit/Query.h"

namespace copycat {

namespace {

// dbkit names its parameters: '?' in order becomes :P0, :P1...
void prepare(dbkit::Query& q, const QString& sql, const QVariantList& params)
{
    // "values (?, ?)" becomes "values (:P0, :P1)". A '?' inside a quoted literal would be numbered
    // too, so such text must go in as a parameter.
    QString text;
    int n = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?'))
            text += QStringLiteral(":P%1").arg(n++);
        else
            text += c;
    }
    q.setSql(text);
    for (int i = 0; i < params.size(); ++i)
        q.setParam(QStringLiteral("P%1").arg(i), params[i]);
}

} // namespace

DbkitSession::DbkitSession(dbkit::Database& database)
    : m_database(database)
{
}

DbkitSession::~DbkitSession() = default;

QList<QVariantList> DbkitSession::select(const QString& sql, const QVariantList& params)
{
    dbkit::Query q;
    q.setDatabase(&m_database);
    prepare(q, sql, params);
    q.open();
    // The output of INSERT ... RETURNING comes as a row the driver repeats
    // for ever: such statements give their first row only.
    const bool singleton = !sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    if (!singleton)
        q.fetchAll();
    const QList<dbkit::Field*> fields = q.fields();
    QList<QVariantList> rows;
    for (int r = 0; r < (singleton ? std::min(1, q.fetchedRowCount()) : q.fetchedRowCount()); ++r) {
        QVariantList row;
        for (const dbkit::Field* f : fields)
            row << q.value(r, f);
        rows << row;
    }
    q.close();
    return rows;
}

void DbkitSession::exec(const QString& sql, const QVariantList& params)
{
    dbkit::Query q;
    q.setDatabase(&m_database);
    prepare(q, sql, params);
    q.execSql();
}

void DbkitSession::beginRecord()
{
    m_record = std::make_unique<dbkit::Operation>(*m_database.transaction());
}

void DbkitSession::commitRecord(int)
{
    // One operation covers the whole group, so the record count is not needed.
    m_record->commit();
    m_record.reset();
}

void DbkitSession::rollbackRecord()
{
    // Destroyed without a commit, which is what gives the record up.
    m_record.reset();
}

} // namespace copycat
