#pragma once
// Statements on a plain QSqlDatabase, as shelfwise-admin holds it: a
// savepoint per record, and a commit every few hundred records so a long
// import keeps what it has done. Statements are prepared once a transaction.
//
// In bulk mode everything is one transaction: the quick-find index's
// triggers are off for it and the index is rebuilt once before the commit
// (with the index statistics recomputed),
// which costs far less than indexing book by book; an import that dies on
// the way leaves the catalogue as it was.

#include "copycat/SqlSession.h"

#include <QHash>
#include <QSqlDatabase>

#include <memory>

class QSqlQuery;

namespace copycat {

class QtSqlSession : public SqlSession {
public:
    // Starts a transaction on the open connection.
    enum class Mode { Batches, Bulk };
    explicit QtSqlSession(const QSqlDatabase& db, Mode mode = Mode::Batches, int recordsPerCommit = 500);
    ~QtSqlSession() override;  // rolls back what was not finished

    QList<QVariantList> select(const QString& sql, const QVariantList& params = {}) override;
    void exec(const QString& sql, const QVariantList& params = {}) override;
    void beginRecord() override;
    void commitRecord(int records = 1) override;
    void rollbackRecord() override;
    void finish() override;
    bool runsBlocks() const override { return true; }

private:
    QSqlQuery& prepared(const QString& sql, const QVariantList& params);
    void run(const QString& sql);
    void start();

    QSqlDatabase m_db;
    Mode m_mode;
    int m_perCommit;
    int m_pending = 0;
    bool m_active = false;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
};

} // namespace copycat
