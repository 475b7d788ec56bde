#pragma once
// The server's accounts of one catalogue: Firebird users (server-wide, Srp)
// and the catalogue role each holds in this database. CREATE USER and ALTER
// USER take no parameters, so the name is checked to be a plain identifier
// and the password goes in as a string literal with its quotes doubled;
// neither is ever written to a log.
//
// Every function works on an attachment of an administrator (SYSDBA, or a
// user attached with RDB$ADMIN) in its active transaction and leaves the
// commit to the caller, so a failed step undoes the steps before it.
// Failures throw dbkit::Error.

#include <QList>
#include <QString>

#include <memory>

namespace dbkit {
class Database;
}

namespace accounts {

// A plain identifier: a Latin letter, then letters, digits or '_', at most
// 31 in all. Firebird keeps it upper-cased.
bool validUserName(const QString& name);
// The password as an SQL string literal. Throws for an empty one and for
// control characters, which no keyboard types and a literal should not hold.
QString passwordLiteral(const QString& password);

struct Account {
    QString name;
    QString role;   // the strongest catalogue role here; empty: none
    bool serverAdmin = false;  // may manage the server's users
};

// An administrator's attachment. Unlike a plain Database, which commits
// when it goes, it rolls back what was not committed: a step that failed
// half-way (a user created, its role refused) leaves nothing behind.
struct RollbackAndClose {
    void operator()(dbkit::Database* database) const;
};
using AdminDatabase = std::unique_ptr<dbkit::Database, RollbackAndClose>;

// Opens an attachment for the account functions (one transaction started,
// writes kept until the caller commits). A user other than SYSDBA attaches
// with RDB$ADMIN, which user management needs.
AdminDatabase attachAsAdministrator(const QString& databaseName, const QString& user, const QString& password);
// Commits the attachment's transaction.
void commit(dbkit::Database& database);

// Every user of the server, with the role each holds in this catalogue.
QList<Account> listAccounts(dbkit::Database& database);
// The strongest catalogue role granted to `user` here; empty when none.
QString grantedRole(dbkit::Database& database, const QString& user);

// Creates the user with `password` and grants `role` here. A user the
// server knows already (an account of another catalogue) keeps its password
// when `password` is empty and is only granted the role; returns false then.
// An administrator may manage users: the server's admin role and this
// database's RDB$ADMIN go with SW_ADMIN.
bool addAccount(dbkit::Database& database, const QString& name, const QString& role, const QString& password);
// Replaces the user's catalogue role here.
void setAccountRole(dbkit::Database& database, const QString& name, const QString& role);
void setAccountPassword(dbkit::Database& database, const QString& name, const QString& password);
// Revokes the user's roles here and drops the user from the server.
void removeAccount(dbkit::Database& database, const QString& name);

} // namespace accounts
