#pragma once
// A fresh catalogue per test, built from the schema scripts, where
// TestDatabase puts test databases (embedded, or on the test server), with a
// plain connection in a transaction for seeding and for looking at what the
// program wrote. `dir` is a temporary directory of the test's own (program
// directories, copies, files).

#include "TestDatabase.h"
#include "data/Schema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

class CatalogueFixture {
public:
    CatalogueFixture()
        : options(TestDatabase::options()), name(TestDatabase::reserve(QStringLiteral("cat")))
    {
        data::createCatalogue(name, options);
        connection = data::openConnection(name, options, QStringLiteral("fixture-") + QFileInfo(name).fileName());
        db().transaction();
    }
    ~CatalogueFixture()
    {
        {
            QSqlDatabase d = QSqlDatabase::database(connection, false);
            d.rollback();
            d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        TestDatabase::drop(name);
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
