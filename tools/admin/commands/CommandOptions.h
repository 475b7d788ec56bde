#pragma once
// The options the backup, restore and labels commands share: positional
// arguments, flags, valued options, and the login for a server.

#include "admin/Command.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace dbkit {
class Database;
}

namespace admin {

struct CommandOptions {
    QStringList positional;
    QMap<QString, QString> values;  // "--layout" -> "a4-3x8"
    QStringList flags;              // "--replace"

    // Splits `args`; an option not in `valued` or `flagNames` fails.
    static CommandOptions parse(const QStringList& args, const QStringList& valued, const QStringList& flagNames);
    bool has(const QString& flag) const { return flags.contains(flag); }
    QString value(const QString& option, const QString& fallback = {}) const
    {
        return values.value(option, fallback);
    }
    // --user (default SYSDBA), --password or ISC_PASSWORD.
    QString user() const { return value(QStringLiteral("--user"), QStringLiteral("SYSDBA")); }
    QString password() const;
    // Attaches `database` to `name` with this login, asking nothing.
    void attach(dbkit::Database& database, const QString& name) const;
};

} // namespace admin
