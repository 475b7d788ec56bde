#pragma once
// Accounts made for one test on the shared server: unique names (the
// server's users are everyone's), dropped again when the test ends, also
// when it fails.

#include "TestDatabase.h"
#include "accounts/UserAccounts.h"
#include "dbkit/Database.h"

#include <QMap>
#include <QRandomGenerator>
#include <QString>

struct TestAccounts {
    explicit TestAccounts(const QString& database) : database(database) {}
    ~TestAccounts()
    {
        if (names.isEmpty())
            return;
        // One attachment per name: a name already gone spoils no other removal.
        for (const QString& name : names) {
            try {
                auto admin = accounts::attachAsAdministrator(database, QStringLiteral("SYSDBA"), TestDatabase::password());
                accounts::removeAccount(*admin, name);
                accounts::commit(*admin);
            } catch (...) {
            }
        }
    }
    // A new user with `role`; returns its name. Its password is passwords[name].
    QString add(const QString& role)
    {
        const QString name = QStringLiteral("SWT_%1_%2")
                                 .arg(role.mid(3, 4))
                                 .arg(QRandomGenerator::global()->bounded(1u << 30), 0, 36)
                                 .toUpper();
        const QString password = QStringLiteral("p'%1\"x").arg(QRandomGenerator::global()->generate(), 0, 36);
        auto admin = accounts::attachAsAdministrator(database, QStringLiteral("SYSDBA"), TestDatabase::password());
        accounts::addAccount(*admin, name, role, password);
        accounts::commit(*admin);
        names << name;
        passwords[name] = password;
        return name;
    }

    QString database;
    QStringList names;
    QMap<QString, QString> passwords;
};
