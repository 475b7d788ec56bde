#pragma once
// The one explicit transaction of a connection, as the program sees it:
// started at start-up, committed at the end. On the server it is a row of
// short transactions, so that a desk left open all day keeps no old record
// version alive (the server frees those only when every transaction that
// could still see them has ended):
//
// - Writes run in a read-write transaction started by the first statement
//   that needs it. A completed write (posted row, deletion, executed
//   statement) calls writeCompleted(), which ends it with a real COMMIT,
//   unless an Operation is open; then the outermost Operation's commit()
//   does it (see Operation.h). Only while one of its cursors is still being
//   read (a caller reading a select while it writes) is the commit retained.
// - Reads outside a write share a read-only read-committed transaction,
//   committed once the desk rests (see sharedRead()). Datasets read their rows in chunks and continue by key
//   (see RowSource.h); they keep no cursor between a user's actions.
//
// Isolation: read committed with record versions, so every statement and
// every reopened list sees what other workstations have committed; a row
// another workstation holds locked is waited for (lockTimeout(), a few
// seconds) before the update is refused. Reads inside a write (an open
// Operation, writes not yet durable) run in the write transaction and see
// its changes.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;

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
    // Makes everything written so far durable: the write transaction ends
    // with COMMIT (with COMMIT RETAIN only while a cursor of it is being
    // read); the next write starts a new one. Datasets and the program's
    // transaction go on unaffected. Throws Error.
    void commitRetaining();
    bool active() const { return m_active; }
    // Whether a write transaction is running now (writes not yet durable,
    // an Operation open, or a row locked for a write under way).
    bool writing() const { return (m_handle != nullptr && !m_resting) || m_depth > 0; }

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
    // The write transaction, started now if none runs. A write made
    // durable commits with COMMIT RETAIN: the server starts the next
    // transaction in the same answer, so the desk's next write within
    // restMs() begins none of its own (a request and an answer across the
    // network); once the desk rests the kept transaction ends with a real
    // COMMIT, so an idle desk holds none. Only while an event loop runs
    // (the program's): elsewhere nothing would end it, and a write commits
    // for real. Throws Error.
    Firebird::ITransaction* handle();
    // A new read-only read-committed transaction for one read; the caller
    // commits it (fb::commit) once the rows are in. Throws Error.
    Firebird::ITransaction* startRead();
    // Reads outside a write share one read-only read-committed
    // transaction: across a network every transaction begun and ended is a
    // request and an answer of its own, and a desk moving down a list reads
    // with every move. It is committed once the desk rests (no read in it
    // for readRestMs(), no ReadScope open, no cursor of it being read) or
    // the program's transaction ends. Such a transaction sees every commit of
    // others at each statement, and the server counts it as committed from
    // its start: however long it lives it keeps no record version alive.
    // While a ReadScope lives, the statements of the scope (a few that
    // belong together) all read in it; without an event loop (a tool, a
    // test) it rests until the next scope or the end of the transaction.
    class ReadScope {
    public:
        explicit ReadScope(Transaction* transaction);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        Transaction* m_transaction;
    };
    // The read-only transaction the reads of the open scopes share: it is
    // committed once the last scope has ended and no cursor opened in it is
    // still being read (a list that keeps reading after the scope).
    class SharedRead {
    public:
        explicit SharedRead(Firebird::ITransaction* handle) : m_handle(handle) {}
        ~SharedRead();
        SharedRead(const SharedRead&) = delete;
        SharedRead& operator=(const SharedRead&) = delete;
        Firebird::ITransaction* handle() const { return m_handle; }
        void rollback() noexcept;

    private:
        Firebird::ITransaction* m_handle;
    };
    // The shared read, begun now if none runs. Throws Error.
    std::shared_ptr<SharedRead> sharedRead();
    // How long the kept write transaction (see handle()) and the shared
    // read outlive the desk's last write and read.
    static constexpr int kRestMs = 1000;
    static constexpr int kReadRestMs = 10000;
    int restMs() const { return m_restMs; }
    void setRestMs(int ms) { m_restMs = ms; }
    int readRestMs() const { return m_readRestMs; }
    void setReadRestMs(int ms) { m_readRestMs = ms; }
    // Ends the shared read now (committed once no cursor of it is read)
    // and the write transaction kept after the last durable write.
    void rest();
    // A statement of the write transaction failed: outside an Operation,
    // with nothing written that is not durable yet, the transaction ends
    // (its locks go with it) instead of idling until the next write.
    void statementFailed() noexcept;
    // A statement changed data in the write transaction (not durable yet).
    void statementWrote() { m_dirty = true; }
    // Cursors of the write transaction being read now (a commit while one
    // is open is retained, so the cursor reads on).
    void cursorOpened() { ++m_cursors; }
    void cursorClosed() { --m_cursors; }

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
    void endWrite();
    // Undoes everything of the write transaction not yet durable (an
    // Operation that set no savepoint failed); it ends.
    void rollbackWrite() noexcept;

    Database* m_database;
    Firebird::ITransaction* m_handle = nullptr;
    int m_lockTimeout = kDefaultLockTimeout;
    bool m_active = false;
    bool m_durable = true;
    bool m_readOnly = false;
    int m_depth = 0;
    int m_nextSavepoint = 0;
    bool m_pendingWrites = false;
    bool m_dirty = false;  // data changed in m_handle since it began or was committed
    int m_cursors = 0;     // open cursors of m_handle
    bool m_resting = false;  // m_handle kept after a durable write, nothing in it
    QElapsedTimer m_restedAt;
    void restIfLong();
    void restRead();
    void restWrite();
    std::shared_ptr<SharedRead> m_sharedRead;
    int m_readScopes = 0;
    int m_restMs = kRestMs;
    int m_readRestMs = kReadRestMs;
    QTimer* m_readRest = nullptr;
    QTimer* m_writeRest = nullptr;
};

} // namespace dbkit
