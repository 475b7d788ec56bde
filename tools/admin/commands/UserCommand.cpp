// shelfwise-admin user: the librarians' accounts of a catalogue on a server.
// The tool logs in as --user (SYSDBA unless told) with ISC_PASSWORD or a
// prompt; a new password comes from --password or a prompt, and neither is
// ever printed.

#include "CommandOptions.h"
#include "Secret.h"
#include "accounts/Roles.h"
#include "accounts/UserAccounts.h"
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"

#include <cstdio>

namespace {

using admin::fail;

// Logs in for every action. The password is taken from ISC_PASSWORD or the prompt and not from
// --password, which in this command means the new password of the account being added or changed.
accounts::AdminDatabase administrator(const admin::CommandOptions& o, const QString& database)
{
    if (dbkit::isLocalDatabaseName(database))
        fail(QStringLiteral("accounts live on a server: give the database as host:path"));
    const QString user = o.user();
    QString password = qEnvironmentVariable("ISC_PASSWORD");
    // An empty variable counts the same as an unset one and leads to the prompt.
    if (password.isEmpty())
        password = admin::readSecret(QStringLiteral("Password of %1: ").arg(user));
    return accounts::attachAsAdministrator(database, user, password);
}

// Asks whether --password was given, not whether it has text, so an explicitly empty value also
// suppresses the prompt.
QString newPassword(const admin::CommandOptions& o, const QString& name)
{
    if (o.values.contains(QStringLiteral("--password")))
        return o.value(QStringLiteral("--password"));
    return admin::readSecret(QStringLiteral("New password of %1: ").arg(name.toUpper()));
}

// The count includes the action word itself: "add DATABASE NAME" makes 3. The role is an option
// for add but a positional argument for role, which therefore needs 4.
void needArguments(const admin::CommandOptions& o, int count, const char* form)
{
    if (o.positional.size() != count)
        fail(QStringLiteral("usage: shelfwise-admin user %1").arg(QLatin1String(form)));
}

int user(const QStringList& args)
{
    const admin::CommandOptions o = admin::CommandOptions::parse(
        args, {QStringLiteral("--role"), QStringLiteral("--password"), QStringLiteral("--user")}, {});
    // value(0) yields an empty string when there are no arguments, so a bare "user" ends in the
    // last branch with the list of actions instead of an index out of range.
    const QString action = o.positional.value(0);
    if (action == QLatin1String("add")) {
        needArguments(o, 3, "add DATABASE NAME --role ROLE [--password PW]");
        const QString name = o.positional[2];
        const QString role = o.value(QStringLiteral("--role"));
        // Role and name are checked before administrator() is called, so a typing mistake is
        // reported without a password prompt or a connection.
        if (role.isEmpty())
            fail(QStringLiteral("user add needs --role ROLE"));
        if (!accounts::validUserName(name))
            fail(QStringLiteral("'%1' is not a valid user name (Latin letters, digits, '_'; a letter first; "
                                "at most 31)").arg(name));
        if (!accounts::isRole(role))
            fail(QStringLiteral("unknown role '%1' (SW_ADMIN, SW_CATALOGUER, SW_STOCK, SW_READER)").arg(role));
        auto db = administrator(o, o.positional[1]);
        // An existing account (of another catalogue) keeps its password.
        const QStringList known = [&] {
            QStringList names;
            for (const accounts::Account& a : accounts::listAccounts(*db))
                names << a.name;
            return names;
        }();
        // The list lookup is case-sensitive, hence the upper-casing: "ivanova" is found as
        // IVANOVA.
        const bool exists = known.contains(name.toUpper());
        // Only a new account leads to the prompt. For an existing one --password is passed along
        // if given, and nobody is asked for a password that is not needed.
        const QString password = exists ? o.value(QStringLiteral("--password")) : newPassword(o, name);
        const bool created = accounts::addAccount(*db, name, role, password);
        // The success line is printed after the commit here and in the other changing actions. An
        // error thrown earlier skips both, so what is reported as done has been committed.
        accounts::commit(*db);
        std::printf("%s %s, role %s\n", qPrintable(name.toUpper()),
                    created ? "created" : "exists on the server; granted", qPrintable(role.toUpper()));
    } else if (action == QLatin1String("list")) {
        needArguments(o, 2, "list DATABASE");
        auto db = administrator(o, o.positional[1]);
        // An account without a role in this catalogue is still listed, with a dash for the role
        // and no caption.
        for (const accounts::Account& a : accounts::listAccounts(*db))
            std::printf("%-31s %-14s %s%s\n", qPrintable(a.name), qPrintable(a.role.isEmpty() ? QStringLiteral("-") : a.role),
                        qPrintable(a.role.isEmpty() ? QString() : accounts::roleCaption(a.role)),
                        a.serverAdmin ? " (manages users)" : "");
        accounts::commit(*db);
    } else if (action == QLatin1String("role")) {
        needArguments(o, 4, "role DATABASE NAME ROLE");
        auto db = administrator(o, o.positional[1]);
        accounts::setAccountRole(*db, o.positional[2], o.positional[3]);
        accounts::commit(*db);
        std::printf("%s: role %s\n", qPrintable(o.positional[2].toUpper()), qPrintable(o.positional[3].toUpper()));
    } else if (action == QLatin1String("password")) {
        needArguments(o, 3, "password DATABASE NAME");
        auto db = administrator(o, o.positional[1]);
        // The administrator's login comes first and the new password second. A script that feeds
        // both through standard input must give the lines in that order, or just the new password
        // when ISC_PASSWORD is set.
        accounts::setAccountPassword(*db, o.positional[2], newPassword(o, o.positional[2]));
        accounts::commit(*db);
        std::printf("%s: password changed\n", qPrintable(o.positional[2].toUpper()));
    } else if (action == QLatin1String("remove")) {
        needArguments(o, 3, "remove DATABASE NAME");
        auto db = administrator(o, o.positional[1]);
        accounts::removeAccount(*db, o.positional[2]);
        accounts::commit(*db);
        std::printf("%s removed\n", qPrintable(o.positional[2].toUpper()));
    } else {
        fail(QStringLiteral("user needs add, list, role, password or remove"));
    }
    return 0;
}

const admin::CommandRegistration registration{{
    "user",
    "shelfwise-admin user add DATABASE NAME --role ROLE [--password PW]\n"
    "shelfwise-admin user list DATABASE\n"
    "shelfwise-admin user role DATABASE NAME ROLE\n"
    "shelfwise-admin user password DATABASE NAME\n"
    "shelfwise-admin user remove DATABASE NAME\n"
    "    librarians' accounts on a server; ROLE is SW_ADMIN, SW_CATALOGUER, SW_STOCK or SW_READER.\n"
    "    The tool logs in as --user NAME (SYSDBA) with ISC_PASSWORD or a prompt; a new password\n"
    "    comes from --password or a prompt",
    user,
}};

} // namespace
