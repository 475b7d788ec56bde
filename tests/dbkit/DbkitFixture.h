#pragma once
// A small library schema for the kit's tests: a reference list and books
// with trigger-filled keys and dates, years for chained look-ups, inventory
// rows, a keyless link table and a procedure.

#include "TestDatabase.h"

#include "dbkit/Database.h"
#include "dbkit/Transaction.h"

#include <QString>

inline QString dbkitSchema()
{
    return QStringLiteral(R"(
CREATE TABLE T_LIST (CODE_LIST INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50));
CREATE GENERATOR G_LIST;
CREATE TABLE T_YEAR (CODE_YEAR INTEGER NOT NULL PRIMARY KEY, YEAR_ INTEGER);
CREATE TABLE T_BOOKS (
  CODE_BOOK INTEGER NOT NULL PRIMARY KEY,
  NAME_BOOK VARCHAR(199),
  CODE_LIST INTEGER,
  CODE_YEAR INTEGER,
  PAGES INTEGER,
  PHOTO BLOB SUB_TYPE 0,
  SUMMARY BLOB SUB_TYPE 1,
  DATA TIMESTAMP NOT NULL);
CREATE GENERATOR G_BOOKS;
CREATE TABLE T_LINK (CODE_BOOK INTEGER, CODE_LIST INTEGER, NOTE VARCHAR(20));
CREATE TABLE T_INV (CODE_INV INTEGER NOT NULL PRIMARY KEY, CODE_BOOK INTEGER);
SET TERM ^ ;
CREATE TRIGGER T_LIST_BI FOR T_LIST BEFORE INSERT AS
BEGIN
  IF (NEW.CODE_LIST IS NULL) THEN NEW.CODE_LIST = GEN_ID(G_LIST, 1);
END^
CREATE TRIGGER T_BOOKS_BI FOR T_BOOKS BEFORE INSERT AS
BEGIN
  IF (NEW.CODE_BOOK IS NULL) THEN NEW.CODE_BOOK = GEN_ID(G_BOOKS, 1);
  NEW.DATA = CAST('NOW' AS TIMESTAMP);
END^
CREATE PROCEDURE NEXT_CODE (STEP INTEGER) RETURNS (MAXX INTEGER) AS
BEGIN
  SELECT COALESCE(MAX(CODE_BOOK), 0) + :STEP FROM T_BOOKS INTO :MAXX;
END^
SET TERM ; ^
)");
}

// Another workstation: its own connection and started transaction on the
// database `name`.
struct Desk {
    explicit Desk(const QString& name)
    {
        TestDatabase::connect(db, name);
        transaction.start();
    }
    ~Desk()
    {
        try {
            db.close();
        } catch (...) {
        }
    }
    dbkit::Database db;
    dbkit::Transaction transaction{&db};
};

// A connected database with its started transaction, on a fresh database.
struct DbkitFixture {
    explicit DbkitFixture(const QString& data = QString())
    {
        QStringList scripts{dbkitSchema()};
        if (!data.isEmpty())
            scripts << data;
        name = TestDatabase::create(QStringLiteral("dbkit"), scripts);
        TestDatabase::connect(db, name);
        transaction.start();
    }
    ~DbkitFixture()
    {
        try {
            db.close();
        } catch (...) {
        }
    }
    QString name;
    dbkit::Database db;
    dbkit::Transaction transaction{&db};
};
