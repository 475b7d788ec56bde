#include "dbkit/Transaction.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"

#include <QRegularExpression>

namespace dbkit {
namespace {

QString checkedName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw Error(QStringLiteral("Недопустимое имя точки сохранения: %1").arg(name));
    return name;
}

} // namespace

Transaction::Transaction(Database* database, QObject* parent)
    : QObject(parent), m_database(database)
{
    if (m_database)
        m_database->m_transaction = this;
}

Transaction::~Transaction()
{
    if (m_active) {
        emit aboutToEnd();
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
    m_handle = m_database->attachment()->startTransaction(fb::readCommittedParameters(m_lockTimeout, m_readOnly));
    m_active = true;
    m_depth = 0;
    m_pendingWrites = false;
    emit started();
}

void Transaction::finish(bool commit)
{
    checkActive();
    emit aboutToEnd();
    if (commit)
        fb::commit(m_handle);
    else
        fb::rollback(m_handle);
    m_active = false;
    m_depth = 0;
    m_pendingWrites = false;
    emit ended();
}

void Transaction::commit() { finish(true); }

void Transaction::rollback() { finish(false); }

void Transaction::exec(const QString& statement)
{
    checkActive();
    m_database->attachment()->executeImmediate(m_handle, statement);
}

void Transaction::commitRetaining()
{
    checkActive();
    if (m_database->attachment()->openCursors() == 0) {
        // No cursor needs this transaction any more: end it for real and go
        // on in a fresh one, so the server can free the old versions of the
        // rows written (a retained commit keeps them for the whole day).
        // Datasets keep the rows they read; nothing else holds the
        // transaction between statements.
        fb::commit(m_handle);
        try {
            m_handle = m_database->attachment()->startTransaction(fb::readCommittedParameters(m_lockTimeout, m_readOnly));
        } catch (...) {
            m_active = false;
            m_depth = 0;
            m_pendingWrites = false;
            emit aboutToEnd();
            emit ended();
            throw;
        }
    } else {
        fb::commitRetaining(m_handle);
    }
    m_pendingWrites = false;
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
