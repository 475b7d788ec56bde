#pragma once
// Several writes that succeed or fail together, inside the one transaction.

#include "dbkit/Transaction.h"

#include <QString>

namespace dbkit {

// A scope of several writes that succeed or fail together. Opening sets a
// savepoint; commit() releases it (and, for the outermost scope, makes the
// writes durable); leaving the scope without commit() rolls back to the
// savepoint (the exception, if any, goes on to the caller). An outermost
// scope opened with nothing written and not yet durable (and no cursor of
// the write transaction being read) sets none: the write transaction then
// holds its writes alone, and failing rolls it back whole; across a network
// that spares two requests. Datasets keep the rows they cached: refresh the
// ones a rolled-back scope wrote to.
class Operation {
public:
    explicit Operation(Transaction& transaction);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void commit();
    bool committed() const { return m_done; }

private:
    Transaction& m_transaction;
    QString m_savepoint;
    bool m_done = false;
    bool m_clean;  // nothing written and not yet durable when the scope opened
    bool m_savepointSet = false;
};

} // namespace dbkit
