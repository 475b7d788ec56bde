#pragma once
// The one explicit transaction of a connection. Every statement of the kit
// runs inside it.
//
// Isolation: read committed with record versions, so every statement and
// every reopened list sees what other workstations have committed; a row
// another workstation holds locked is waited for (lockTimeout(), a few
// seconds) before the update is refused.
//
// Durability: a completed write (posted row, deletion, executed statement)
// calls writeCompleted(), which makes it durable at once with COMMIT RETAIN
// (the transaction and its open cursors live on), unless an Operation is open;
// then the outermost Operation's commit() does it (see Operation.h).

#include <QObject>
#include <QString>

namespace Firebird {
class ITransaction;
}

namespace dbkit {

class Database;

class Transaction : public QObject {
    Q_OBJECT
public:
    explicit Transaction(Database* database, QObject* parent = nullptr);
    ~Transaction() override;

    Database* database() const { return m_database; }

    // Starts the transaction. Throws Error when not connected or already active.
    void start();
    // Commit / rollback end the transaction: datasets using it close first
    // (aboutToEnd()). Throw Error when not active or the server refuses.
    void commit();
    void rollback();
    // Makes everything done so far durable and keeps the transaction and
    // all open cursors ("COMMIT RETAIN"); when no cursor is open, the
    // transaction really ends and a new one goes on in its place, unseen by
    // datasets (old row versions can be freed then). Throws Error.
    void commitRetaining();
    bool active() const { return m_active; }

    // Plain savepoints; names are identifiers (letters, digits, '_'), other
    // names throw Error.
    void setSavepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // When on (default), writeCompleted() commits-retaining outside operations.
    bool durableWrites() const { return m_durable; }
    void setDurableWrites(bool on) { m_durable = on; }
    // Called by the kit after each completed write. Commits-retaining now, or
    // marks the write for the outermost Operation's commit.
    void writeCompleted();
    // Number of Operation scopes open now.
    int operationDepth() const { return m_depth; }

    // Throws Error unless connected and active; the kit calls it before any
    // statement.
    void checkActive() const;
    // The client library's transaction, for the kit's statements.
    Firebird::ITransaction* handle() const { return m_handle; }

    // Seconds a write waits for a row another transaction holds (applies
    // from the next start()).
    static constexpr int kDefaultLockTimeout = 5;
    int lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(int seconds) { m_lockTimeout = seconds; }

    // A read-only transaction: everything reads as usual, the server refuses
    // every write (applies from the next start()).
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

signals:
    void started();
    // Emitted before commit() or rollback() ends the transaction; datasets
    // close on it.
    void aboutToEnd();
    void ended();

private:
    friend class Operation;
    friend class Database;
    void exec(const QString& statement);

    void finish(bool commit);

    Database* m_database;
    Firebird::ITransaction* m_handle = nullptr;
    int m_lockTimeout = kDefaultLockTimeout;
    bool m_active = false;
    bool m_durable = true;
    bool m_readOnly = false;
    int m_depth = 0;
    int m_nextSavepoint = 0;
    bool m_pendingWrites = false;
};

} // namespace dbkit
