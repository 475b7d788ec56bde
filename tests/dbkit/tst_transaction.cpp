// The one transaction: login, commit-retaining durability (also across a
// killed process), cursors that outlive it, and operation scopes.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Error.h"
#include "dbkit/Operation.h"
#include "dbkit/Table.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

using dbkit::Error;

namespace {

// Checks when writes become visible to other connections, and when they are undone. Reads through
// scalar() use the test's own connection and also see writes not yet committed, while
// scalarElsewhere(), and booksNamed() built on it, look from another connection and see committed
// rows only. Which of them a check uses therefore matters: the first shows that a rollback took
// effect, the second that a commit did.
int booksNamed(const QString& dbName, const QString& name)
{
    return scalarElsewhere(dbName, QStringLiteral("SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = '%1'").arg(name)).toInt();
}

} // namespace

// Two slots do without DbkitFixture: the login test has to make the connection itself, and the
// crash test leaves the writing to another process.
class TestTransaction : public QObject {
    Q_OBJECT
private slots:
    void login_asks_for_the_password()
    {
        const QString name = TestDatabase::create(QStringLiteral("login"));
        dbkit::Database db;
        db.setDatabaseName(name);
        // The parameters name a user but no password, which is why connect() turns to the
        // callback. The user name reaches it as written here.
        db.setParams({QStringLiteral("user_name=sysdba"), QStringLiteral("lc_ctype=WIN1251")});
        QString askedName, askedUser;
        db.setLoginCallback([&](const QString& database, const QString& user) -> std::optional<QString> {
            askedName = database;
            askedUser = user;
            // An empty optional means that no password was given: connect() throws and the
            // database stays disconnected.
            return std::nullopt;
        });
        QVERIFY_THROWS_EXCEPTION(Error, db.connect());
        QVERIFY(!db.connected());
        QCOMPARE(askedName, name);
        QCOMPARE(askedUser, QStringLiteral("sysdba"));

        db.setLoginCallback([](const QString&, const QString&) { return std::optional<QString>(TestDatabase::password()); });
        db.connect();
        QVERIFY(db.connected());
        dbkit::Transaction tr(&db);
        QVERIFY_THROWS_EXCEPTION(Error, dbkit::Query().execSql());  // no database
        tr.start();
        QVERIFY(tr.active());
        db.close();
        QVERIFY(!db.connected());
        // Closing the database also ends the transaction that was active on it, though the object
        // tr lives on.
        QVERIFY(!tr.active());
    }

    void open_cursors_survive_commit_retaining()
    {
        DbkitFixture f(booksScript(200));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        q.open();
        // open() has read one row of 200, so the cursor still has 199 to deliver when the commits
        // below happen. Had all rows been read already, the test would prove nothing.
        QCOMPARE(q.fetchedRowCount(), 1);
        q.edit();
        q.field("PAGES")->setValue(1);
        q.post();                       // commit-retaining
        // A second commit on top of the one made by post(); the cursor must outlast both.
        f.transaction.commitRetaining();
        QVERIFY(f.transaction.active());
        q.last();                       // the same cursor reads on
        QCOMPARE(q.recordCount(), 200);
        QCOMPARE(q.field("NAME_BOOK")->asString(), QStringLiteral("Book 0200"));
        QCOMPARE(scalarElsewhere(f.name, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 1);
    }

    void ending_the_transaction_closes_datasets()
    {
        DbkitFixture f(booksScript(3));
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, f.db);
        q.open();
        // A plain commit, unlike commitRetaining(), ends the transaction, and the open dataset is
        // closed with it.
        f.transaction.commit();
        QVERIFY(!q.active());
        // open() does not start a transaction by itself; it throws until start() is called.
        QVERIFY_THROWS_EXCEPTION(Error, q.open());
        f.transaction.start();
        q.open();
        QCOMPARE(q.recordCount(), 3);
    }

