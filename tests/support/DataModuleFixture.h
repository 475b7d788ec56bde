#pragma once
// A data module over a fresh catalogue, with its program directory (where
// "shelfwise.ini" and "Basa" live) in a temporary directory.

#include "CatalogueFixture.h"
#include "data/ConfigFile.h"
#include "data/DM.h"

#include <QDir>

#include <memory>

struct DataModuleFixture {
    explicit DataModuleFixture(const QStringList& seed = {})
    {
        {
            dbkit::Session& db = catalogue.db();
            for (const QString& statement : seed) {
                try {
                    db.exec(statement);
                } catch (const dbkit::Error& e) {
                    qFatal("seed failed: %s\n%s", qPrintable(statement), qPrintable(e.message()));
                }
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
        dbkit::Session& db = catalogue.db();
        db.commit();
        try {
            return db.scalar(sql).toInt();
        } catch (const dbkit::Error& e) {
            qFatal("count failed: %s\n%s", qPrintable(sql), qPrintable(e.message()));
        }
    }

    CatalogueFixture catalogue;
    QString programDir;
    std::unique_ptr<TDM_frm> dm;
    int setupShown = 0;
    bool cancelLogin = false;
    QStringList loginAsked;
};
