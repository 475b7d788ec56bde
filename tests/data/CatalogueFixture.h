#pragma once
// A fresh catalogue per test: embedded in a temporary directory, or on the
// Firebird server named by SHELFWISE_TEST_SERVER ("host:/dir", password in
// SHELFWISE_TEST_PASSWORD) when the suite runs against a server.

#include "data/Schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

class CatalogueFixture {
public:
    CatalogueFixture()
    {
        const QString server = qEnvironmentVariable("SHELFWISE_TEST_SERVER");
        const QString file = QStringLiteral("cat-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
        options.password = qEnvironmentVariable("SHELFWISE_TEST_PASSWORD");
        name = server.isEmpty() ? dir.filePath(file) : server + QLatin1Char('/') + file;
        data::createCatalogue(name, options);
        connection = data::openConnection(name, options, QStringLiteral("fixture-") + file);
        db().transaction();
    }
    ~CatalogueFixture()
    {
        {
            QSqlDatabase d = db();
            d.rollback();
            d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (!qEnvironmentVariableIsEmpty("SHELFWISE_TEST_SERVER")) {
            try {
                dbkit::dropDatabase(name, options);
            } catch (...) {
            }
        }
    }
    // The connection, attached again after detach().
    QSqlDatabase db() const
    {
        QSqlDatabase d = QSqlDatabase::database(connection);
        if (!d.isOpen()) {
            d.open();
            d.transaction();
        }
        return d;
    }
    // The embedded engine lets one process at a time attach a database: a
    // test that starts another process detaches first.
    void detach() const
    {
        QSqlDatabase d = QSqlDatabase::database(connection, false);
        d.rollback();
        d.close();
    }

    QTemporaryDir dir;
    dbkit::CreateOptions options;
    QString name;
    QString connection;
};