    void a_posted_row_survives_a_killed_process_data()
    {
        // Qt Test runs the test once for each row added here. The column names must match those in
        // QFETCH, and survivors is the number of books expected after the kill.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("survivors");
        QTest::newRow("durable writes") << "durable" << 1;
        QTest::newRow("without them the row is lost") << "nodurable" << 0;
    }
    void a_posted_row_survives_a_killed_process()
    {
        QFETCH(QString, mode);
        QFETCH(int, survivors);
        const QString name = TestDatabase::create(QStringLiteral("crash"), {dbkitSchema()});
        QProcess child;
        // The child's error output goes straight to that of the test, while its standard output
        // stays readable for the line awaited below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/dbkit_crash_helper"), {name, mode});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        // One read may bring only part of the line, so reading goes on until the line feed, or
        // until the child ends or is silent for 30 seconds. Killing it before the line arrives
        // could mean killing it before the post.
        while (!out.contains('\n') && child.waitForReadyRead(30000))
            out += child.readAllStandardOutput();
        QVERIFY2(out.startsWith("posted "), out.constData());
        child.kill();  // SIGKILL: no destructor, no commit
        // The child must be gone before the count, or its connection might still be open.
        QVERIFY(child.waitForFinished());
        QCOMPARE(booksNamed(name, QStringLiteral("Survivor")), survivors);
    }

    void an_operation_is_all_or_nothing()
    {
        DbkitFixture f(booksScript(2));
        dbkit::Table books;
        books.setDatabase(&f.db);
        books.setTableName(QStringLiteral("T_BOOKS"));
        books.open();
        dbkit::Query runner;
        runner.setDatabase(&f.db);

        // Failing: every write of the scope is undone.
        try {
            // The scope lives inside the try block: when a statement throws, op is destroyed
            // without commit() having run, and that undoes its writes.
            dbkit::Operation op(f.transaction);
            books.append();
            books.field("NAME_BOOK")->setValue(QStringLiteral("In scope"));
            // Outside a scope this post would be committed at once. Here the commit has to wait,
            // or there would be nothing left to undo.
            books.post();
            runner.setSql(QStringLiteral("UPDATE T_BOOKS SET PAGES = 0"));
            runner.execSql();
            runner.setSql(QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"));
            // The insert and the update before it have succeeded; this statement throws and
            // op.commit() is skipped.
            runner.execSql();
            op.commit();
            QFAIL("the failing statement passed");
        } catch (const Error&) {
        }
        // A depth left above 0 would make the next outermost scope count as a nested one.
        QCOMPARE(f.transaction.operationDepth(), 0);
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'In scope'").toInt(), 0);
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS WHERE PAGES = 0").toInt(), 0);

        // Succeeding, nested: durable only when the outermost scope commits.
        {
            dbkit::Operation outer(f.transaction);
            {
                dbkit::Operation inner(f.transaction);
                runner.setSql(QStringLiteral("UPDATE T_BOOKS SET PAGES = 7 WHERE CODE_BOOK = 1"));
                runner.execSql();
                inner.commit();
            }
            // The inner commit() makes nothing durable: the other connection still reads the old
            // 10, and gets the 7 only after outer.commit().
            QCOMPARE(scalarElsewhere(f.name, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 10);
            outer.commit();
        }
        QCOMPARE(scalarElsewhere(f.name, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 7);
    }

    void savepoint_names_are_identifiers()
    {
        DbkitFixture f;
        f.transaction.setSavepoint(QStringLiteral("BEFORE_COPY"));
        f.transaction.rollbackToSavepoint(QStringLiteral("BEFORE_COPY"));
        // Rolling back to a savepoint does not remove it, so it is still there to be released.
        f.transaction.releaseSavepoint(QStringLiteral("BEFORE_COPY"));
        // SQL takes no parameter in place of a savepoint name, so the name becomes part of the
        // statement. One with a semicolon and spaces is refused.
        QVERIFY_THROWS_EXCEPTION(Error, f.transaction.setSavepoint(QStringLiteral("X; DROP TABLE T_BOOKS")));
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
