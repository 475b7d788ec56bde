#pragma once
// The connection to one Firebird database: an attachment of Firebird's own
// client library (embedded engine for a local path, the server for
// "host:path"). Several may coexist. The connection always speaks UTF8, so
// any text the catalogue holds comes through; an lc_ctype parameter is
// accepted and ignored.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dbkit {
namespace fb {
class Attachment;
}

class Transaction;

class Database : public QObject {
    Q_OBJECT
public:
    // Asked for the password at connect() when the login prompt is on;
    // returns the password, or nullopt when the user cancels.
    using LoginCallback =
        std::function<std::optional<QString>(const QString& databaseName, const QString& userName)>;

    explicit Database(QObject* parent = nullptr);
    ~Database() override;  // closes the connection (committing an active transaction)

    // Local path (embedded engine) or "host:path" (server). Changeable while closed.
    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString& name);
    // "key=value" lines such as "user_name=sysdba", "password=...",
    // "role=SW_READER" and "lc_ctype=WIN1251". Keys are case-insensitive.
    // "context.NAME=value" sets the session's context variable NAME
    // (RDB$GET_CONTEXT('USER_SESSION', NAME)) right after attaching.
    QStringList params() const { return m_params; }
    void setParams(const QStringList& params);
    // Value of user_name (or "user") from the parameters; "SYSDBA" if none.
    QString userName() const;
    // Value of sql_role_name (or "role"): the role the attachment works with;
    // empty for none.
    QString roleName() const;

    // With the prompt on (default) connect() asks the login callback for the
    // password; with it off, the "password" parameter (or none) is used.
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    void setLoginCallback(LoginCallback callback) { m_login = std::move(callback); }

    // Opens the connection. The login callback may change the parameters
    // (user name, role): they are read after it returns. Throws Error with the server's message on
    // failure, when the login callback returns nullopt (cancel), or when the
    // prompt is on and no callback is set. Does nothing when connected. The
    // password is kept nowhere after attaching.
    void connect();
    // Closes every dataset (through the transaction), commits an active
    // transaction, and closes the connection. Safe to call when closed.
    void close();
    bool connected() const;

    // The attachment, for the kit's statements (null when closed).
    fb::Attachment* attachment() const { return m_attachment.get(); }
    // The transaction that datasets of this database use (the last
    // Transaction constructed for it).
    Transaction* transaction() const { return m_transaction; }

signals:
    void connectedChanged(bool connected);

private:
    friend class Transaction;
    QString param(const QString& key) const;
    void setSessionContext();

    std::unique_ptr<fb::Attachment> m_attachment;
    QString m_databaseName;
    QStringList m_params;
    bool m_loginPrompt = true;
    LoginCallback m_login;
    Transaction* m_transaction = nullptr;
};

} // namespace dbkit
