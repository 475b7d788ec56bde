/*
 * Runs SQL on a database's attachment within its transaction, passing database errors through
 * explained() before they leave. run() opens a cursor for a statement that has one, and its rows
 * are then fetched by Result::next(); other statements execute at once and their output row waits
 * in the Result. plan() makes the same checks but stops after preparing.
 */
#include "dbkit/SqlExec.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "dbkit/Transaction.h"

namespace dbkit::sqlexec {

bool Result::next()
{
    if (m_cursor) {
        // Rows are locked (WITH LOCK) and checked as they are fetched.
        try {
            return m_cursor->fetch(m_row);
        } catch (const Error& e) {
            // Fetching happens after run() has returned, so its errors need the same treatment
            // here.
            throw explained(e);
        }
    }
    if (m_outputRead) {
        // Emptying the row makes value() return an invalid QVariant after the end.
        m_row.clear();
        return false;
    }
    m_outputRead = true;
    m_row = m_output;
    return true;
}

QString plan(Database* database, const QString& sql)
{
    if (!database)
        throw Error(QStringLiteral("Набор данных не связан с базой данных"));
    Transaction* transaction = database->transaction();
    if (!transaction)
        throw Error(QStringLiteral("У базы данных нет транзакции"));
    transaction->checkActive();
    try {
        return database->attachment()->prepare(transaction->handle(), sql)->plan();
    } catch (const Error& e) {
        throw explained(e);
    }
}

std::unique_ptr<Result> run(Database* database, const QString& sql, const QList<QVariant>& values)
{
    if (!database)
        throw Error(QStringLiteral("Набор данных не связан с базой данных"));
    Transaction* transaction = database->transaction();
    if (!transaction)
        throw Error(QStringLiteral("У базы данных нет транзакции"));
    transaction->checkActive();
    auto tra = transaction->handle();
    try {
        std::shared_ptr<fb::Statement> statement = database->attachment()->prepare(tra, sql);
        auto result = std::make_unique<Result>();
        result->m_columns = statement->columns();
        if (statement->hasCursor()) {
            result->m_cursor = statement->open(tra, values);
        } else {
            result->m_affected = statement->execute(tra, values, &result->m_output);
            // Without an output row the flag starts as read, so the first next() returns false.
            result->m_outputRead = result->m_output.isEmpty();
        }
        return result;
    } catch (const Error& e) {
        throw explained(e);
    }
}

} // namespace dbkit::sqlexec
