#pragma once
// Statements on the program's own connection and its one transaction, through
// dbkit: each record (or group of records) is a dbkit::Operation (a
// savepoint), which makes it durable when it lands, so other workstations see
// imported books at once (in bulk mode, every five seconds).
//
// In bulk mode, the window's import, the quick-find index's triggers are off
// for the records' writes and the index is rebuilt once at finish(), the
// admin tool's way: quick find shows the new books once the rebuild landed.
//
// In one-transaction mode, the admin tool's import, the same holds and
// nothing is durable before finish(): the records, the rebuilt index and the
// recomputed index statistics land in one commit, and an import that dies on
// the way (the session going away unfinished) leaves the catalogue as it was.

#include "copycat/SqlSession.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace dbkit {
class Database;
class Operation;
} // namespace dbkit

namespace copycat {

class DbkitSession : public SqlSession {
public:
    enum class Mode { Records, Bulk, OneTransaction };
    explicit DbkitSession(dbkit::Database& database, Mode mode = Mode::Records);
    ~DbkitSession() override;

    QList<QVariantList> select(const QString& sql, const QVariantList& params = {}) override;
    void exec(const QString& sql, const QVariantList& params = {}) override;
    void beginRecord() override;
    void commitRecord(int records = 1) override;
    void rollbackRecord() override;
    // Bulk, one transaction: packs the quick-find index the records went in
    // without. Every mode: makes the landed records durable.
    void finish() override;

    // Every row of `sql`, one at a time, without keeping them.
    void forEachRow(const QString& sql, const QVariantList& params,
                    const std::function<void(const QVariantList&)>& row);

private:
    bool bulk() const { return m_mode != Mode::Records; }
    void suspendIndexTriggers();

    dbkit::Database& m_database;
    Mode m_mode;
    bool m_suspended = false;
    std::unique_ptr<dbkit::Operation> m_record;
    int m_pending = 0;  // records landed since the index was packed
    bool m_wasDurable = true;
    QElapsedTimer m_sinceDurable;
    bool m_finished = false;
};

} // namespace copycat
