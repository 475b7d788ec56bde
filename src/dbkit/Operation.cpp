/*
 * Ties a scope of writes to a savepoint; the transaction's depth counter tells which scope is the
 * outermost.
 */
#include "dbkit/Operation.h"

#include "dbkit/Error.h"

namespace dbkit {

Operation::Operation(Transaction& transaction)
    : m_transaction(transaction),
      m_savepoint(QStringLiteral("DBKIT_OP_%1").arg(++transaction.m_nextSavepoint))
{
    // The depth is raised last: a constructor that throws runs no destructor to lower it.
    m_transaction.setSavepoint(m_savepoint);
    ++m_transaction.m_depth;
}

Operation::~Operation()
{
    if (m_done)
        return;
    --m_transaction.m_depth;
    try {
        if (m_transaction.active()) {
            m_transaction.rollbackToSavepoint(m_savepoint);
            m_transaction.releaseSavepoint(m_savepoint);
        }
    } catch (...) {
        // Unwinding already carries the error that matters.
    }
}

void Operation::commit()
{
    if (m_done)
        throw Error(QStringLiteral("Операция уже завершена"));
    // Released before m_done is set, so if this throws, the destructor still rolls back.
    m_transaction.releaseSavepoint(m_savepoint);
    m_done = true;
    --m_transaction.m_depth;
    if (m_transaction.m_depth == 0 && m_transaction.m_pendingWrites && m_transaction.m_durable)
        m_transaction.commitRetaining();
}

} // namespace dbkit
