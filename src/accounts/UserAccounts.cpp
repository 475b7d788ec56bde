/*
 * Builds and runs the Firebird statements that list, create, re-role, re-password and drop users.
 * A caller opens an attachment with attachAsAdministrator, passes it to the account functions and
 * finishes with commit; until then their work sits in that attachment's one transaction, and
 * RollbackAndClose discards it. The changing functions first turn the name into its checked,
 * upper-cased form, then refuse SYSDBA, then look the user up, and only after that execute
 * statements. Roles are replaced by revoking what is held and granting anew.
 */
#include "accounts/UserAccounts.h"

#include "accounts/Roles.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"

#include <QRegularExpression>

namespace accounts {
namespace {

// Binds values by position: values[0] goes to :p0, values[1] to :p1, so the statement must number
// its parameters from zero. The result is read whole and the query closed before returning, so
// callers can run further statements while looping over it.
QList<QVariantList> rows(dbkit::Database& database, const QString& sql, const QVariantList& values = {})
{
    dbkit::Query query;
    query.setDatabase(&database);
    query.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        query.setParam(QStringLiteral("p%1").arg(i), values[i]);
    query.open();
    QList<QVariantList> result;
    for (query.first(); !query.eof(); query.next()) {
        QVariantList row;
        for (dbkit::Field* field : query.fields())
            row << field->value();
        result << row;
    }
    query.close();
    return result;
}

void exec(dbkit::Database& database, const QString& sql, const QVariantList& values = {})
{
    dbkit::Query query;
    query.setDatabase(&database);
    query.setSql(sql);
    for (int i = 0; i < values.size(); ++i)
        query.setParam(QStringLiteral("p%1").arg(i), values[i]);
    query.execSql();
}

// The name as the statements take it, checked: only a plain identifier
// ever reaches the text of a statement.
QString identifier(const QString& name)
{
    // The name is later spliced into CREATE, ALTER, GRANT and DROP, so this check must come before
    // any use of it.
    if (!validUserName(name))
        throw dbkit::Error(QStringLiteral("Недопустимое имя пользователя «%1»: нужны латинские буквы, цифры и «_», "
                                          "первой — буква, не более 31 знака")
                               .arg(name));
    // Upper case matches how the server stores the name; userExists and refuseOwner compare
    // exactly and rely on it.
    return name.toUpper();
}

// The upper-cased result matters to grant, which compares it exactly with SW_ADMIN.
QString roleName(const QString& role)
{
    if (!isRole(role))
        throw dbkit::Error(QStringLiteral("Неизвестная роль «%1»: SW_ADMIN, SW_CATALOGUER, SW_STOCK или SW_READER")
                               .arg(role));
    return role.toUpper();
}

// Expects a name already passed through identifier(): "sysdba" in lower case would not match here.
void refuseOwner(const QString& name)
{
    if (name == QLatin1String("SYSDBA"))
        throw dbkit::Error(QStringLiteral("Учётная запись SYSDBA меняется только средствами сервера"));
}

bool userExists(dbkit::Database& database, const QString& name)
{
    return !rows(database, QStringLiteral("select 1 from SEC$USERS where SEC$USER_NAME = :p0"), {name}).isEmpty();
}

// The roles granted to `name` here: ours and RDB$ADMIN.
QStringList heldRoles(dbkit::Database& database, const QString& name)
{
    QStringList held;
    for (const QVariantList& row :
         rows(database, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$USER_PRIVILEGES "
                                       "where RDB$PRIVILEGE = 'M' and RDB$USER = :p0 and RDB$USER_TYPE = 8"),
              {name}))
        held << row.value(0).toString();
    return held;
}

// Expects the old roles to be gone already, as it only adds. An SW_ADMIN also gets RDB$ADMIN,
// because attachAsAdministrator asks for that role for anyone but SYSDBA. The last statement runs
// for every role, so moving a user from SW_ADMIN to SW_READER also withdraws the server's admin
// role.
void grant(dbkit::Database& database, const QString& name, const QString& role)
{
    exec(database, QStringLiteral("GRANT %1 TO USER %2").arg(role, name));
    const bool admin = role == QLatin1String("SW_ADMIN");
    if (admin)
        exec(database, QStringLiteral("GRANT RDB$ADMIN TO USER %1").arg(name));
    exec(database, QStringLiteral("ALTER USER %1 %2 ADMIN ROLE").arg(name, admin ? QStringLiteral("GRANT")
                                                                                 : QStringLiteral("REVOKE")));
}

void revokeAll(dbkit::Database& database, const QString& name)
{
    // heldRoles returns whatever roles the user has, so this test leaves roles foreign to the
    // catalogue untouched.
    for (const QString& role : heldRoles(database, name))
        if (isRole(role) || role == QLatin1String("RDB$ADMIN"))
            exec(database, QStringLiteral("REVOKE %1 FROM USER %2").arg(role, name));
}

} // namespace

