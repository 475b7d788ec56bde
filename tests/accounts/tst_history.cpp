// The history of changes as the triggers write it: every kind of change to
// a book, its lists, the basket and archive moves, the registers and the
// summary book, each with the user who made it (two librarians on the
// server), the changed columns with old and new values; what no librarian
// can switch off; and the embedded desk's librarian by name.

#include "AccountsTest.h"
#include "CatalogueFixture.h"
#include "accounts/HistoryLog.h"
#include "accounts/Login.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "dbkit/Query.h"
#include "dbkit/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A librarian's attachment, as the program makes it.
struct Desk {
    Desk(const QString& database, const QString& user, const QString& password)
    {
        db.setDatabaseName(database);
        db.setParams(accounts::loginParams(database, user, password));
        db.setLoginCallback([password](const QString&, const QString&) { return std::optional<QString>(password); });
        db.connect();
        transaction.start();
    }
    void run(const QString& sql)
    {
        dbkit::Query q;
        q.setDatabase(&db);
        q.setSql(sql);
        // A select's functions run when its row is fetched.
        if (sql.startsWith(QLatin1String("select"))) {
            q.open();
            q.recordCount();
            q.close();
        } else {
            q.execSql();
        }
    }
    dbkit::Database db;
    dbkit::Transaction transaction{&db};
};

// "TABLE|ROW_KEY|ACTION|USER|FIELD|OLD|NEW" for every history row, in order.
QStringList history(dbkit::Session& db)
{
    QStringList rows;
    for (const QVariantList& row :
         db.select("select TABLE_NAME, ROW_KEY, ACTION, USER_NAME, FIELD_NAME, OLD_VALUE, NEW_VALUE, CODE_BOOK, "
                   "CHANGED_AT from T_HISTORY order by CODE_HISTORY")) {
        if (!row.value(8).toDateTime().isValid())
            rows << "no time";
        QStringList cells;
        for (int i = 0; i < 7; ++i)
            cells << row.value(i).toString().trimmed();
        rows << cells.join('|');
    }
    return rows;
}

QStringList sql(const QStringList& statements, int code)
{
    return data::forBook(statements, code);
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void twoLibrariansOnTheServer();
    void theEmbeddedDeskNamesItsLibrarian();
};

