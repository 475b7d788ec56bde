// Walks over a master: its details stand still unless kept live, and catch
// up with the master's row when the walk ends.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/DataSource.h"
#include "dbkit/Table.h"
#include "dbkit/WalkScope.h"

#include <QTest>

#include <memory>

namespace {

// Fetches everything first, because the loop runs only to the count of rows already fetched. Rows
// are read by number, with no call that moves the cursor of d, and an empty dataset gives an empty
// list.
QList<int> column(dbkit::Dataset& d, const char* name)
{
    QList<int> values;
    d.fetchAll();
    for (int r = 0; r < d.fetchedRowCount(); ++r)
        values << d.value(r, QString::fromLatin1(name)).toInt();
    return values;
}

// The rows each book has in the fixture below.
QList<int> linksOf(int book) { return book == 1 ? QList<int>{10, 11} : book == 2 ? QList<int>{20} : QList<int>{}; }
// Book 1 has links but no inventory rows, and book 3 the reverse. So a detail still showing book
// 1's rows can't be mistaken for one that has caught up with book 3.
QList<int> invsOf(int book) { return book == 2 ? QList<int>{200} : book == 3 ? QList<int>{300, 301} : QList<int>{}; }

} // namespace

class TestWalkScope : public QObject {
    Q_OBJECT
private slots:
    // "-" stands for no outer scope because an empty list already has a meaning: a scope that
    // keeps nothing live.
    void details_follow_only_when_kept_live_data()
    {
        QTest::addColumn<QStringList>("outerLive");  // "-" for no outer scope
        QTest::addColumn<QStringList>("innerLive");
        QTest::addColumn<bool>("linksFollow");
        QTest::addColumn<bool>("invsFollow");
        QTest::newRow("none live") << QStringList{"-"} << QStringList{} << false << false;
        QTest::newRow("one named live") << QStringList{"-"} << QStringList{"tLinks"} << true << false;
        QTest::newRow("names ignore case") << QStringList{"-"} << QStringList{"TLINKS", "tinv"} << true << true;
        // The name matches the object name of neither detail, so this row must behave just like
        // "none live", without an error.
        QTest::newRow("an unknown name keeps nothing") << QStringList{"-"} << QStringList{"tBooks"} << false << false;
        // The outer scope keeps both details live and the inner one only tInv. What follows is
        // what both lists share, so tLinks stands still although the outer scope names it.
        QTest::newRow("nested: both must keep it") << QStringList{"tLinks", "tInv"} << QStringList{"tInv"} << false
                                                   << true;
    }
    // Walks three books with two details attached and checks three things: which rows each detail
    // shows at every step, how often it was read, and where it stands once the scopes have ended.
    void details_follow_only_when_kept_live()
    {
        QFETCH(QStringList, outerLive);
        QFETCH(QStringList, innerLive);
        QFETCH(bool, linksFollow);
        QFETCH(bool, invsFollow);
        DbkitFixture f(booksScript(3) + QStringLiteral("INSERT INTO T_LINK VALUES (1, 10, 'a');"
                                                         "INSERT INTO T_LINK VALUES (1, 11, 'b');"
                                                         "INSERT INTO T_LINK VALUES (2, 20, 'c');"
                                                         "INSERT INTO T_INV VALUES (200, 2);"
                                                         "INSERT INTO T_INV VALUES (300, 3);"
                                                         "INSERT INTO T_INV VALUES (301, 3);"));
        dbkit::Query books;
        dbkit::UpdateSql u;
        makeBookQuery(books, u, f.db);
        dbkit::DataSource booksSource(&books);
        dbkit::Table links, invs;
        // The scope's lists are matched against these object names, not against the table names
        // set beside them.
        links.setObjectName(QStringLiteral("tLinks"));
        links.setTableName(QStringLiteral("T_LINK"));
        // Without a fixed order, comparing with {10, 11} would depend on the order in which the
        // server returns the rows.
        links.setOrderFields({QStringLiteral("CODE_LIST")});
        invs.setObjectName(QStringLiteral("tInv"));
        invs.setTableName(QStringLiteral("T_INV"));
        for (dbkit::Table* t : {&links, &invs}) {
            t->setDatabase(&f.db);
            t->setMasterSource(&booksSource);
            t->setMasterFields({QStringLiteral("CODE_BOOK")});
            t->setDetailFields({QStringLiteral("CODE_BOOK")});
        }
        books.open();
        links.open();
        invs.open();
        int linkReads = 0, invReads = 0;
        // Connected after the three open() calls, so the first reads aren't counted and both
        // counters describe the walk alone.
        connect(&links, &dbkit::Dataset::rowsReset, this, [&] { ++linkReads; });
        connect(&invs, &dbkit::Dataset::rowsReset, this, [&] { ++invReads; });

        {
            // Declared before the inner scope, so it is destroyed after it. The pointer stays null
            // when the row asks for no outer scope.
            std::unique_ptr<dbkit::WalkScope> outer;
            if (outerLive != QStringList{"-"})
                outer = std::make_unique<dbkit::WalkScope>(&books, outerLive);
            dbkit::WalkScope walk(&books, innerLive);
            // The cursor already stands on book 1 after open(). Neither first() nor the last
            // next(), which runs into eof, may cause a read, or a live detail would count more
            // than the two reads for books 2 and 3.
            for (books.first(); !books.eof(); books.next()) {
                const int book = books.fieldValue("CODE_BOOK").toInt();
                // A detail that stands still shows book 1's rows at every step: 10 and 11 for
                // links, nothing for invs.
                QCOMPARE(column(links, "CODE_LIST"), linksFollow ? linksOf(book) : linksOf(1));
                QCOMPARE(column(invs, "CODE_INV"), invsFollow ? invsOf(book) : invsOf(1));
            }
        }
        // A detail kept live read the rows of books 2 and 3; one that stood
        // still reads once, for book 3, when the walk ends.
        QCOMPARE(linkReads, linksFollow ? 2 : 1);
        QCOMPARE(invReads, invsFollow ? 2 : 1);
        // The last row was book 3, so links must now be empty and invs must hold 300 and 301,
        // whether or not they followed during the walk.
        QCOMPARE(column(links, "CODE_LIST"), linksOf(3));
        QCOMPARE(column(invs, "CODE_INV"), invsOf(3));

        // Without a walk every step reads again.
        books.first();
        // This move from book 3 back to book 1 costs exactly one more read, which shows that the
        // ended scopes hold nothing back.
        QCOMPARE(column(links, "CODE_LIST"), linksOf(1));
        QCOMPARE(linkReads, (linksFollow ? 2 : 1) + 1);
    }

