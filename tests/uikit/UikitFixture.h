#pragma once
// A small catalogue for the control tests: publishers (a reference list with
// a required name), books that refer to them with a look-up field, and a
// long table for lazy loading. Each fixture is a fresh database.

#include "TestDatabase.h"

#include "dbkit/DataSource.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"

#include <QString>

inline QString uikitSchema()
{
    return QStringLiteral(R"(
CREATE TABLE T_PUBLISHING (CODE_PUBLISHING INTEGER NOT NULL PRIMARY KEY,
  PUBLISHING_HOUSE VARCHAR(50) NOT NULL);
CREATE TABLE T_BOOKS (CODE_BOOK INTEGER NOT NULL PRIMARY KEY, NAME_BOOK VARCHAR(199),
  CODE_PUBLISHING INTEGER, AMOUNT_PAGES INTEGER, NOTE BLOB SUB_TYPE 1, PHOTO BLOB SUB_TYPE 0);
CREATE GENERATOR G_BOOKS;
CREATE TABLE T_MANY (N INTEGER NOT NULL PRIMARY KEY, LABEL VARCHAR(20));
CREATE DESCENDING INDEX T_MANY_DESC ON T_MANY (N);
SET TERM ^ ;
CREATE TRIGGER T_BOOKS_BI FOR T_BOOKS BEFORE INSERT AS
BEGIN
  IF (NEW.CODE_BOOK IS NULL) THEN NEW.CODE_BOOK = GEN_ID(G_BOOKS, 1);
END^
SET TERM ; ^
INSERT INTO T_PUBLISHING VALUES (1, 'Наука');
INSERT INTO T_PUBLISHING VALUES (2, 'Мир');
INSERT INTO T_PUBLISHING VALUES (3, 'Питер');
INSERT INTO T_BOOKS VALUES (1, 'Алгебра', 1, 100, 'О группах', NULL);
INSERT INTO T_BOOKS VALUES (2, 'Геометрия', 2, 200, NULL, NULL);
INSERT INTO T_BOOKS VALUES (3, 'Топология', 3, 300, NULL, NULL);
INSERT INTO T_BOOKS VALUES (4, 'Анализ', 1, 400, NULL, NULL);
SET GENERATOR G_BOOKS TO 4;
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN
  WHILE (I <= 5000) DO BEGIN
    INSERT INTO T_MANY VALUES (:I, 'Row ' || :I);
    I = I + 1;
  END
END^
SET TERM ; ^
)");
}

// The database with open datasets: tBooks (look-up field "Publishing") over
// tPublishing, each with its data source.
struct UikitFixture {
    UikitFixture()
    {
        name = TestDatabase::create(QStringLiteral("uikit"), {uikitSchema()});
        TestDatabase::connect(db, name);
        transaction.start();
        tPublishing.setDatabase(&db);
        tPublishing.setTableName(QStringLiteral("T_PUBLISHING"));
        tBooks.setDatabase(&db);
        tBooks.setTableName(QStringLiteral("T_BOOKS"));
        tBooks.addField(QStringLiteral("NAME_BOOK"))->setDisplayLabel(QStringLiteral("Название"));
        tBooks.addLookupField(QStringLiteral("Publishing"), &tPublishing, QStringLiteral("CODE_PUBLISHING"),
                              QStringLiteral("CODE_PUBLISHING"), QStringLiteral("PUBLISHING_HOUSE"))
            ->setDisplayLabel(QStringLiteral("Издательство"));
        tBooks.open();
    }
    ~UikitFixture()
    {
        try {
            db.close();
        } catch (...) {
        }
    }

    // A value read straight from the connection, in the same transaction.
    QVariant scalar(const QString& sql)
    {
        try {
            dbkit::Query query;
            query.setDatabase(&db);
            query.setSql(sql);
            query.open();
            if (query.isEmpty())
                return QStringLiteral("<no row>");
            return query.fields().first()->value();
        } catch (const dbkit::Error& e) {
            return QStringLiteral("<error: %1>").arg(e.message());
        }
    }

    // Runs a statement on the connection, in the same transaction.
    void execute(const QString& sql)
    {
        dbkit::Query query;
        query.setDatabase(&db);
        query.setSql(sql);
        query.execSql();
    }

    QString name;
    dbkit::Database db;
    dbkit::Transaction transaction{&db};
    dbkit::Table tPublishing;
    dbkit::Table tBooks;
    dbkit::DataSource tPublishing_{&tPublishing};
    dbkit::DataSource tBooks_{&tBooks};
};
