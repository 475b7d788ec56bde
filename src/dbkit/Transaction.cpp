#include "dbkit/Transaction.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"

#include <QRegularExpression>
#include <QThread>
#include <QTimer>

namespace dbkit {
namespace {

QString checkedName(const QString& name)
{
    // The name is joined into the statement text, so it must be an ASCII letter followed by at
    // most 62 letters, digits, '_' or '$': "sp_1" passes, "1sp" throws.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw Error(QStringLiteral("Недопустимое имя точки сохранения: %1").arg(name));
    return name;
}

} // namespace

Transaction::Transaction(Database* database, QObject* parent)
    : QObject(parent), m_database(database)
{
    m_readRest = new QTimer(this);
    m_readRest->setSingleShot(true);
    connect(m_readRest, &QTimer::timeout, this, [this] {
        if (m_readScopes == 0)
            restRead();
    });
    m_writeRest = new QTimer(this);
    m_writeRest->setSingleShot(true);
    connect(m_writeRest, &QTimer::timeout, this, &Transaction::restWrite);
    if (m_database)
        m_database->m_transaction = this;
}

Transaction::~Transaction()
{
    if (m_active) {
        emit aboutToEnd();
        if (m_sharedRead) {
        m_sharedRead->rollback();
        m_sharedRead.reset();
    }
        fb::rollback(m_handle);
    }
    if (m_database && m_database->m_transaction == this)
        m_database->m_transaction = nullptr;
}

void Transaction::start()
{
    if (!m_database || !m_database->connected())
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    if (m_active)
        throw Error(QStringLiteral("Транзакция уже активна"));
    // The server's transaction starts with the first write: a desk that only
    // looks holds none.
    m_handle = nullptr;
    m_active = true;
    m_depth = 0;
    m_pendingWrites = false;
    m_dirty = false;
    m_cursors = 0;
    emit started();
}

void Transaction::restIfLong()
{
    // The event loop was held up (a long report): the kept transaction
    // ends before anything else is asked.
    if (m_resting && m_restedAt.isValid() && m_restedAt.elapsed() > m_restMs)
        restWrite();
}

Firebird::ITransaction* Transaction::handle()
{
    checkActive();
    restIfLong();
    if (!m_handle) {
        // A read-only desk's "write" transaction is read-only too: the server
        // itself refuses what it would write.
        m_handle = m_database->attachment()->startTransaction(fb::readCommittedParameters(m_lockTimeout, m_readOnly));
        m_dirty = false;
        m_cursors = 0;
    }
    m_resting = false;
    return m_handle;
}

Firebird::ITransaction* Transaction::startRead()
{
    checkActive();
    return m_database->attachment()->startTransaction(fb::readOnlyParameters());
}

Transaction::ReadScope::ReadScope(Transaction* transaction) : m_transaction(transaction)
{
    if (m_transaction)
        ++m_transaction->m_readScopes;
}

Transaction::ReadScope::~ReadScope()
{
    if (!m_transaction || --m_transaction->m_readScopes > 0)
        return;
    if (m_transaction->m_sharedRead)
        m_transaction->m_readRest->start(m_transaction->m_readRestMs);
}

Transaction::SharedRead::~SharedRead()
{
    if (!m_handle)
        return;
    try {
        fb::commit(m_handle);
    } catch (...) {
        fb::rollback(m_handle);
    }
}

void Transaction::SharedRead::rollback() noexcept
{
    fb::rollback(m_handle);
}

std::shared_ptr<Transaction::SharedRead> Transaction::sharedRead()
{
    checkActive();
    restIfLong();
    if (!m_sharedRead)
        m_sharedRead = std::make_shared<SharedRead>(startRead());
    if (m_readScopes == 0)
        m_readRest->start(m_readRestMs);
    return m_sharedRead;
}

void Transaction::rest()
{
    restRead();
    restWrite();
}

void Transaction::restRead()
{
    m_readRest->stop();
    // Committed now unless a cursor read in it goes on; then with that.
    m_sharedRead.reset();
}

void Transaction::restWrite()
{
    m_writeRest->stop();
    if (m_resting && m_handle) {
        m_resting = false;
        try {
            fb::commit(m_handle);
        } catch (...) {
            fb::rollback(m_handle);
        }
    }
}

void Transaction::finish(bool commit)
{
    checkActive();
    emit aboutToEnd();
    m_readRest->stop();
    m_writeRest->stop();
    m_resting = false;
    if (m_sharedRead) {
        m_sharedRead->rollback();
        m_sharedRead.reset();
    }
    if (m_handle) {
        if (commit)
            fb::commit(m_handle);
        else
            fb::rollback(m_handle);
    }
    m_active = false;
    m_depth = 0;
    m_pendingWrites = false;
    m_dirty = false;
    m_cursors = 0;
    emit ended();
}

void Transaction::commit() { finish(true); }

void Transaction::rollback() { finish(false); }

void Transaction::exec(const QString& statement)
{
    m_database->attachment()->executeImmediate(handle(), statement);
}

void Transaction::endWrite()
{
    // The work is committed; the transaction itself ends for real once the
    // desk rests (see handle()), so the server can free the old versions
    // of the rows it wrote.
    // Only a desk whose event loop runs ends the kept transaction when it
    // rests; without one (a tool, a test, a long walk) nothing would.
    if (m_restMs > 0 && QThread::currentThread()->loopLevel() > 0) {
        fb::commitRetaining(m_handle);
        m_resting = true;
        m_restedAt.start();
        m_writeRest->start(m_restMs);
    } else {
        fb::commit(m_handle);
    }
    m_dirty = false;
    m_cursors = 0;
}

void Transaction::rollbackWrite() noexcept
{
    m_writeRest->stop();
    m_resting = false;
    fb::rollback(m_handle);
    m_dirty = false;
    m_pendingWrites = false;
    m_cursors = 0;
}

void Transaction::commitRetaining()
{
    checkActive();
    if (m_handle) {
        if (m_cursors > 0) {
            // A select of this transaction is still being read: it reads on,
            // and the transaction ends at the next write without one.
            fb::commitRetaining(m_handle);
            m_dirty = false;
        } else {
            endWrite();
        }
    }
    m_pendingWrites = false;
}

void Transaction::statementFailed() noexcept
{
    if (!m_handle || m_depth > 0 || m_dirty || m_pendingWrites || m_cursors > 0)
        return;
    try {
        endWrite();
    } catch (...) {
        fb::rollback(m_handle);
    }
}

void Transaction::setSavepoint(const QString& name)
{
    exec(QStringLiteral("SAVEPOINT ") + checkedName(name));
}

void Transaction::releaseSavepoint(const QString& name)
{
    exec(QStringLiteral("RELEASE SAVEPOINT ") + checkedName(name));
}

void Transaction::rollbackToSavepoint(const QString& name)
{
    exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + checkedName(name));
}

void Transaction::writeCompleted()
{
    // At depth 1 a write is only marked; at depth 0 with durable writes on it is committed at
    // once.
    if (m_depth > 0 || !m_durable) {
        m_pendingWrites = true;
        return;
    }
    commitRetaining();
}

void Transaction::checkActive() const
{
    if (!m_database || !m_database->connected())
        throw Error(QStringLiteral("Нет соединения с базой данных"));
    if (!m_active)
        throw Error(QStringLiteral("Транзакция не активна"));
}

} // namespace dbkit
