/*
 * Runs parameterised SQL on a Qt database connection and groups the writes into records, each
 * inside a savepoint, and the records into transactions. A transaction is open from construction
 * on: every commit is followed by start(), which empties the statement cache and begins the next
 * one. A caller brackets each record with beginRecord() and either commitRecord() or
 * rollbackRecord(), then calls finish(), because whatever is still uncommitted when the session is
 * destroyed is rolled back. Database failures are thrown as dbkit::Error.
 */
#include "copycat/QtSqlSession.h"

#include "data/FindIndex.h"
#include "dbkit/Error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace copycat {

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

// A null and an empty string both become NULL, so an empty text is never bound as a value.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? nullText() : QVariant(text);
}

QVariant intOrNull(int value)
{
    return value > 0 ? QVariant(value) : nullInt();
}

namespace {

[[noreturn]] void fail(const QSqlError& e)
{
    throw dbkit::Error(e.databaseText().isEmpty() ? e.text() : e.databaseText());
}

} // namespace

QtSqlSession::QtSqlSession(const QSqlDatabase& db, Mode mode, int recordsPerCommit)
    : m_db(db)
    , m_mode(mode)
    , m_perCommit(recordsPerCommit)
{
    start();
}

// Statements go first because they belong to the transaction about to end. After finish() this
// rolls back only the fresh, empty transaction that start() opened.
QtSqlSession::~QtSqlSession()
{
    m_statements.clear();
    if (m_active)
        m_db.rollback();
}

void QtSqlSession::start()
{
    // The driver ties a prepared statement to the transaction it was
    // prepared in: after a commit every statement is prepared anew.
    m_statements.clear();
    // The driver ties a prepared statement to the transaction it was
    // prepared in: after a commit every statement is prepared anew.
    m_statements.clear();
    if (!m_db.transaction())
        fail(m_db.lastError());
    m_active = true;
    if (m_mode == Mode::Bulk)
        data::suspendFindIndexTriggers(m_db);
}

// The cache key is the exact SQL text, so values belong in `params`: text that varies from call to
// call would be prepared each time and kept until the next start(). The returned query stays valid
// until then, but another call with the same SQL executes it again.
QSqlQuery& QtSqlSession::prepared(const QString& sql, const QVariantList& params)
{
    std::shared_ptr<QSqlQuery>& q = m_statements[sql];
    if (!q) {
        q = std::make_shared<QSqlQuery>(m_db);
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            // The error is copied out first, since remove() destroys both the query and the map
            // entry `q` refers to. Without the removal the next call would find an unprepared
            // query and try to execute it.
            const QSqlError e = q->lastError();
            m_statements.remove(sql);
            fail(e);
        }
    }
    for (int i = 0; i < params.size(); ++i)
        q->bindValue(i, params[i]);
    if (!q->exec())
        fail(q->lastError());
    return *q;
}

QList<QVariantList> QtSqlSession::select(const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = prepared(sql, params);
    QList<QVariantList> rows;
    const int columns = q.record().count();
    // The driver hands the output of INSERT ... RETURNING as a row that
    // next() repeats for ever: such statements give one row.
    const bool singleton = !sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    // Only the first characters of the SQL are tested, so a query meant to give several rows has
    // to begin with SELECT itself, without a leading blank or a WITH clause.
    while ((!singleton || rows.isEmpty()) && q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << q.value(c);
        rows << row;
    }
    // Closes the cursor but keeps the statement prepared for its next use.
    q.finish();
    return rows;
}

void QtSqlSession::exec(const QString& sql, const QVariantList& params)
{
    prepared(sql, params).finish();
}

void QtSqlSession::run(const QString& sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        fail(q.lastError());
}

void QtSqlSession::beginRecord()
{
    run(QStringLiteral("SAVEPOINT SHELFWISE_RECORD"));
}

// Commits fall only between records. With a limit of 500 and calls of 200 records each, the count
// goes 200, 400, 600 and the third call commits. In bulk mode the count only grows, and finish()
// uses it to see whether anything was written.
void QtSqlSession::commitRecord(int records)
{
    run(QStringLiteral("RELEASE SAVEPOINT SHELFWISE_RECORD ONLY"));
    m_pending += records;
    if (m_pending >= m_perCommit && m_mode == Mode::Batches) {
        if (!m_db.commit())
            fail(m_db.lastError());
        // Cleared before start(), so that if no new transaction can be opened the destructor does
        // not roll back one that no longer exists.
        m_active = false;
        m_pending = 0;
        start();
    }
}

// Rolling back to a savepoint undoes the work but leaves the savepoint in place, so it is released
// as well. The pending count is untouched, as the record never reached it.
void QtSqlSession::rollbackRecord()
{
    run(QStringLiteral("ROLLBACK TO SAVEPOINT SHELFWISE_RECORD"));
    run(QStringLiteral("RELEASE SAVEPOINT SHELFWISE_RECORD ONLY"));
}

void QtSqlSession::finish()
{
    if (!m_active)
        return;
    // The rebuild runs inside the transaction that holds the records, so both become visible with
    // one commit. When no record landed there is nothing to index and the costly step is skipped.
    if (m_mode == Mode::Bulk && m_pending > 0) {
        data::rebuildFindIndex(m_db);
        data::recomputeIndexStatistics(m_db);
    }
    if (!m_db.commit())
        fail(m_db.lastError());
    m_active = false;
    m_pending = 0;
    start();
}

} // namespace copycat
