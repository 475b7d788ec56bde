#pragma once
// A load that lands whole or not at all: the connection's writes are held
// (not made durable statement by statement) and committed once at the end;
// a failure on the way rolls every one of them back.

#include "dbkit/Database.h"
#include "dbkit/Transaction.h"

namespace admin {

template <typename Work>
void inOneTransaction(dbkit::Database& db, Work&& work)
{
    dbkit::Transaction& t = *db.transaction();
    const bool durable = t.durableWrites();
    t.setDurableWrites(false);
    try {
        work();
        t.commitRetaining();
    } catch (...) {
        t.setDurableWrites(durable);
        t.rollback();
        t.start();
        throw;
    }
    t.setDurableWrites(durable);
}

} // namespace admin
