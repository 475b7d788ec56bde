// Tables: generated statements by primary key, keyless link rows written one
// at a time by their old values, and master/detail links.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/DataSource.h"
#include "dbkit/Error.h"
#include "dbkit/Refusal.h"
#include "dbkit/Table.h"

#include <QDateTime>
#include <QTest>

using dbkit::DatasetState;
using dbkit::Error;

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void generated_statements_use_the_primary_key()
    {
        DbkitFixture f(booksScript(2));
        dbkit::Table t;
        t.setDatabase(&f.db);
        t.setTableName(QStringLiteral("t_books"));
        t.open();
        QCOMPARE(t.primaryKey(), QStringList{QStringLiteral("CODE_BOOK")});
        QCOMPARE(t.recordCount(), 2);

        t.append();
        t.field("NAME_BOOK")->setValue(QStringLiteral("Generated"));
        t.post();
        QCOMPARE(t.field("CODE_BOOK")->asInt(), 3);    // from the trigger
        QVERIFY(!t.field("DATA")->isNull());            // from the server

        t.first();
        t.edit();
        t.field("PAGES")->setValue(999);
        t.post();
        QCOMPARE(scalar(f.db, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 999);
        QCOMPARE(scalar(f.db, "SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 1").toString(), QStringLiteral("Book 0001"));

        t.remove();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS").toInt(), 2);

        // A row someone else deleted cannot be updated silently: the post is
        // refused and the row leaves the list.
        execute(f.db, QStringLiteral("DELETE FROM T_BOOKS WHERE CODE_BOOK = 2"));
        t.first();
        QCOMPARE(t.field("CODE_BOOK")->asInt(), 2);
        t.edit();
        t.field("PAGES")->setValue(1);
        try {
            t.post();
            QFAIL("post succeeded");
        } catch (const Error& e) {
            QCOMPARE(e.message(), dbkit::kDeletedElsewhere);
        }
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.field("CODE_BOOK")->asInt(), 3);
    }

    void a_refused_value_is_told_in_russian_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("required date left empty")
            << QVariant() << QStringLiteral("Поле D не заполнено или его значение недопустимо: запись не сохранена.");
        QTest::newRow("a year before the first")
            << QVariant(QDateTime(QDate(-1, 1, 1), QTime(0, 0)))
            << QStringLiteral("Дата вне допустимых пределов (годы с 1 по 9999): запись не сохранена.");
    }
    void a_refused_value_is_told_in_russian()
    {
        QFETCH(QVariant, date);
        QFETCH(QString, sentence);
        DbkitFixture f(QStringLiteral("CREATE TABLE T_DATED (N INTEGER NOT NULL PRIMARY KEY, D TIMESTAMP NOT NULL);"));
        dbkit::Table t;
        t.setDatabase(&f.db);
        t.setTableName(QStringLiteral("T_DATED"));
        t.open();
        t.append();
        t.field("N")->setValue(1);
        t.field("D")->setValue(date);
        try {
            t.post();
            QFAIL("post succeeded");
        } catch (const Error& e) {
            // The sentence first, the server's own text below it.
            QVERIFY2(e.message().startsWith(sentence), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("\n\n")), qPrintable(e.message()));
        }
        QCOMPARE(t.state(), DatasetState::Insert);
    }

    void an_unknown_table_fails_to_open()
    {
        DbkitFixture f;
        dbkit::Table t;
        t.setDatabase(&f.db);
        t.setTableName(QStringLiteral("T_NOTHING"));
        QVERIFY_THROWS_EXCEPTION(Error, t.open());
        QVERIFY(!t.active());
    }

    void keyless_rows_go_one_at_a_time()
    {
        DbkitFixture f(QStringLiteral("INSERT INTO T_LINK VALUES (1, 5, NULL);"
                                      "INSERT INTO T_LINK VALUES (1, 5, NULL);"
                                      "INSERT INTO T_LINK VALUES (1, 6, 'x');"));
        dbkit::Table t;
        t.setDatabase(&f.db);
        t.setTableName(QStringLiteral("T_LINK"));
        t.open();
        QVERIFY(t.primaryKey().isEmpty());
        QCOMPARE(t.recordCount(), 3);

        QVERIFY(t.locate(QStringLiteral("CODE_LIST"), 5));
        t.edit();
        t.field("NOTE")->setValue(QStringLiteral("changed"));
        t.post();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE = 'changed'").toInt(), 1);
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE IS NULL").toInt(), 1);

        // Two identical rows: deleting one leaves the other.
        t.edit();
        t.field("NOTE")->clear();
        t.post();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE IS NULL").toInt(), 2);
        t.remove();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5").toInt(), 1);
        QCOMPARE(t.recordCount(), 2);
        t.refresh();
        QCOMPARE(t.recordCount(), 2);
    }

    void a_detail_follows_its_master()
    {
        DbkitFixture f(booksScript(3) + QStringLiteral("INSERT INTO T_LINK VALUES (1, 10, 'a');"
                                                         "INSERT INTO T_LINK VALUES (2, 20, 'b');"
                                                         "INSERT INTO T_LINK VALUES (2, 21, 'c');"
                                                         "INSERT INTO T_LINK VALUES (1, 11, 'd');"));
        dbkit::Query books;
        dbkit::UpdateSql u;
        makeBookQuery(books, u, f.db);
        dbkit::DataSource booksSource(&books);
        dbkit::Table links;
        links.setDatabase(&f.db);
        links.setTableName(QStringLiteral("T_LINK"));
        links.setMasterSource(&booksSource);
        links.setMasterFields({QStringLiteral("CODE_BOOK")});
        links.setDetailFields({QStringLiteral("CODE_BOOK")});
        books.open();
        links.open();

        auto listCodes = [&] {
            QList<int> codes;
            links.fetchAll();
            for (int r = 0; r < links.fetchedRowCount(); ++r)
                codes << links.value(r, "CODE_LIST").toInt();
            return codes;
        };
        QCOMPARE(listCodes(), (QList<int>{10, 11}));
        books.next();
        QCOMPARE(listCodes(), (QList<int>{20, 21}));
        books.next();
        QCOMPARE(listCodes(), QList<int>{});

        // A row inserted here takes the master's key.
        links.insert();
        QCOMPARE(links.field("CODE_BOOK")->asInt(), 3);
        QVERIFY(!links.modified());
        links.field("CODE_LIST")->setValue(30);
        // The master moving posts the detail first.
        books.first();
        QCOMPARE(scalar(f.db, "SELECT CODE_BOOK FROM T_LINK WHERE CODE_LIST = 30").toInt(), 3);
        QCOMPARE(listCodes(), (QList<int>{10, 11}));

        // A new master row: no details until it has a key, then its own.
        books.append();
        QCOMPARE(listCodes(), QList<int>{});
        books.field("NAME_BOOK")->setValue(QStringLiteral("New master"));
        books.post();
        QCOMPARE(books.field("CODE_BOOK")->asInt(), 4);
        links.append();
        QCOMPARE(links.field("CODE_BOOK")->asInt(), 4);
        links.cancel();

        books.close();
        QCOMPARE(links.recordCount(), 0);
        QVERIFY(links.active());
    }
};

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
