#pragma once
// Statements outside datasets, on a connection's one transaction: what tools,
// test fixtures and the data layer's bulk work (schema, quick-find index)
// run. '?' marks are bound to `values` in order; a NULL is an invalid
// QVariant whatever the column's type (the server describes the parameter).
// Reads see what this connection wrote and has not committed yet, since
// they then run in its write transaction. Throw dbkit::Error with the
// server's text.

#include "dbkit/DatabaseAdmin.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace dbkit {

class Database;

// Runs a statement that writes (or an EXECUTE BLOCK / procedure) in the write
// transaction; returns the rows it affected. The write is completed as the
// transaction's durability says (see Transaction::writeCompleted()).
int exec(Database& database, const QString& sql, const QVariantList& values = {});
// Every row of a select (or the output row of RETURNING / EXECUTE PROCEDURE).
QList<QVariantList> select(Database& database, const QString& sql, const QVariantList& values = {});
// The first column of the first row; an invalid QVariant for no row.
QVariant scalar(Database& database, const QString& sql, const QVariantList& values = {});
// Hands each row to `row` as it comes, keeping none.
void forEachRow(Database& database, const QString& sql, const QVariantList& values,
                const std::function<void(const QVariantList& row)>& row);

// Splits a script into statements, honouring SET TERM, string literals and
// comments. SET TERM lines themselves are not returned.
QStringList splitScript(const QString& script);
// Runs every statement of `script` through the attachment's execute
// immediate in the write transaction. DDL is committed at once, since a
// later statement can use an object only once it is; the rest is committed
// at the end. On failure the uncommitted part is rolled back and Error names
// the statement.
void runScript(Database& database, const QString& script);

class Transaction;

// A connection of its own for a tool or a fixture: attached with the given
// login (no prompt), its transaction started, and writes held until
// commit(), so a load lands whole or not at all. Going away rolls back what
// was not committed.
class Session {
public:
    explicit Session(const QString& name, const CreateOptions& options = {}, const QString& role = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Database& database() { return *m_database; }
    Transaction& transaction() { return *m_transaction; }

    int exec(const QString& sql, const QVariantList& values = {}) { return dbkit::exec(*m_database, sql, values); }
    QList<QVariantList> select(const QString& sql, const QVariantList& values = {})
    {
        return dbkit::select(*m_database, sql, values);
    }
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        return dbkit::scalar(*m_database, sql, values);
    }
    void forEachRow(const QString& sql, const QVariantList& values,
                    const std::function<void(const QVariantList& row)>& row)
    {
        dbkit::forEachRow(*m_database, sql, values, row);
    }
    void runScript(const QString& script) { dbkit::runScript(*m_database, script); }

    // Makes every write so far durable; the session goes on.
    void commit();
    // Drops every write since the last commit; the session goes on.
    void rollback();
    // Detaches (rolling back what was not committed) and attaches again.
    void close();
    void reopen();

private:
    void open();
    QString m_name;
    CreateOptions m_options;
    QString m_role;
    std::unique_ptr<Database> m_database;
    Transaction* m_transaction = nullptr;
};

} // namespace dbkit
