// Tables: generated statements by primary key, keyless link rows written one
// at a time by their old values, and master/detail links.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/DataSource.h"
#include "dbkit/DetailGroup.h"
#include "dbkit/Error.h"
#include "dbkit/FbClient.h"
#include "dbkit/ListLookup.h"
#include "dbkit/Refusal.h"
#include "dbkit/Table.h"

#include <QDateTime>
#include <QTest>

using dbkit::DatasetState;
using dbkit::Error;

// Each test builds a DbkitFixture of its own, so none relies on rows left by another, and the
// expected keys and counts follow from the script handed to that fixture. Where a change must have
// reached the database, the test asks the server through scalar(), since the table's own list
// could look right without it.
class TestTable : public QObject {
    Q_OBJECT
private slots:
    void generated_statements_use_the_primary_key()
    {
        DbkitFixture f(booksScript(2));
        dbkit::Table t;
        t.setDatabase(&f.db);
        // The name is given in lower case on purpose of the check below: the key must still be
        // found and come back as CODE_BOOK.
        t.setTableName(QStringLiteral("t_books"));
        t.open();
        QCOMPARE(t.primaryKey(), QStringList{QStringLiteral("CODE_BOOK")});
        QCOMPARE(t.recordCount(), 2);

        // CODE_BOOK is left unset here. The post has to bring back what the server filled in, or
        // the two checks after it would see an empty key and an empty DATA.
        t.append();
        t.field("NAME_BOOK")->setValue(QStringLiteral("Generated"));
        t.post();
        QCOMPARE(t.field("CODE_BOOK")->asInt(), 3);    // from the trigger
        QVERIFY(!t.field("DATA")->isNull());            // from the server

        // Only PAGES is set. The title is checked as well as the new number, because an update
        // that wrote the other columns wrongly would still pass the first check.
        t.first();
        t.edit();
        t.field("PAGES")->setValue(999);
        t.post();
        QCOMPARE(scalar(f.db, "SELECT PAGES FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 999);
        QCOMPARE(scalar(f.db, "SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 1").toString(), QStringLiteral("Book 0001"));

        // The current row is still book 1, so of books 1, 2 and 3 the last two remain.
        t.remove();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_BOOKS").toInt(), 2);

        // A row someone else deleted cannot be updated silently: the post is
        // refused and the row leaves the list.
        execute(f.db, QStringLiteral("DELETE FROM T_BOOKS WHERE CODE_BOOK = 2"));
        // The table read book 2 before the outside delete and still shows it; the loss comes to
        // light only when the post finds no row to update.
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
        // The edit is given up along with the row: the state is Browse, not Edit, and the cursor
        // stands on book 3, the one row left.
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.field("CODE_BOOK")->asInt(), 3);
    }

    void a_refused_value_is_told_in_russian_data()
    {
        QTest::addColumn<QVariant>("date");
        QTest::addColumn<QString>("sentence");
        // An empty QVariant stands for a field never filled in, which the NOT NULL column D cannot
        // take.
        QTest::newRow("required date left empty")
            << QVariant() << QStringLiteral("Поле D не заполнено или его значение недопустимо: запись не сохранена.");
        QTest::newRow("a year before the first")
            << QVariant(QDateTime(QDate(-1, 1, 1), QTime(0, 0)))
            << QStringLiteral("Дата вне допустимых пределов (годы с 1 по 9999): запись не сохранена.");
    }
    // Runs once for each row of the data function above. The key N is always given, so D is the
    // only value that can be refused.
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
        // Unlike the post of a row deleted elsewhere, a refused value leaves the new row open in
        // Insert, so the value can be corrected and posted again.
        QCOMPARE(t.state(), DatasetState::Insert);
    }

    void an_unknown_table_fails_to_open()
    {
        DbkitFixture f;
        dbkit::Table t;
        t.setDatabase(&f.db);
        t.setTableName(QStringLiteral("T_NOTHING"));
        // The failed open must also leave the table inactive, not half open with no fields or
        // rows.
        QVERIFY_THROWS_EXCEPTION(Error, t.open());
        QVERIFY(!t.active());
    }

    // The first two rows are equal in every column, NULL note included, so old values alone cannot
    // tell them apart. A plain UPDATE or DELETE matching on those values would hit both; the
    // counts below prove that one row is written at a time.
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

        // Either of the two equal rows will do, as the checks count rows and do not ask which one
        // was changed.
        QVERIFY(t.locate(QStringLiteral("CODE_LIST"), 5));
        t.edit();
        t.field("NOTE")->setValue(QStringLiteral("changed"));
        t.post();
        // One changed and one still NULL. An update that reached both twins would give 2 and 0
        // here.
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE = 'changed'").toInt(), 1);
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE IS NULL").toInt(), 1);