    // Moving the master with an unposted detail row must neither lose that row nor hang it on the
    // next book.
    void an_edited_detail_is_posted_before_the_walk_moves_on()
    {
        DbkitFixture f(booksScript(2));
        dbkit::Query books;
        dbkit::UpdateSql u;
        makeBookQuery(books, u, f.db);
        dbkit::DataSource booksSource(&books);
        dbkit::Table invs;
        invs.setDatabase(&f.db);
        invs.setTableName(QStringLiteral("T_INV"));
        invs.setMasterSource(&booksSource);
        invs.setMasterFields({QStringLiteral("CODE_BOOK")});
        invs.setDetailFields({QStringLiteral("CODE_BOOK")});
        books.open();
        invs.open();
        invs.insert();
        // Only the key is set. The CODE_BOOK of 1 checked below has to come from the master link,
        // taken while the master still stood on book 1.
        invs.field("CODE_INV")->setValue(100);
        {
            dbkit::WalkScope walk(&books);
            books.next();
        }
        QCOMPARE(scalar(f.db, "SELECT CODE_BOOK FROM T_INV WHERE CODE_INV = 100").toInt(), 1);
        // Book 2 has no inventory rows, so zero shows that the detail caught up with the new
        // master row after its own row was posted under book 1.
        QCOMPARE(invs.recordCount(), 0);
    }

    // The query is destroyed while the scope on it is still alive. The scope must notice, giving a
    // null master(), and its destructor then runs at the end of the test with no master left.
    void the_master_may_go_before_the_walk_ends()
    {
        DbkitFixture f(booksScript(1));
        auto books = std::make_unique<dbkit::Query>();
        dbkit::UpdateSql u;
        makeBookQuery(*books, u, f.db);
        dbkit::WalkScope walk(books.get());
        books.reset();
        QVERIFY(!walk.master());
    }
};

QTEST_GUILESS_MAIN(TestWalkScope)
#include "tst_walkscope.moc"
