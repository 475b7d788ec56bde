/*
 * Turns an argument list into positional arguments, valued options and flags, and uses the
 * resulting login to open a database. Each command passes parse() its own option names, then reads
 * the result.
 */
#include "CommandOptions.h"

#include "dbkit/Database.h"

namespace admin {

CommandOptions CommandOptions::parse(const QStringList& args, const QStringList& valued, const QStringList& flagNames)
{
    CommandOptions o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (valued.contains(a)) {
            if (i + 1 >= args.size())
                fail(QStringLiteral("option %1 needs a value").arg(a));
            // The next argument is the value whatever it looks like: "--user --password" gives the
            // user "--password". A repeated option keeps its last value.
            o.values.insert(a, args[++i]);
        } else if (flagNames.contains(a)) {
            o.flags.append(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            fail(QStringLiteral("unknown option '%1'").arg(a));
        } else {
            o.positional.append(a);
        }
    }
    return o;
}

QString CommandOptions::password() const
{
    // An explicit --password wins even when empty; the environment counts only without the option.
    return values.contains(QStringLiteral("--password")) ? values.value(QStringLiteral("--password"))
                                                        : qEnvironmentVariable("ISC_PASSWORD");
}

void CommandOptions::attach(dbkit::Database& database, const QString& name) const
{
    database.setDatabaseName(name);
    QStringList params{QStringLiteral("user_name=") + user()};
    if (!password().isEmpty())
        params.append(QStringLiteral("password=") + password());
    database.setParams(params);
    database.setLoginPrompt(false);
    database.connect();
}

} // namespace admin
