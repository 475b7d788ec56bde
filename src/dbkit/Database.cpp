/*
 * Holds one Firebird connection described by a database name and "key=value" lines. Both can be
 * changed only while disconnected, because connect() reads them once, when it attaches. The
 * presence of m_attachment is the whole connection state: connect() creates it and then sets the
 * session variables, and close() commits the active transaction before giving it up.
 * connectedChanged is emitted at the end of either path, so listeners see the finished state.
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
    // The transaction object may outlive this one, so its back pointer is cleared.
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

// The first line with a matching key wins, and lines without "=" are skipped. The key is trimmed
// and compared without case, but the value is kept as typed: "Role = X" yields " X". A missing key
// and an empty value look the same to callers.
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

QString Database::roleName() const
{
    QString role = param(QStringLiteral("sql_role_name"));
    if (role.isEmpty())
        role = param(QStringLiteral("role"));
    return role.trimmed();
}

void Database::connect()
{
    if (connected())
        return;
    QString password = param(QStringLiteral("password"));
    if (m_loginPrompt) {
        if (!m_login)
            throw Error(QStringLiteral("Не задан диалог входа в базу данных"));
        // The dialog's answer replaces any password among the parameters; no answer means
        // cancelled.
        const std::optional<QString> answer = m_login(m_databaseName, userName());
        if (!answer)
            throw Error(QStringLiteral("Вход в базу данных отменён"));
        password = *answer;
    }
    if (m_databaseName.trimmed().isEmpty())
        throw Error(QStringLiteral("Не задано имя базы данных"));
    // The password is needed only to attach; keep no copy of it.
    m_attachment = std::make_unique<fb::Attachment>(m_databaseName, userName(), password, roleName());
    password.fill(QLatin1Char(' '));
    try {
        setSessionContext();
    } catch (...) {
        // Moving the attachment out first makes connected() false again before the detach, so a
        // failed set-up leaves no half-open connection.
        std::unique_ptr<fb::Attachment> failed = std::move(m_attachment);
        failed->detach();
        throw;
    }
    emit connectedChanged(true);
}

void Database::setSessionContext()
{
    const QString prefix = QStringLiteral("context.");
    QList<QList<QVariant>> values;
    for (const QString& line : m_params) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        const QString key = line.left(eq).trimmed();
        // "context.LANG=ru" becomes the variable LANG with the value "ru". The test eq > 0 also
        // drops lines without "=", where eq is -1.
        if (eq > 0 && key.startsWith(prefix, Qt::CaseInsensitive))
            values.append({key.mid(prefix.size()), line.mid(eq + 1)});
    }
    if (values.isEmpty())
        return;
    Firebird::ITransaction* transaction = m_attachment->startTransaction(fb::readCommittedParameters(Transaction::kDefaultLockTimeout));
    try {
        const QString sql = QStringLiteral("select rdb$set_context('USER_SESSION', ?, ?) from rdb$database");
        for (const QList<QVariant>& v : values) {
            auto statement = m_attachment->prepare(transaction, sql);
            QList<QVariant> row;
            // The function is evaluated as its row is produced, hence the fetch of a row nobody
            // reads.
            statement->open(transaction, v)->fetch(row);
        }
        fb::commit(transaction);
    } catch (...) {
        fb::rollback(transaction);
        throw;
    }
}

void Database::close()
{
    if (!connected())
        return;
    // If the commit throws, m_attachment is still in place and connected() stays true.
    if (m_transaction && m_transaction->active())
        m_transaction->commit();
    std::unique_ptr<fb::Attachment> attachment = std::move(m_attachment);
    attachment->detach();
    emit connectedChanged(false);
}

bool Database::connected() const
{
    return m_attachment != nullptr;
}

} // namespace dbkit
