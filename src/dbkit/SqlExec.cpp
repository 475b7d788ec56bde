/*
 * Runs a statement in the transaction that suits it and hands its rows out through Result. run()
 * and runIn() choose between the write transaction, a shared read and a read transaction started
 * for this statement alone, then either open a cursor or execute at once. The Result takes over
 * what must be released afterwards, and finish() releases it at the end of the rows, on an error
 * or on destruction. A statement refused because its transaction is read-only is run again in the
 * write transaction.
 */
#include "dbkit/SqlExec.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "dbkit/Transaction.h"

#include <ibase.h>

#include <QRegularExpression>

namespace dbkit::sqlexec {
namespace {

Transaction* transactionOf(Database* database)
{
    if (!database)
        throw Error(QStringLiteral("Набор данных не связан с базой данных"));
    Transaction* transaction = database->transaction();
    if (!transaction)
        throw Error(QStringLiteral("У базы данных нет транзакции"));
    transaction->checkActive();
    return transaction;
}

// A select that locks its rows is a write.
bool locks(const QString& sql)
{
    // The pattern is searched in the whole text, literals and comments included. A chance match
    // there merely sends a read to the write transaction.
    static const QRegularExpression locking(QStringLiteral("\\b(with\\s+lock|for\\s+update)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return locking.match(sql).hasMatch();
}

} // namespace

// A cursor dropped before its last row counts as a success: its own read transaction is committed,
// and no failure is reported.
Result::~Result() { finish(true); }

// May be called repeatedly: each resource is cleared once released, so the destructor finds
// nothing left after next() has reached the end. `ok` decides between commit and rollback of the
// Result's own read, and whether a statement counted on the write transaction is reported as
// failed.
void Result::finish(bool ok) noexcept
{
    // The cursor goes first, since it lives in the transaction that is ended or let go below.
    m_cursor.reset();
    m_shared.reset();
    if (m_read) {
        if (ok) {
            try {
                fb::commit(m_read);
            } catch (...) {
                fb::rollback(m_read);
            }
        } else {
            fb::rollback(m_read);
        }
        m_read = nullptr;
    }
    if (m_counted) {
        m_counted = false;
        if (m_transaction) {
            m_transaction->cursorClosed();
            if (!ok)
                m_transaction->statementFailed();
        }
    }
}

// Lets a second run replace the first inside the same Result. The read transaction and the cursor
// count are taken out of `other`, or its destructor would end the one and uncount the other a
// second time.
void Result::take(Result& other)
{
    finish(true);
    m_columns = other.m_columns;
    m_cursor = std::move(other.m_cursor);
    m_transaction = other.m_transaction;
    m_read = std::exchange(other.m_read, nullptr);
    m_shared = std::move(other.m_shared);
    m_counted = std::exchange(other.m_counted, false);
    m_output = other.m_output;
    m_outputRead = other.m_outputRead;
    m_affected = other.m_affected;
    m_executed = std::move(other.m_executed);
    m_execution = other.m_execution;
}

int Result::rowsAffected()
{
    // The count is read from the statement on first request and then kept. The statement object
    // may be executed again by someone else, and its count would then belong to that run: if this
    // Result recorded execution 3 and the statement is at 4, the call throws instead of returning
    // a wrong number.
    if (m_executed) {
        if (m_executed->executions() != m_execution)
            throw Error(QStringLiteral("Число изменённых строк спрошено после нового выполнения оператора"));
        m_affected = m_executed->affectedRecords();
        m_executed.reset();
    }
    return m_affected;
}

std::unique_ptr<Result> Result::ofRows(QList<fb::ColumnInfo> columns, std::deque<QList<QVariant>> rows)
{
    auto result = std::make_unique<Result>();
    result->m_columns = std::move(columns);
    result->m_given = true;
    result->m_givenRows = std::move(rows);
    return result;
}

// Rows come from one of three places: a list given to ofRows(), an open cursor, or the single
// output row of an executed statement. For the last, m_outputRead starts true when there is no
// output, so a plain INSERT yields no row and one with RETURNING yields one.
bool Result::next()
{
    if (m_given) {
        if (m_givenRows.empty()) {
            m_row.clear();
            return false;
        }
        m_row = std::move(m_givenRows.front());
        m_givenRows.pop_front();
        return true;
    }
    if (m_cursor) {
        // Rows are locked (WITH LOCK) and checked as they are fetched.
        bool more = false;
        try {
            more = m_cursor->fetch(m_row);
        } catch (const Error& e) {
            // Worked out before finish(), which clears m_read and m_shared. Once a row has been
            // delivered a second run would hand it out twice, so the error is then passed on.
            const bool again = (m_read || m_shared) && !m_delivered && e.hasCode(isc_read_only_trans);
            finish(false);
            if (!again)
                throw explained(e);
            // A selectable procedure that writes: read it in the write transaction.
            take(*runIn(m_database, m_sql, m_values, true));
            // This cannot go round again: the run in the write transaction leaves m_read and
            // m_shared empty, so a further refusal is thrown.
            return next();
        }
        if (more) {
            m_delivered = true;
            return true;
        }
        // Every row is in: the read's transaction ends now.
        finish(true);
        return false;
    }
    if (m_outputRead) {
        m_row.clear();
        return false;
    }
    m_outputRead = true;
    m_row = m_output;
    return true;
}

QString plan(Database* database, const QString& sql)
{
    Transaction* transaction = transactionOf(database);
    // While writes are pending the statement is prepared in the write transaction. `shared` stays
    // in scope to the end, so the handle taken from it outlasts the prepare.
    const std::shared_ptr<Transaction::SharedRead> shared = transaction->writing() ? nullptr : transaction->sharedRead();
    Firebird::ITransaction* tra = shared ? shared->handle() : transaction->handle();
    try {
        return database->attachment()->prepare(tra, sql)->plan();
    } catch (const Error& e) {
        throw explained(e);
    }
}

std::unique_ptr<Result> runIn(Database* database, const QString& sql, const QList<QVariant>& values, bool write)
{
    Transaction* transaction = transactionOf(database);
    // The caller's flag can be raised but not lowered: a read joins the write transaction while
    // that one is writing, so it sees the uncommitted rows.
    write = write || transaction->writing() || locks(sql);
    const std::shared_ptr<Transaction::SharedRead> shared = write ? nullptr : transaction->sharedRead();
    Firebird::ITransaction* tra = write ? transaction->handle() : shared ? shared->handle() : transaction->startRead();
    // True while this call must itself end the transaction it started; a shared read is merely let
    // go.
    bool own = !write && !shared;
    auto result = std::make_unique<Result>();
    result->m_database = database;
    result->m_transaction = transaction;
    try {
        std::shared_ptr<fb::Statement> statement = database->attachment()->prepare(tra, sql);
        result->m_columns = statement->columns();
        if (statement->hasCursor()) {
            result->m_cursor = statement->open(tra, values);
            // From here the Result ends the transaction. The text and values are kept for a read,
            // own or shared, because a refusal may come as late as the first fetch in next().
            if (own) {
                result->m_read = tra;
                result->m_sql = sql;
                result->m_values = values;
            } else if (write) {
                transaction->cursorOpened();
                result->m_counted = true;
            } else {
                result->m_shared = shared;
                result->m_sql = sql;
                result->m_values = values;
            }
            return result;
        }
        if (!write) {
            // Not a select: it writes.
            if (own)
                fb::commit(tra);
            // Cleared after the commit, so that if the commit throws, the handler below still
            // rolls the read back. With `write` set, a failure of the execution is reported to the
            // write transaction and not retried.
            own = false;
            write = true;
            tra = transaction->handle();
        }
        result->m_execution = statement->execute(tra, values, &result->m_output);
        result->m_executed = statement;
        result->m_outputRead = result->m_output.isEmpty();
        transaction->statementWrote();
        return result;
    } catch (const Error& e) {
        // Runs at most twice: the second call has `write` set, so its failure takes the other
        // branch.
        if (!write) {
            if (own)
                fb::rollback(tra);
            if (e.hasCode(isc_read_only_trans))
                return runIn(database, sql, values, true);
        } else {
            transaction->statementFailed();
        }
        throw explained(e);
    }
}

// Starts out as a read; runIn() still moves locking selects and statements without a cursor to the
// write transaction.
std::unique_ptr<Result> run(Database* database, const QString& sql, const QList<QVariant>& values)
{
    return runIn(database, sql, values, false);
}

} // namespace dbkit::sqlexec
