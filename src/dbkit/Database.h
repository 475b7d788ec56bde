#pragma once
// The connection to one Firebird database through Qt's QIBASE driver. Each
// Database has its own Qt connection name, so several may coexist. The
// connection always speaks UTF8 (the driver's choice); an lc_ctype parameter
// is accepted and ignored.

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace dbkit {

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
    // "key=value" lines such as "user_name=sysdba", "password=..." and
    // "lc_ctype=WIN1251". Keys are case-insensitive.
    QStringList params() const { return m_params; }
    void setParams(const QStringList& params);
    // Value of user_name (or "user") from the parameters; "SYSDBA" if none.
    QString userName() const;

    // With the prompt on (default) connect() asks the login callback for the
    // password; with it off, the "password" parameter (or none) is used.
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }
    void setLoginCallback(LoginCallback callback) { m_login = std::move(callback); }

    // Opens the connection. Throws Error with the server's message on
    // failure, when the login callback returns nullopt (cancel), or when the
    // prompt is on and no callback is set. Does nothing when connected. The
    // password is kept nowhere after attaching.
    void connect();
    // Closes every dataset (through the transaction), commits an active
    // transaction, and closes the connection. Safe to call when closed.
    void close();
    bool connected() const;

    // The Qt connection, for the kit's datasets and the admin helpers.
    QSqlDatabase connection() const;
    QString connectionName() const { return m_connectionName; }
    // The transaction that datasets of this database use (the last
    // Transaction constructed for it; Qt allows one per connection).
    Transaction* transaction() const { return m_transaction; }

signals:
    void connectedChanged(bool connected);

private:
    friend class Transaction;
    QString param(const QString& key) const;

    QString m_connectionName;
    QString m_databaseName;
    QStringList m_params;
    bool m_loginPrompt = true;
    LoginCallback m_login;
    Transaction* m_transaction = nullptr;
};

} // namespace dbkit
