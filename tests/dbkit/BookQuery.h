#pragma once
// The books of the test schema as an updatable query, the way the program
// declares its book list: statement, update object, declared fields.

#include "TestDatabase.h"
#include "dbkit/Database.h"
#include "dbkit/Query.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"
#include "dbkit/UpdateSql.h"

#include "dbkit/Error.h"

#include <memory>

inline void makeBookQuery(dbkit::Query& q, dbkit::UpdateSql& u, dbkit::Database& db,
                          const QString& sql = QStringLiteral("SELECT * FROM T_BOOKS ORDER BY CODE_BOOK"))
{
    q.setDatabase(&db);
    q.setSql(sql);
    u.setInsertSql(QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_LIST, CODE_YEAR, PAGES, "
                                  "PHOTO, SUMMARY) values (:CODE_BOOK, :NAME_BOOK, :CODE_LIST, :CODE_YEAR, "
                                  ":PAGES, :PHOTO, :SUMMARY)"));
    u.setModifySql(QStringList{QStringLiteral("update T_BOOKS set CODE_BOOK = :CODE_BOOK, NAME_BOOK = :NAME_BOOK,"),
                               QStringLiteral(" CODE_LIST = :CODE_LIST, CODE_YEAR = :CODE_YEAR, PAGES = :PAGES,"),
                               QStringLiteral(" PHOTO = :PHOTO, SUMMARY = :SUMMARY"),
                               QStringLiteral("where CODE_BOOK = :OLD_CODE_BOOK")});
    u.setDeleteSql(QStringLiteral("delete from T_BOOKS where CODE_BOOK = :OLD_CODE_BOOK"));
    u.setRefreshSql(QStringLiteral("select * from T_BOOKS where CODE_BOOK = :CODE_BOOK"));
    q.setUpdateSql(&u);
}

// The books of a desk, as a query with update statements or as a table (in
// `tableOrder`, when given).
struct Books {
    Books(dbkit::Database& db, bool asTable, const QStringList& tableOrder = {})
    {
        if (asTable) {
            auto t = std::make_unique<dbkit::Table>();
            t->setDatabase(&db);
            t->setTableName(QStringLiteral("T_BOOKS"));
            if (!tableOrder.isEmpty())
                t->setOrderFields(tableOrder);
            dataset = std::move(t);
        } else {
            auto q = std::make_unique<dbkit::Query>();
            makeBookQuery(*q, update, db);
            dataset = std::move(q);
        }
        dataset->open();
    }
    dbkit::Dataset* operator->() const { return dataset.get(); }
    dbkit::Field* photo() const { return dataset->field(QStringLiteral("PHOTO")); }
    dbkit::UpdateSql update;
    std::unique_ptr<dbkit::Dataset> dataset;
};

// A value read straight from the connection, in the same transaction.
inline QVariant scalar(dbkit::Database& db, const QString& sql)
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
inline void execute(dbkit::Database& db, const QString& sql)
{
    dbkit::Query query;
    query.setDatabase(&db);
    query.setSql(sql);
    query.execSql();
}

// What another workstation sees: a fresh connection and transaction.
inline QVariant scalarElsewhere(const QString& name, const QString& sql)
{
    dbkit::Database other;
    TestDatabase::connect(other, name);
    dbkit::Transaction tr(&other);
    tr.start();
    const QVariant v = scalar(other, sql);
    tr.rollback();
    return v;
}

// Books 1..n named "Book 0001"... with PAGES = code * 10 and no list.
inline QString booksScript(int n)
{
    return QStringLiteral(
               "SET TERM ^ ;\n"
               "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
               "  WHILE (I <= %1) DO BEGIN\n"
               "    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, PAGES) VALUES (:I, 'Book ' || LPAD(:I, 4, '0'), :I * 10);\n"
               "    I = I + 1;\n"
               "  END\n"
               "  EXECUTE STATEMENT 'SET GENERATOR G_BOOKS TO ' || (:I - 1);\n"
               "END^\n"
               "SET TERM ; ^\n")
        .arg(n);
}
