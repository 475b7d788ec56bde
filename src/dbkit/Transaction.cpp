#include "dbkit/Transaction.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/SqlExec.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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
    if (m_active && m_database && m_database->connected()) {
        emit aboutToEnd();
        m_database->connection().rollback();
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
    QSqlDatabase db = m_database->connection();
    if (!db.transaction())
        throw Error(sqlexec::errorText(db.lastError()));
    m_active = true;
    m_depth = 0;
    m_pendingWrites = false;
    emit started();
}

void Transaction::commit()
{
    checkActive();
    emit aboutToEnd();
    QSqlDatabase db = m_database->connection();
    if (!db.commit())
        throw Error(sqlexec::errorText(db.lastError()));
    m_active = false;
    m_depth = 0;
    m_pendingWrites = false;
    emit ended();
}

void Transaction::rollback()
{
    checkActive();
    emit aboutToEnd();
    QSqlDatabase db = m_database->connection();
    if (!db.rollback())
        throw Error(sqlexec::errorText(db.lastError()));
    m_active = false;
    m_depth = 0;
    m_pendingWrites = false;
    emit ended();
}

void Transaction::exec(const QString& statement)
{
    checkActive();
    QSqlQuery query(m_database->connection());
    if (!query.exec(statement))
        throw Error(sqlexec::errorText(query.lastError()));
}

void Transaction::commitRetaining()
{
    // Through the connection, not QSqlDatabase::commit(): the retaining form
    // keeps Qt's transaction handle valid and every open cursor readable.
    exec(QStringLiteral("COMMIT RETAIN"));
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