        // Two identical rows: deleting one leaves the other.
        t.edit();
        // Clearing the note makes the two rows equal again, which sets up the delete: the count of
        // NULL notes goes back to 2.
        t.field("NOTE")->clear();
        t.post();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5 AND NOTE IS NULL").toInt(), 2);
        t.remove();
        QCOMPARE(scalar(f.db, "SELECT COUNT(*) FROM T_LINK WHERE CODE_LIST = 5").toInt(), 1);
        QCOMPARE(t.recordCount(), 2);
        // The count before this came from the table's own list; reading again shows that the
        // server holds the same two rows, one with code 5 and one with code 6.
        t.refresh();
        QCOMPARE(t.recordCount(), 2);
    }

    // The links of book 1 are inserted first and last, with those of book 2 between them, and book
    // 3 has none. This shows that details are chosen by key and that an empty set is handled.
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
        // Master and detail fields are given as two lists of equal length; here the book's
        // CODE_BOOK selects the links with the same CODE_BOOK.
        links.setMasterFields({QStringLiteral("CODE_BOOK")});
        links.setDetailFields({QStringLiteral("CODE_BOOK")});
        books.open();
        links.open();

        auto listCodes = [&] {
            QList<int> codes;
            // fetchedRowCount() counts only the rows read so far, so the rest must be fetched
            // before the loop.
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
        // Filling in the master's key does not count as a change; the row becomes modified only
        // when a value is set, as on the next line.
        QVERIFY(!links.modified());
        links.field("CODE_LIST")->setValue(30);
        // The master moving posts the detail first.
        books.first();
        // The posted row keeps key 3, that of the book being left. Had the master moved before the
        // post, the row could have ended up under book 1.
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
        // The appended link is dropped, so no unfinished row is left when the master closes.
        links.cancel();

        // Closing the master empties the detail but does not close it.
        books.close();
        QCOMPARE(links.recordCount(), 0);
        QVERIFY(links.active());
    }

    // Details read together for a move of their master hold exactly what
    // each reads alone: the same rows in the same order, of the same
    // types (a blob, a text blob, a timestamp among them), and the entries
    // their look-ups show come with them; a move costs one statement.
    void details_read_together_are_the_details_read_alone()
    {
        // The data holds the awkward cases: book 2 has its links and T_INV rows out of key order
        // and one NULL note, book 3 has no blobs and no details in T_LINK or T_INV, and book 4
        // links to code 555, outside the list of 1 to 100. SET TERM is needed because the block
        // itself contains semicolons.
        DbkitFixture f(booksScript(4) + QStringLiteral(
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
            "  WHILE (I <= 100) DO BEGIN INSERT INTO T_LIST VALUES (:I, 'List ' || :I); I = I + 1; END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "UPDATE T_BOOKS SET PHOTO = CAST('photo' AS BLOB SUB_TYPE 0), SUMMARY = 'Аннотация ' || CODE_BOOK "
            "WHERE CODE_BOOK <> 3;"
            "INSERT INTO T_LINK VALUES (1, 10, 'a'); INSERT INTO T_LINK VALUES (2, 90, 'b');"
            "INSERT INTO T_LINK VALUES (2, 21, NULL); INSERT INTO T_LINK VALUES (1, 11, 'd');"
            "INSERT INTO T_LINK VALUES (4, 555, 'нет в списке');"
            "INSERT INTO T_INV VALUES (7, 2); INSERT INTO T_INV VALUES (5, 2); INSERT INTO T_INV VALUES (6, 1);"));
        dbkit::Query list;
        list.setDatabase(&f.db);
        list.setSql(QStringLiteral("SELECT * FROM T_LIST ORDER BY CODE_LIST"));
        new dbkit::ListLookup(&list, QStringLiteral("T_LIST"), QStringLiteral("CODE_LIST"), QStringLiteral("NAME"),
                              QStringLiteral("CODE_LIST"), QStringLiteral("NAME"));
        dbkit::Query books;
        dbkit::UpdateSql u;
        makeBookQuery(books, u, f.db);
        dbkit::DataSource booksSource(&books);
        // Each detail twice: in the group, and alone.
        struct Detail {
            const char* table;
            const char* order;
        };
        // T_BOOKS is here a detail of itself: it gives one row per book and brings the blob
        // columns into the comparison. A null order leaves the order fields unset.
        const Detail details[] = {{"T_LINK", nullptr}, {"T_INV", nullptr}, {"T_BOOKS", "NAME_BOOK"}};
        std::vector<std::unique_ptr<dbkit::Table>> together, alone;
        // Declared after the vectors, so it is destroyed before the tables whose plain pointers it
        // is given.
        dbkit::DetailGroup group;
        for (const Detail& d : details) {
            for (auto* side : {&together, &alone}) {
                auto t = std::make_unique<dbkit::Table>();
                t->setDatabase(&f.db);
                t->setTableName(QString::fromLatin1(d.table));
                t->setMasterSource(&booksSource);
                t->setMasterFields({QStringLiteral("CODE_BOOK")});
                t->setDetailFields({QStringLiteral("CODE_BOOK")});
                if (d.order)
                    t->setOrderFields({QString::fromLatin1(d.order)});
                if (QLatin1String(d.table) == QLatin1String("T_LINK"))
                    t->addLookupField(QStringLiteral("LIST_NAME"), &list, QStringLiteral("CODE_LIST"),
                                      QStringLiteral("CODE_LIST"), QStringLiteral("NAME"));
                side->push_back(std::move(t));
            }
            // Runs after the inner loop, so back() is the table just made. Only this side joins
            // the group; its twin stays independent as the reference.
            group.add(together.back().get());
        }
        group.joinLookup(together.front().get(), QStringLiteral("LIST_NAME"));
        list.open();
        QVERIFY(!list.allFetched());  // its entries are asked by key
        books.open();
        for (auto& t : together)
            t->open();
        // Three tables were opened at the cost of one statement. The twins are still closed and
        // add nothing.
        QCOMPARE(group.statementsRun(), 1);

        // Writes each value as name=type:text, so a value that reads the same but has another type
        // still makes the rows differ.
        auto rowsOf = [](dbkit::Table& t) {
            QStringList rows;
            t.fetchAll();
            for (int r = 0; r < t.fetchedRowCount(); ++r) {
                QStringList values;
                for (const dbkit::Field* field : t.fields()) {
                    const QVariant v = t.value(r, field);
                    values << QStringLiteral("%1=%2:%3").arg(field->name(), QString::fromLatin1(v.typeName()),
                                                             v.toString());
                }
                rows << values.join(QLatin1Char(' '));
            }
            return rows;
        };
        // Book 1 is already current after the open, so only books 2 to 4 are reached by a move.
        for (int book = 1; book <= 4; ++book) {
            if (book > 1) {
                // The counters are taken right around next(), so they hold the cost of the move
                // and nothing else.
                const dbkit::fb::Requests before = dbkit::fb::requests();
                books.next();
                // One statement (a text blob of a row is read with it, as alone).
                const dbkit::fb::Requests asked = dbkit::fb::requests() - before;
                // The four kinds are added up, so a total of 1 leaves no room for a second
                // prepare, execution, cursor or transaction, whichever kind it might be.
                QCOMPARE(asked.prepares + asked.executions + asked.cursors + asked.transactions, 1);
            }
            QCOMPARE(books.fieldValue(QStringLiteral("CODE_BOOK")).toInt(), book);
            // The look-up's entries came with the rows: showing them asks nothing.
            together[0]->fetchAll();
            // Taken after fetchAll(), so any request counted from here on could come only from
            // showing the names.
            const qint64 before = dbkit::fb::requests().total();
            QStringList names;
            for (int r = 0; r < together[0]->fetchedRowCount(); ++r)
                names << together[0]->displayText(r, QStringLiteral("LIST_NAME"));
            QCOMPARE(dbkit::fb::requests().total() - before, 0);
            // Sorted because the link rows have no order set: book 2's codes were inserted as 90,
            // then 21.
            names.sort();
            if (book == 2)
                QCOMPARE(names, (QStringList{QStringLiteral("List 21"), QStringLiteral("List 90")}));
            // Code 555 has no entry in the list, so the row is kept and its name shows empty.
            if (book == 4)
                QCOMPARE(names, QStringList{QString()});
            for (size_t d = 0; d < together.size(); ++d) {
                alone[d]->open();
                for (int i = 0; i < together[d]->fields().size(); ++i)
                    QCOMPARE(together[d]->fields()[i]->type(), alone[d]->fields()[i]->type());
                QCOMPARE(rowsOf(*together[d]), rowsOf(*alone[d]));
                // Closed before the next move; an open twin would follow the master too, and its
                // own statement would break the count of one.
                alone[d]->close();
            }
        }
        // One statement for the open and one for each of the three moves. What the twins read is
        // not in this count, as they were never added to the group.
        QCOMPARE(group.statementsRun(), 4);

        // A detail read again by itself reads what was written since.
        execute(f.db, QStringLiteral("INSERT INTO T_INV VALUES (8, 4)"));
        // Book 4 is current and had no T_INV row until the insert above, so the count of 1 can
        // come only from a new read.
        together[1]->refresh();
        QCOMPARE(together[1]->recordCount(), 1);
        // So does a move back after a write.
        books.prior();
        // Written while book 3 is current, then the master goes to book 4 and back. Book 3 had no
        // T_INV rows on the earlier visits, so rows kept from them would give 0 instead of the one
        // with CODE_INV 9.
        execute(f.db, QStringLiteral("INSERT INTO T_INV VALUES (9, 3)"));
        books.next();
        books.prior();
        QCOMPARE(together[1]->recordCount(), 1);
        QCOMPARE(together[1]->fieldValue(QStringLiteral("CODE_INV")).toInt(), 9);
    }
};

// Creates a QCoreApplication, so tests here cannot use windows or widgets. The moc file is
// included after it because the Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