bool validUserName(const QString& name)
{
    // One letter plus up to 30 further characters gives the limit of 31.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return plain.match(name).hasMatch();
}

QString passwordLiteral(const QString& password)
{
    if (password.isEmpty())
        throw dbkit::Error(QStringLiteral("Пароль не может быть пустым"));
    for (const QChar c : password)
        if (c.category() == QChar::Other_Control)
            throw dbkit::Error(QStringLiteral("Пароль не может содержать управляющие символы"));
    QString copy = password;
    // Doubling keeps a quote inside the literal: o'k becomes 'o''k'.
    copy.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + copy + QLatin1Char('\'');
}

void RollbackAndClose::operator()(dbkit::Database* database) const
{
    try {
        // The transaction may be missing or not started when attaching failed half-way, since the
        // deleter runs then too.
        if (database->transaction() && database->transaction()->active())
            database->transaction()->rollback();
    } catch (...) {
        // The server rolls back what a closed attachment left open.
    }
    delete database;
}

AdminDatabase attachAsAdministrator(const QString& databaseName, const QString& user, const QString& password)
{
    // Owned from the first line, so a refused connection still ends in RollbackAndClose.
    AdminDatabase database(new dbkit::Database);
    database->setDatabaseName(databaseName);
    QStringList params{QStringLiteral("user_name=") + user};
    if (user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0)
        params << QStringLiteral("role=RDB$ADMIN");
    database->setParams(params);
    // Through the login callback the password stays in no parameter.
    database->setLoginCallback([password](const QString&, const QString&) { return std::optional<QString>(password); });
    auto* transaction = new dbkit::Transaction(database.get(), database.get());
    transaction->setDurableWrites(false);
    database->connect();
    // The callback holds a copy of the password; once connected, it is replaced to let that copy
    // go.
    database->setLoginCallback({});
    transaction->start();
    return database;
}

void commit(dbkit::Database& database)
{
    database.transaction()->commit();
}

QList<Account> listAccounts(dbkit::Database& database)
{
    QList<Account> accounts;
    // Each user costs one more query for the role, so 20 users take 21 queries.
    for (const QVariantList& row : rows(database, QStringLiteral("select trim(SEC$USER_NAME), SEC$ADMIN from SEC$USERS "
                                                                 "order by SEC$USER_NAME"))) {
        Account account;
        account.name = row.value(0).toString();
        account.serverAdmin = row.value(1).toBool();
        account.role = grantedRole(database, account.name);
        accounts << account;
    }
    return accounts;
}

QString grantedRole(dbkit::Database& database, const QString& user)
{
    const QStringList held = heldRoles(database, user.toUpper());
    // The first match wins, so the order of roles() decides which role is reported for a user
    // holding several.
    for (const Role& role : roles())
        if (held.contains(QLatin1String(role.name)))
            return QLatin1String(role.name);
    return QString();
}

bool addAccount(dbkit::Database& database, const QString& name, const QString& role, const QString& password)
{
    const QString user = identifier(name);
    const QString granted = roleName(role);
    refuseOwner(user);
    const bool created = !userExists(database, user);
    // A password given for an existing user is refused before any role is touched. The
    // two-argument arg() fills both places in one pass, so a "%1" typed in a password stays as it
    // is.
    if (created)
        exec(database, QStringLiteral("CREATE USER %1 PASSWORD %2 USING PLUGIN Srp").arg(user, passwordLiteral(password)));
    else if (!password.isEmpty())
        throw dbkit::Error(QStringLiteral("Пользователь %1 уже есть на сервере; его пароль меняется отдельно").arg(user));
    revokeAll(database, user);
    grant(database, user, granted);
    return created;
}

void setAccountRole(dbkit::Database& database, const QString& name, const QString& role)
{
    const QString user = identifier(name);
    const QString granted = roleName(role);
    refuseOwner(user);
    if (!userExists(database, user))
        throw dbkit::Error(QStringLiteral("Пользователя %1 нет на сервере").arg(user));
    // Without revoking first, a user lowered from SW_ADMIN would keep the old rights beside the
    // new role.
    revokeAll(database, user);
    grant(database, user, granted);
}

void setAccountPassword(dbkit::Database& database, const QString& name, const QString& password)
{
    const QString user = identifier(name);
    refuseOwner(user);
    if (!userExists(database, user))
        throw dbkit::Error(QStringLiteral("Пользователя %1 нет на сервере").arg(user));
    exec(database, QStringLiteral("ALTER USER %1 PASSWORD %2").arg(user, passwordLiteral(password)));
}

void removeAccount(dbkit::Database& database, const QString& name)
{
    const QString user = identifier(name);
    refuseOwner(user);
    if (!userExists(database, user))
        throw dbkit::Error(QStringLiteral("Пользователя %1 нет на сервере").arg(user));
    // Grants live in this database and the user on the server: left behind, they would pass to a
    // later user of the same name.
    revokeAll(database, user);
    exec(database, QStringLiteral("DROP USER %1").arg(user));
}

} // namespace accounts
