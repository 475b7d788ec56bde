/*
 * Turns a librarian's login into connection parameters and those parameters into rights.
 * loginParams() builds a list of "name=value" lines, and rightsOf() later reads the user and role
 * back out of the same list, so the key names must agree between them. The rights in force sit in
 * one static object that setCurrentRights() replaces and the windows read through currentRights().
 */
#include "accounts/Login.h"

#include "accounts/UserAccounts.h"
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Transaction.h"

namespace accounts {
namespace {

// Splits at the first '=', so "role=SW_STOCK" gives "SW_STOCK" and a value may itself contain '='.
// Lines without a name before the sign are skipped, the first match wins, and a missing key gives
// an empty string.
QString value(const QStringList& params, const QString& key)
{
    for (const QString& line : params) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

bool isOwner(const QString& user)
{
    return user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

// Starts as a default Rights, which is full, until setCurrentRights() is called.
Rights& rights()
{
    static Rights current;
    return current;
}

} // namespace

QString systemUserName()
{
    for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString name = qEnvironmentVariable(variable).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("SYSDBA");
}

QStringList loginParams(const QString& databaseName, const QString& user, const QString& password)
{
    if (dbkit::isLocalDatabaseName(databaseName)) {
        // The owner's name, as offered, is nobody's: the desk's login names the librarian.
        const QString librarian = user.trimmed().isEmpty() || isOwner(user.trimmed()) ? systemUserName() : user.trimmed();
        return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("lc_ctype=WIN1251"),
                QStringLiteral("context.SW_USER=") + librarian};
    }
    QStringList params{QStringLiteral("user_name=") + user, QStringLiteral("lc_ctype=WIN1251")};
    if (isOwner(user))
        return params;
    // Firebird 3 switches no role after attaching: the role is looked up
    // first, then the program attaches with it.
    dbkit::Database probe;
    probe.setDatabaseName(databaseName);
    probe.setParams({QStringLiteral("user_name=") + user});
    // The probe takes its password from this callback; the parameters returned to the caller do
    // not contain it.
    probe.setLoginCallback([password](const QString&, const QString&) { return std::optional<QString>(password); });
    dbkit::Transaction transaction(&probe);
    probe.connect();
    transaction.start();
    const QString role = grantedRole(probe, user);
    transaction.commit();
    probe.close();
    // With no role found the line is left out, and rightsOf() then gives rights that can change
    // nothing.
    if (!role.isEmpty())
        params << QStringLiteral("role=") + role;
    return params;
}

Rights rightsOf(const QString& databaseName, const QStringList& params)
{
    if (dbkit::isLocalDatabaseName(databaseName))
        return Rights::full();
    // An absent user name counts as the owner, like SYSDBA itself.
    const QString user = value(params, QStringLiteral("user_name"));
    if (user.isEmpty() || isOwner(user))
        return Rights::full();
    return Rights::forRole(value(params, QStringLiteral("role")));
}

const Rights& currentRights()
{
    return rights();
}

void setCurrentRights(const Rights& r)
{
    rights() = r;
}

} // namespace accounts
