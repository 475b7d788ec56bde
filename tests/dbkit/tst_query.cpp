// Queries: named parameters, update statements with :OLD_ names and the
// refresh after a write, the statement runner, and stored procedure calls.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Error.h"
#include "dbkit/StoredProc.h"

#include <QTest>

using dbkit::DatasetState;
using dbkit::Error;


// Runs Query, UpdateSql and StoredProc through Qt Test, which calls each private slot as a test of
// its own. The first slot only parses text; the others build a DbkitFixture from a script and
// point their queries at its database. What a dataset writes is checked with separate SELECTs, so
// a right value in the dataset's own row is not taken as proof that the server has it. The fixture
// is declared first in each slot, so the queries are destroyed before the database they use.
class TestQuery : public QObject {
    Q_OBJECT
private slots:
    void parameters_are_found_outside_literals()
    {
        dbkit::Query q;
        // Four names follow a colon here, but :not stands in a string literal and :comment behind
        // a -- mark, so only fin and Low count, in order of appearance and with their spelling
        // kept.
        q.setSql(QStringList{QStringLiteral(" SELECT*"), QStringLiteral(" FROM T_LIST"),
                             QStringLiteral(" WHERE (upper(NAME) like '%' || :fin || '%') and NAME <> ':not'"),
                             QStringLiteral(" and CODE_LIST > :Low -- :comment"), QStringLiteral("ORDER BY NAME")});
        // The items must be joined by line feeds: on a single line the -- comment of the fourth
        // item would swallow ORDER BY.
        QVERIFY(q.sql().startsWith(QStringLiteral(" SELECT*\n FROM T_LIST\n")));
        QCOMPARE(q.paramNames(), (QStringList{QStringLiteral("fin"), QStringLiteral("Low")}));
        QVERIFY(!q.param(QStringLiteral("FIN")).isValid());
        // Set as FIN and read back as fin: parameter names are matched without regard to case.
        q.setParam(QStringLiteral("FIN"), QStringLiteral("A"));
        QCOMPARE(q.param(QStringLiteral("fin")).toString(), QStringLiteral("A"));
    }

    void a_pattern_parameter_selects_rows()
    {
        DbkitFixture f(QStringLiteral("INSERT INTO T_LIST (NAME) VALUES ('НАУКА');"
                                      "INSERT INTO T_LIST (NAME) VALUES ('Мир');"
                                      "INSERT INTO T_LIST (NAME) VALUES ('Наука и жизнь');"));
        dbkit::Query q;
        q.setDatabase(&f.db);
        q.setSql(QStringLiteral("select * from T_LIST where (upper(NAME) like '%' || :fin || '%') order by NAME;"));
        q.open();
        // In SQL '%' || NULL || '%' is NULL, so LIKE is true for no row.
        QCOMPARE(q.recordCount(), 0);  // an unset parameter is null
        // The text cannot be replaced while the query is open, hence the close() before each new
        // round.
        QVERIFY_THROWS_EXCEPTION(Error, q.setSql(QStringLiteral("select 1 from rdb$database")));
        q.close();
        q.setParam(QStringLiteral("fin"), QStringLiteral("НАУКА"));
        q.open();
        // upper() turns the third title into one that contains the pattern too; only the second
        // falls out.
        QCOMPARE(q.recordCount(), 2);
        q.close();
        q.setParam(QStringLiteral("fin"), QString(""));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        // No UpdateSql is attached, so the query is read-only: each write call throws and leaves
        // the state at Browse.
        QVERIFY(!q.canModify());
        QVERIFY_THROWS_EXCEPTION(Error, q.edit());
        QVERIFY_THROWS_EXCEPTION(Error, q.insert());
        QVERIFY_THROWS_EXCEPTION(Error, q.remove());
        QCOMPARE(q.state(), DatasetState::Browse);
    }

