/*
 * Opens and closes one Firebird attachment and guards the settings it was opened with.
 * m_attachment doubles as the connected flag: connect() fills it, close() empties it, and the
 * setters throw while it is set. The name and parameters therefore have to be in place before
 * connect().
 */
#include "dbkit/Database.h"

#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/Transaction.h"

namespace dbkit {

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from a destructor; the server rolls back.
    }
    // The transaction holds a pointer back to this object; clearing it keeps a transaction that
    // lives longer from using a destroyed database.
    if (m_transaction)
        m_transaction->m_database = nullptr;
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
        // The first matching line wins. Only the key is trimmed, and the value is everything after
        // the first "=", so "password=a=b" gives "a=b".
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
        // Only nullopt counts as a cancel; an empty string goes on as the password.
        const std::optional<QString> answer = m_login(m_databaseName, userName());
        if (!answer)
            throw Error(QStringLiteral("Вход в базу данных отменён"));
        password = *answer;
    }
    if (m_databaseName.trimmed().isEmpty())
        throw Error(QStringLiteral("Не задано имя базы данных"));
    // The password is needed only to attach; keep no copy of it.
    m_attachment = std::make_unique<fb::Attachment>(m_databaseName, userName(), password);
    password.fill(QLatin1Char(' '));
    emit connectedChanged(true);
}

void Database::close()
{
    if (!connected())
        return;
    // The commit needs the attachment, so it comes first. If it throws, m_attachment is untouched
    // and the database still counts as connected.
    if (m_transaction && m_transaction->active())
        m_transaction->commit();
    // Moved out before detaching, so connected() is already false even if detach() throws.
    std::unique_ptr<fb::Attachment> attachment = std::move(m_attachment);
    attachment->detach();
    emit connectedChanged(false);
}

bool Database::connected() const
{
    return m_attachment != nullptr;
}

} // namespace dbkit
