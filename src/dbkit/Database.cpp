#include "dbkit/Database.h"

#include "dbkit/Error.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"

#include <QAtomicInt>
#include <QSqlError>

namespace dbkit {
namespace {

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("dbkit-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

Database::Database(QObject* parent)
    : QObject(parent), m_connectionName(uniqueConnectionName())
{
    QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from a destructor; the server rolls back.
    }
    if (m_transaction)
        m_transaction->m_database = nullptr;
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::setDatabaseName(const QString& name)
{
    if (connected())
        throw Error(QStringLiteral("Нельзя сменить имя базы данных при открытом соединении"));
    m_databaseName = name;
}

void Database::setParams(const QStringList& params)
{
    if (connected())
        throw Error(QStringLiteral("Нельзя сменить параметры при открытом соединении"));
    m_params = params;
}

QString Database::param(const QString& key) const
{
    for (const QString& line : m_params) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

QString Database::userName() const
{
    QString user = param(QStringLiteral("user_name"));
    if (user.isEmpty())
        user = param(QStringLiteral("user"));
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

void Database::connect()
{
    if (connected())
        return;
    QString password = param(QStringLiteral("password"));
    if (m_loginPrompt) {
        if (!m_login)
            throw Error(QStringLiteral("Не задан диалог входа в базу данных"));
        const std::optional<QString> answer = m_login(m_databaseName, userName());
        if (!answer)
            throw Error(QStringLiteral("Вход в базу данных отменён"));
        password = *answer;
    }
    QSqlDatabase db = connection();
    db.setDatabaseName(m_databaseName);
    db.setUserName(userName());
    db.setPassword(password);
    const bool ok = db.open();
    // The password is needed only to attach; keep no copy of it.
    db.setPassword(QString());
    if (!ok) {
        const QString message = sqlexec::errorText(db.lastError());
        throw Error(message.isEmpty() ? QStringLiteral("Не удалось подключиться к базе данных") : message);
    }
    emit connectedChanged(true);
}

void Database::close()
{
    if (!connected())
        return;
    if (m_transaction && m_transaction->active())
        m_transaction->commit();
    connection().close();
    emit connectedChanged(false);
}

bool Database::connected() const
{
    return connection().isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace dbkit
