#pragma once
// Statements on the program's own connection and its one transaction, through
// dbkit: each record is a dbkit::Operation (a savepoint), which makes it
// durable when it lands, so other workstations see imported books at once.

#include "copycat/SqlSession.h"

#include <memory>

namespace dbkit {
class Database;
class Operation;
} // namespace dbkit

namespace copycat {

class DbkitSession : public SqlSession {
public:
    explicit DbkitSession(dbkit::Database& database);
    ~DbkitSession() override;

    QList<QVariantList> select(const QString& sql, const QVariantList& params = {}) override;
    void exec(const QString& sql, const QVariantList& params = {}) override;
    void beginRecord() override;
    void commitRecord(int records = 1) override;
    void rollbackRecord() override;
    void finish() override {}

private:
    dbkit::Database& m_database;
    std::unique_ptr<dbkit::Operation> m_record;
};

} // namespace copycat
