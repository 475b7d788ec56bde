#pragma once
// A data module over a fresh catalogue, with its program directory (where
// "shelfwise.ini" and "Basa" live) in a temporary directory.

#include "CatalogueFixture.h"
#include "data/ConfigFile.h"
#include "data/DM.h"

#include <QDir>
#include <QSqlQuery>

#include <memory>

struct DataModuleFixture {
    explicit DataModuleFixture(const QStringList& seed = {})
    {
        {
            QSqlDatabase db = catalogue.db();
            for (const QString& statement : seed) {
                QSqlQuery q(db);
                if (!q.exec(statement))
                    qFatal("seed failed: %s", qPrintable(statement));
            }
            db.commit();
        }
        programDir = catalogue.dir.filePath(QStringLiteral("program/"));
        QDir().mkpath(programDir + QStringLiteral("Basa"));
        writeConfig({catalogue.name});
    }

    void writeConfig(const QStringList& lines) const
    {
        data::writeConfigLines(programDir + QStringLiteral("shelfwise.ini"), lines);
    }

    // A module that has run its start-up; throws what start-up throws.
    TDM_frm& start()
    {
        create();
        dm->DataModuleCreate();
        return *dm;
    }
    TDM_frm& create()
    {
        dm = std::make_unique<TDM_frm>();
        dm->programDir = programDir;
        dm->showSetup = [this] { ++setupShown; };
        dm->login = [this](const QString& database, const QString& user) -> std::optional<QString> {
            loginAsked << database + QLatin1Char('|') + user;
            if (cancelLogin)
                return std::nullopt;
            return catalogue.options.password;
        };
        return *dm;
    }

    // A second, independent look at the database (its own transaction).
    int count(const QString& sql) const
    {
        QSqlDatabase db = catalogue.db();
        db.commit();
        db.transaction();
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next())
            qFatal("count failed: %s", qPrintable(sql));
        return q.value(0).toInt();
    }

    CatalogueFixture catalogue;
    QString programDir;
    std::unique_ptr<TDM_frm> dm;
    int setupShown = 0;
    bool cancelLogin = false;
    QStringList loginAsked;
};
