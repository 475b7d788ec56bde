#pragma once
// Statements on a plain QSqlDatabase, as shelfwise-admin holds it: one
// transaction, a savepoint per record, a commit every few hundred records so
// a long import keeps what it has done. Statements are prepared once.

#include "copycat/SqlSession.h"

#include <QHash>
#include <QSqlDatabase>

#include <memory>

class QSqlQuery;

namespace copycat {

class QtSqlSession : public SqlSession {
public:
    // Starts a transaction on the open connection.
    explicit QtSqlSession(const QSqlDatabase& db, int recordsPerCommit = 500);
    ~QtSqlSession() override;  // rolls back what was not finished

    QList<QVariantList> select(const QString& sql, const QVariantList& params = {}) override;
    void exec(const QString& sql, const QVariantList& params = {}) override;
    void beginRecord() override;
    void commitRecord() override;
    void rollbackRecord() override;
    void finish() override;

private:
    QSqlQuery& prepared(const QString& sql, const QVariantList& params);
    void run(const QString& sql);
    void start();

    QSqlDatabase m_db;
    int m_perCommit;
    int m_pending = 0;
    bool m_active = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};

} // namespace copycat
