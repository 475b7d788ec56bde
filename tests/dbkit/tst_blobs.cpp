// Binary blobs in a list: the rows hold the server's ids, a field's value
// reads the content when asked, an unchanged blob goes back as its id, and
// a blob whose row changed or went since it was read still reads sensibly.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/FbClient.h"
#include "dbkit/Sql.h"
#include "dbkit/Table.h"

#include <QTest>

#include <memory>

namespace {



// Books 1..3 with photos "photo 1".."photo 3"; book 4 without.
QString photosScript()
{
    return booksScript(4) + QStringLiteral(
               "UPDATE T_BOOKS SET PHOTO = CAST('photo ' || CODE_BOOK AS BLOB SUB_TYPE 0) WHERE CODE_BOOK <= 3;\n");
}

qint64 blobsOf(const std::function<void()>& action)
{
    const dbkit::fb::Requests before = dbkit::fb::requests();
    action();
    return (dbkit::fb::requests() - before).blobs;
}

void commitOn(Desk& desk, const QString& sql)
{
    dbkit::exec(desk.db, sql);
    // Reading the table again lets the server collect the versions nobody
    // can see any more, their blobs with them.
    dbkit::select(desk.db, QStringLiteral("SELECT COUNT(*), MAX(OCTET_LENGTH(PHOTO)) FROM T_BOOKS"));
}

} // namespace

class TestBlobs : public QObject {
    Q_OBJECT
private slots:
    void forms_data()
    {
        QTest::addColumn<bool>("asTable");
        QTest::newRow("query with update statements") << false;
        QTest::newRow("table") << true;
    }

    // The list reads none; the current row's field reads its own, once, in
    // a transaction other than the one the row came in (long committed).
    void content_is_read_when_asked_data() { forms_data(); }
    void content_is_read_when_asked()
    {
        QFETCH(bool, asTable);
        DbkitFixture f(photosScript());
        std::unique_ptr<Books> books;
        QCOMPARE(blobsOf([&] {
                     books = std::make_unique<Books>(f.db, asTable, QStringList{QStringLiteral("CODE_BOOK")});
                     (*books)->fetchAll();
                 }),
                 0);
        QCOMPARE(blobsOf([&] {
                     QVERIFY(!books->photo()->isNull());
                     QCOMPARE(books->photo()->displayText(), QStringLiteral("(BLOB)"));
                     QCOMPARE((*books)->displayText(1, books->photo()), QStringLiteral("(BLOB)"));
                 }), 0);
        QCOMPARE(blobsOf([&] {
                     QCOMPARE(books->photo()->asBytes(), QByteArray("photo 1"));
                     QCOMPARE(books->photo()->value().toByteArray(), QByteArray("photo 1"));
                 }), 1);
        QCOMPARE((*books)->value(2, books->photo()).toByteArray(), QByteArray("photo 3"));
        (*books)->last();
        QVERIFY(books->photo()->isNull());
        QVERIFY(books->photo()->asBytes().isEmpty());
        // A list that cannot find its row by key reads the blob by the id
        // it holds, in a transaction of its own long after the list's.
        dbkit::Query plain;
        plain.setDatabase(&f.db);
        plain.setSql(QStringLiteral("SELECT CODE_BOOK, PHOTO FROM T_BOOKS ORDER BY CODE_BOOK"));
        plain.open();
        plain.next();
        QCOMPARE(blobsOf([&] { QCOMPARE(plain.field(QStringLiteral("PHOTO"))->asBytes(), QByteArray("photo 2")); }),
                 1);
        // What leaves the kit as rows carries the bytes.
        QCOMPARE(dbkit::scalar(f.db, QStringLiteral("SELECT PHOTO FROM T_BOOKS WHERE CODE_BOOK = 2")).toByteArray(),
                 QByteArray("photo 2"));
    }

    // A post of other columns neither reads nor writes the photo, and the
    // photo stays; a photo set anew is written.
    void unchanged_blob_goes_back_as_its_id_data() { forms_data(); }
    void unchanged_blob_goes_back_as_its_id()
    {
        QFETCH(bool, asTable);
        DbkitFixture f(photosScript());
        Books books(f.db, asTable, {QStringLiteral("CODE_BOOK")});
        QCOMPARE(blobsOf([&] {
                     books->edit();
                     books->field(QStringLiteral("PAGES"))->setValue(777);
                     books->post();
                 }), 0);
        QCOMPARE(scalarElsewhere(f.name, QStringLiteral("SELECT CAST(PHOTO AS VARCHAR(20)) FROM T_BOOKS "
                                                        "WHERE CODE_BOOK = 1 AND PAGES = 777")).toString(),
                 QStringLiteral("photo 1"));
        QCOMPARE(books.photo()->asBytes(), QByteArray("photo 1"));
        // Edited again after the post: the row's id is the one the server
        // gave back, and the check that nobody changed it compares ids.
        books->edit();
        books.photo()->setValue(QByteArray("new photo"));
        books->post();
        books->edit();
        books->field(QStringLiteral("PAGES"))->setValue(778);
        books->post();
        QCOMPARE(scalarElsewhere(f.name, QStringLiteral("SELECT CAST(PHOTO AS VARCHAR(20)) FROM T_BOOKS "
                                                        "WHERE CODE_BOOK = 1 AND PAGES = 778")).toString(),
                 QStringLiteral("new photo"));
        QCOMPARE(books.photo()->asBytes(), QByteArray("new photo"));
    }

    // Another desk changes or deletes the row after this one read the list,
    // and the server collects the old version: the photo asked for then is
    // the row's as it stands (none for a row gone), never an error, and
    // never the other row's that took the old photo's place.
    void row_changed_elsewhere_data()
    {
        QTest::addColumn<bool>("asTable");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("expected");
        for (const bool asTable : {false, true}) {
            const char* form = asTable ? "table" : "query";
            QTest::addRow("%s: photo replaced", form)
                << asTable << "UPDATE T_BOOKS SET PHOTO = CAST('replaced' AS BLOB SUB_TYPE 0) WHERE CODE_BOOK = 2"
                << QByteArray("replaced");
            QTest::addRow("%s: photo removed", form)
                << asTable << "UPDATE T_BOOKS SET PHOTO = NULL WHERE CODE_BOOK = 2" << QByteArray();
            QTest::addRow("%s: row deleted", form)
                << asTable << "DELETE FROM T_BOOKS WHERE CODE_BOOK = 2" << QByteArray();
        }
    }
    void row_changed_elsewhere()
    {
        QFETCH(bool, asTable);
        QFETCH(QString, change);
        QFETCH(QByteArray, expected);
        DbkitFixture f(photosScript());
        Books books(f.db, asTable, {QStringLiteral("CODE_BOOK")});
        books->next();
        QCOMPARE(books->field(QStringLiteral("CODE_BOOK"))->asInt(), 2);
        Desk other(f.name);
        commitOn(other, change);
        // Another row's new photo may take the place the old one had.
        commitOn(other, QStringLiteral("UPDATE T_BOOKS SET PHOTO = CAST('other row' AS BLOB SUB_TYPE 0) "
                                       "WHERE CODE_BOOK = 4"));
        QCOMPARE(books.photo()->asBytes(), expected);
    }
};

QTEST_GUILESS_MAIN(TestBlobs)
#include "tst_blobs.moc"