void HistoryTest::twoLibrariansOnTheServer()
{
    if (!TestDatabase::onServer())
        QSKIP("accounts need the Firebird server (SHELFWISE_TEST_SERVER)");
    CatalogueFixture cat;
    {
        for (const char* s : {"insert into T_AUTORS values (1, 'Ландау')", "insert into T_HEADING values (1, 'Физика')",
                              "insert into T_SERIES values (1, 'Курс')", "insert into T_PREDMET values (1, 'Механика')"})
            cat.db().exec(QString::fromUtf8(s));
        cat.db().commit();
    }
    TestAccounts users(cat.name);
    const QString cataloguer = users.add("SW_CATALOGUER");
    const QString stock = users.add("SW_STOCK");
    {
        Desk a(cat.name, cataloguer, users.passwords[cataloguer]);
        a.run("insert into T_BOOKS (CODE_BOOK, NAME_BOOK, AMOUNT_COPIES) values (7, 'Механика', 1)");
        a.run("insert into T_AUTORS_BOOK values (7, 1, null)");
        a.run("insert into T_BETW_HEADING values (7, 1)");
        a.run("insert into T_BETW_SERIES values (7, 1)");
        a.run("insert into T_BETW_PREDMET values (7, 1)");
        a.run("insert into T_BETW_INV_NUMBER values (7, 'И-7')");
        a.run("update T_BOOKS set NAME_BOOK = 'Теоретическая механика', NOTE = 'т. 1', AMOUNT_PAGES = 224 "
              "where CODE_BOOK = 7");
        // A librarian cannot switch the history off for herself.
        a.run("execute block as begin rdb$set_context('USER_TRANSACTION', 'HISTORY_OFF', '1'); "
              "update T_BOOKS set NOTE = null where CODE_BOOK = 7; end");
        a.transaction.commit();
    }
    {
        Desk b(cat.name, stock, users.passwords[stock]);
        b.run("insert into INVENT_BOOK (CODE_INV, CODE_BOOK, INV_NUMBER, PRISE) values (3, 7, 'И-7', '100')");
        b.run("update INVENT_BOOK set PRISE = '120' where CODE_INV = 3");
        b.run("insert into T_SUM_BOOK1 (NUMBER_RECORD, COPIES) values (5, 1)");
        b.run("update T_SUM_BOOK1 set COPIES = 2 where NUMBER_RECORD = 5");
        b.run("delete from T_SUM_BOOK1 where NUMBER_RECORD = 5");
        b.run("delete from INVENT_BOOK where CODE_INV = 3");
        b.transaction.commit();
    }
    {
        // The move to the basket as the program makes it, and back.
        Desk a(cat.name, cataloguer, users.passwords[cataloguer]);
        for (const QString& s : sql(data::kToBasket, 7))
            a.run(s);
        a.run("delete from T_BOOKS where CODE_BOOK = 7");
        for (const QString& s : sql(data::kFromBasket, 7))
            a.run(s);
        a.transaction.commit();
    }
    cat.db().commit();
    const QStringList rows = history(cat.db());
    const QString A = cataloguer, B = stock;
    const QStringList expected = {
        "T_BOOKS|7|I|" + A + "|||",
        "T_AUTORS_BOOK|7/1|I|" + A + "|||",
        "T_BETW_HEADING|7/1|I|" + A + "|||",
        "T_BETW_SERIES|7/1|I|" + A + "|||",
        "T_BETW_PREDMET|7/1|I|" + A + "|||",
        "T_BETW_INV_NUMBER|7/И-7|I|" + A + "|||",
        "T_BOOKS|7|U|" + A + "|NAME_BOOK|Механика|Теоретическая механика",
        "T_BOOKS|7|U|" + A + "|AMOUNT_PAGES||224",
        "T_BOOKS|7|U|" + A + "|NOTE||т. 1",
        "T_BOOKS|7|U|" + A + "|NOTE|т. 1|",
        "INVENT_BOOK|3|I|" + B + "|||",
        "INVENT_BOOK|3|U|" + B + "|PRISE|100|120",
        "T_SUM_BOOK1|5/|I|" + B + "|||",
        "T_SUM_BOOK1|5/|U|" + B + "|COPIES|1|2",
        "T_SUM_BOOK1|5/|D|" + B + "|||",
        "INVENT_BOOK|3|D|" + B + "|||",
    };
    QCOMPARE(rows.mid(0, expected.size()), expected);
    // The basket move: the book and each list into the basket, out of the
    // catalogue (its lists by the cascade), and the same way back.
    const QStringList move = rows.mid(expected.size());
    for (const QString& table : {"T_BOOKS", "T_AUTORS_BOOK", "T_BETW_HEADING", "T_BETW_INV_NUMBER",
                                 "T_BETW_PREDMET", "T_BETW_SERIES"}) {
        const QString key = table == QLatin1String("T_BOOKS") ? "7" : table == QLatin1String("T_BETW_INV_NUMBER") ? "7/И-7" : "7/1";
        for (const QString& row : {table + "_BASK|" + key + "|I|", table + "|" + key + "|D|", table + "|" + key + "|I|",
                                   table + "_BASK|" + key + "|D|"})
            QVERIFY2(move.contains(row + A + "|||"), qPrintable(row + " in " + move.join("\n")));
    }
    QCOMPARE(move.size(), 4 * 6);

    // The tool prints one book's history.
    QCOMPARE(cat.db().scalar("select count(*) from T_HISTORY where CODE_BOOK = 7").toInt(), 6 + 4 + 3 + 24);
}

void HistoryTest::theEmbeddedDeskNamesItsLibrarian()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("embedded.fdb");
    CatalogueFixture::createLocal(path);
    {
        // No password, full rights; the librarian typed a name of her own.
        Desk desk(path, "Иванова", QString());
        QVERIFY(accounts::rightsOf(path, desk.db.params()).may(accounts::Right::Users));
        desk.run("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (1, 'Оптика')");
        desk.transaction.commit();
    }
    {
        // The owner's bulk load leaves no history.
        Desk owner(path, "SYSDBA", QString());
        owner.run("execute block as begin rdb$set_context('USER_TRANSACTION', 'HISTORY_OFF', '1'); "
                  "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (2, 'Акустика'); end");
        owner.transaction.commit();
    }
    dbkit::Session look(path);
    QCOMPARE(history(look), QStringList{"T_BOOKS|1|I|Иванова|||"});
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "tst_history.moc"
