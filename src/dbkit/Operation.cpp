#include "dbkit/Operation.h"

#include "dbkit/Error.h"

namespace dbkit {

Operation::Operation(Transaction& transaction)
    : m_transaction(transaction),
      m_savepoint(QStringLiteral("DBKIT_OP_%1").arg(++transaction.m_nextSavepoint)),
      m_clean(!transaction.writing() || (!transaction.m_dirty && !transaction.m_pendingWrites))
{
    m_transaction.checkActive();
    if (!m_clean || m_transaction.m_depth > 0 || m_transaction.m_cursors > 0) {
        m_transaction.setSavepoint(m_savepoint);
        m_savepointSet = true;
    }
    ++m_transaction.m_depth;
}

Operation::~Operation()
{
    if (m_done)
        return;
    --m_transaction.m_depth;
    try {
        if (m_transaction.active() && !m_savepointSet) {
            m_transaction.rollbackWrite();
        } else if (m_transaction.active()) {
            m_transaction.rollbackToSavepoint(m_savepoint);
            m_transaction.releaseSavepoint(m_savepoint);
            // Undone to where nothing was written: the write transaction has
            // nothing to keep, so it does not idle until the next write.
            if (m_clean && m_transaction.m_depth == 0) {
                m_transaction.m_dirty = false;
                m_transaction.m_pendingWrites = false;
                m_transaction.statementFailed();
            }
        }
    } catch (...) {
        // Unwinding already carries the error that matters.
    }
}

void Operation::commit()
{
    if (m_done)
        throw Error(QStringLiteral("Операция уже завершена"));
    if (m_savepointSet)
        m_transaction.releaseSavepoint(m_savepoint);
    m_done = true;
    --m_transaction.m_depth;
    if (m_transaction.m_depth == 0 && m_transaction.m_durable)
        m_transaction.commitRetaining();
}

} // namespace dbkit
