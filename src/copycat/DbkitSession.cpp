#include "copycat/DbkitSession.h"

#include "data/FindIndex.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Operation.h"
#include "dbkit/Sql.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"

namespace copycat {

namespace {

// The rebuild of the quick-find index on the program's connection.
class Statements : public data::FindIndexStatements {
public:
    explicit Statements(DbkitSession& session)
        : m_session(session)
    {
    }
    void run(const QString& sql, const QVariantList& values) override { m_session.exec(sql, values); }
    void forEachRow(const QString& sql, const std::function<void(const QVariantList&)>& row) override
    {
        m_session.forEachRow(sql, {}, row);
    }

private:
    DbkitSession& m_session;
};

// How long landed records of a bulk load may wait to become durable.
constexpr qint64 kDurableEveryMs = 5000;

const QString kIndexOff =
    QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FIND_INDEX_OFF', '1') from rdb$database");
const QString kIndexOn =
    QStringLiteral("select rdb$set_context('USER_TRANSACTION', 'FIND_INDEX_OFF', null) from rdb$database");

} // namespace

DbkitSession::DbkitSession(dbkit::Database& database, Mode mode)
    : m_database(database)
    , m_mode(mode)
{
    // A bulk load makes its records durable every few seconds, not group by
    // group: every durable write waits for the disk, and on a busy machine
    // that wait is most of the load's time. One transaction holds them all.
    if (bulk()) {
        dbkit::Transaction* t = m_database.transaction();
        m_wasDurable = t->durableWrites();
        t->setDurableWrites(false);
        m_sinceDurable.start();
    }
}

DbkitSession::~DbkitSession()
{
    m_record.reset();
    if (bulk()) {
        dbkit::Transaction* t = m_database.transaction();
        t->setDurableWrites(m_wasDurable);
        try {
            if (m_mode == Mode::OneTransaction && !m_finished && t->active()) {
                // Unfinished: none of it stays.
                t->rollback();
                t->start();
                m_suspended = false;
            } else if (t->active() && t->operationDepth() == 0) {
                t->commitRetaining();  // what landed whole stays
            }
        } catch (...) {
        }
    }
    if (m_suspended) {
        try {
            select(kIndexOn);
        } catch (...) {
            // The next durable write ends the switch anyway.
        }
    }
}

void DbkitSession::suspendIndexTriggers()
{
    // Run as a write: the switch has to land in the transaction the records
    // are written in, which a select outside a write would not reach.
    dbkit::exec(m_database, kIndexOff);
    m_suspended = true;
}

void DbkitSession::forEachRow(const QString& sql, const QVariantList& params,
                              const std::function<void(const QVariantList&)>& row)
{
    const std::unique_ptr<dbkit::sqlexec::Result> result = dbkit::sqlexec::run(&m_database, sql, params);
    while (result->next())
        row(result->row());
}

QList<QVariantList> DbkitSession::select(const QString& sql, const QVariantList& params)
{
    QList<QVariantList> rows;
    forEachRow(sql, params, [&](const QVariantList& r) { rows << r; });
    if (!sql.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
        m_database.transaction()->writeCompleted();  // INSERT ... RETURNING, EXECUTE BLOCK
    return rows;
}

void DbkitSession::exec(const QString& sql, const QVariantList& params)
{
    dbkit::sqlexec::run(&m_database, sql, params);
    m_database.transaction()->writeCompleted();
}

void DbkitSession::beginRecord()
{
    // A durable write ends the transaction's context (commit retaining
    // starts anew): the switch is set again for every group, once for the
    // one transaction.
    if (m_mode == Mode::Bulk || (m_mode == Mode::OneTransaction && !m_suspended))
        suspendIndexTriggers();
    m_record = std::make_unique<dbkit::Operation>(*m_database.transaction());
}

void DbkitSession::commitRecord(int records)
{
    m_record->commit();
    m_record.reset();
    m_pending += records;
    if (m_mode == Mode::Bulk && m_sinceDurable.elapsed() >= kDurableEveryMs) {
        m_database.transaction()->commitRetaining();
        m_sinceDurable.restart();
    }
}

void DbkitSession::rollbackRecord()
{
    // Destroyed without a commit, which is what gives the record up.
    m_record.reset();
}

void DbkitSession::finish()
{
    if (!bulk()) {
        // A connection holding its writes (a tool's own session) makes them
        // durable here; the program's own made each record durable already.
        dbkit::Transaction* t = m_database.transaction();
        if (!t->durableWrites() && m_pending > 0)
            t->commitRetaining();
        m_pending = 0;
        return;
    }
    if (m_pending == 0) {
        m_database.transaction()->commitRetaining();
        m_finished = true;
        return;
    }
    // The books went in without the index triggers: the index is packed
    // anew, once, as the admin tool's import does, and lands as one write.
    dbkit::Operation rebuild(*m_database.transaction());
    select(kIndexOff);
    Statements statements(*this);
    data::rebuildFindIndex(statements);
    data::recomputeIndexStatistics(statements);
    select(kIndexOn);
    m_suspended = false;
    rebuild.commit();
    m_database.transaction()->commitRetaining();
    m_pending = 0;
    m_finished = true;
}

} // namespace copycat