    void update_statements_write_and_refresh()
    {
        DbkitFixture f(booksScript(3));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        q.open();

        // Insert: the key comes from the trigger, the date from the server.
        q.append();
        // Only the title is set, so the key and the date checked below can be there only if post()
        // reads the row back.
        q.field("NAME_BOOK")->setValue(QStringLiteral("Новая"));
        q.post();
        QCOMPARE(q.field("CODE_BOOK")->asInt(), 4);
        QVERIFY(!q.field("DATA")->isNull());
        QCOMPARE(scalar(f.db, "SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 4").toString(), QStringLiteral("Новая"));

        // Modify, the key included: found by its old value.
        q.first();
        q.edit();
        // The server still knows this row as 1. A WHERE with the new value 100 would match
        // nothing, and the count for key 1 below would stay 1.
        q.field("CODE_BOOK")->setValue(100);
        q.field("PAGES")->setValue(5);
        q.post();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 0);
        QCOMPARE(scalar(f.db, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 100").toInt(), 5);
        QCOMPARE(q.field("CODE_BOOK")->asInt(), 100);

        // Delete by the old key.
        q.next();
        // The new key has not moved the edited row: it is still first, and book 2 comes after it.
        QCOMPARE(q.field("CODE_BOOK")->asInt(), 2);
        q.remove();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS WHERE CODE_BOOK = 2").toInt(), 0);
        // Three books, plus the one inserted, less the one deleted.
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS").toInt(), 3);
    }

    void a_server_error_keeps_the_row_in_editing()
    {
        DbkitFixture f(booksScript(2));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        q.open();
        q.edit();
        q.field("CODE_BOOK")->setValue(2);  // the other book's key
        try {
            q.post();
            // QFAIL does not throw an Error, so the handler below cannot mistake it for the
            // server's refusal.
            QFAIL("posted a duplicate key");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("PRIMARY")) || e.message().contains(QStringLiteral("unique")),
                     qPrintable(e.message()));
        }
        // The failed post keeps both the Edit state and the typed 2, so the user can correct the
        // value; cancel() then brings back 1.
        QCOMPARE(q.state(), DatasetState::Edit);
        QCOMPARE(q.field("CODE_BOOK")->asInt(), 2);
        q.cancel();
        QCOMPARE(q.field("CODE_BOOK")->asInt(), 1);
    }

    void the_runner_executes_and_makes_writes_durable()
    {
        DbkitFixture f(booksScript(5));
        dbkit::Query runner;
        runner.setDatabase(&f.db);
        runner.close();
        runner.clearSql();
        runner.addSql(QStringLiteral("UPDATE T_BOOKS SET PAGES = 1 WHERE CODE_BOOK <= ") + QString::number(3));
        // execSql() returns the number of rows touched: keys 1 to 3 of the five books.
        QCOMPARE(runner.execSql(), 3);
        // Another connection sees it at once: the write was committed-retaining.
        QCOMPARE(scalarElsewhere(f.name, "SELECT COUNT(*) FROM T_BOOKS WHERE PAGES = 1").toInt(), 3);

        // addSql() appends, so without clearing, the DELETE would be added to the UPDATE text.
        runner.clearSql();
        runner.addSql(QStringLiteral("DELETE FROM NO_SUCH_TABLE"));
        QVERIFY_THROWS_EXCEPTION(Error, runner.execSql());
    }

    void a_stored_procedure_returns_its_outputs()
    {
        DbkitFixture f(booksScript(7));
        dbkit::StoredProc proc;
        proc.setDatabase(&f.db);
        proc.setProcName(QStringLiteral("next_code"));
        // prepare() makes the parameter names known before the call. The procedure is found
        // although its name is given in lower case.
        proc.prepare();
        QCOMPARE(proc.inputNames(), QStringList{QStringLiteral("STEP")});
        QCOMPARE(proc.outputNames(), QStringList{QStringLiteral("MAXX")});
        proc.setParam(QStringLiteral("step"), 5);
        proc.execProc();
        // With seven books the result is 7 plus the step of 5.
        QCOMPARE(proc.param(QStringLiteral("MAXX")).toInt(), 12);

        dbkit::StoredProc missing;
        missing.setDatabase(&f.db);
        missing.setProcName(QStringLiteral("NO_SUCH_PROC"));
        // setProcName() accepts an unknown name; the error comes at execProc(), here called
        // without prepare().
        QVERIFY_THROWS_EXCEPTION(Error, missing.execProc());
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
