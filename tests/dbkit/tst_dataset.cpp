// The dataset state machine, navigation, lazy fetching, record filter and
// row access, on a query over a real embedded (or server) database.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Error.h"

#include <QSignalSpy>
#include <QTest>

using dbkit::Dataset;
using dbkit::DatasetState;
using dbkit::Error;

// Registering the member-pointer type lets a data row carry which event to hook; QTest::addColumn
// and QFETCH pass column values through the metatype system.
Q_DECLARE_METATYPE(Dataset::Event Dataset::*)

class TestDataset : public QObject {
    Q_OBJECT

    std::unique_ptr<DbkitFixture> f;
    // One query, its update statements and the fixture with their database, rebuilt by openBooks()
    // and torn down by cleanup(), so no test sees rows another has changed.
    std::unique_ptr<dbkit::Query> q;
    std::unique_ptr<dbkit::UpdateSql> u;

    // Leaves the query open on the first of n books, with one row fetched. Building a new fixture
    // while an older query still stood on the previous database would pull it from under that
    // query, so a test calls this once and leaves the teardown to cleanup().
    void openBooks(int n)
    {
        f = std::make_unique<DbkitFixture>(booksScript(n));
        q = std::make_unique<dbkit::Query>();
        u = std::make_unique<dbkit::UpdateSql>();
        makeBookQuery(*q, *u, f->db);
        q->open();
    }
    // Asks the database with a statement of its own, past the query's rows and edit buffer, so it
    // tells a stored change from one that is only pending.
    QString nameInDb(int code)
    {
        return scalar(f->db, QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = %1").arg(code)).toString();
    }

private slots:
    // QTest runs this after every test function and data row. The query goes first, then the
    // update object it was set up with, and last the fixture that owns the database. The members'
    // own destruction order would drop the update object before the query.
    void cleanup()
    {
        q.reset();
        u.reset();
        f.reset();
    }

    void walks_through_the_states()
    {
        openBooks(3);
        QCOMPARE(q->state(), DatasetState::Browse);
        QCOMPARE(q->recNo(), 1);
        QVERIFY_THROWS_EXCEPTION(Error, q->field("NAME_BOOK")->setValue("x"));  // not editing

        q->edit();
        QCOMPARE(q->state(), DatasetState::Edit);
        q->field("NAME_BOOK")->setValue(QStringLiteral("Changed"));
        QVERIFY(q->modified());
        // While the row is being edited, oldValue() still gives what it held before, although the
        // field already reads the new text.
        QCOMPARE(q->field("NAME_BOOK")->oldValue().toString(), QStringLiteral("Book 0001"));
        q->cancel();
        QCOMPARE(q->state(), DatasetState::Browse);
        QCOMPARE(q->field("NAME_BOOK")->asString(), QStringLiteral("Book 0001"));

        // Two rows are fetched by now. The inserted row takes position 2 and counts as fetched,
        // hence 3; cancel takes it out again, so position 2 is book 2 once more and the count
        // drops back to 2.
        q->next();
        q->insert();  // before the current (second) row
        QCOMPARE(q->state(), DatasetState::Insert);
        QCOMPARE(q->recNo(), 2);
        QCOMPARE(q->fetchedRowCount(), 3);
        QVERIFY(q->field("NAME_BOOK")->isNull());
        q->cancel();
        QCOMPARE(q->recNo(), 2);
        QCOMPARE(q->field("CODE_BOOK")->asInt(), 2);
        QCOMPARE(q->fetchedRowCount(), 2);

        q->close();
        QCOMPARE(q->state(), DatasetState::Inactive);
        // Record numbers start at 1, so 0 stands for having no current row.
        QCOMPARE(q->recNo(), 0);
    }

    void leaving_a_row_posts_it()
    {
        openBooks(3);
        q->edit();
        q->field("NAME_BOOK")->setValue(QStringLiteral("Moved away"));
        // No post() is called here: moving off the edited row does it, and the check reads book 1
        // from the database, since the query now stands on book 2.
        q->next();
        QCOMPARE(q->state(), DatasetState::Browse);
        QCOMPARE(nameInDb(1), QStringLiteral("Moved away"));

        q->insert();
        q->field("NAME_BOOK")->setValue(QStringLiteral("First new"));
        q->insert();  // inserting another posts the first
        QCOMPARE(scalar(f->db, "SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'First new'").toInt(), 1);
        // The second inserted row is still empty and pending; dropping it keeps it from being
        // posted.
        q->cancel();
    }

    void closing_drops_an_unposted_change()
    {
        openBooks(2);
        q->edit();
        q->field("NAME_BOOK")->setValue(QStringLiteral("Never stored"));
        // Unlike next() or insert(), close() does not post. Reopening then shows the stored name,
        // so the change is gone from the dataset as well as from the database.
        q->close();
        QCOMPARE(nameInDb(1), QStringLiteral("Book 0001"));
        q->open();
        QCOMPARE(q->field("NAME_BOOK")->asString(), QStringLiteral("Book 0001"));
    }

    // Pairs a "before" event with the operation that raises it. Post and cancel need a pending
    // change to act on, so their rows start in edit state; the others start from browse.
    void a_throwing_event_stops_the_operation_data()
    {
        QTest::addColumn<Dataset::Event Dataset::*>("event");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stateBefore");  // 0 browse, 1 edit
        QTest::newRow("beforeEdit") << &Dataset::beforeEdit << "edit" << 0;
        QTest::newRow("beforeInsert") << &Dataset::beforeInsert << "insert" << 0;
        QTest::newRow("beforePost") << &Dataset::beforePost << "post" << 1;
        QTest::newRow("beforeCancel") << &Dataset::beforeCancel << "cancel" << 1;
        QTest::newRow("beforeDelete") << &Dataset::beforeDelete << "remove" << 0;
        QTest::newRow("beforeScroll") << &Dataset::beforeScroll << "next" << 0;
        QTest::newRow("beforeClose") << &Dataset::beforeClose << "close" << 0;
    }
    void a_throwing_event_stops_the_operation()
    {
        QFETCH(Dataset::Event Dataset::*, event);
        QFETCH(QString, operation);
        QFETCH(int, stateBefore);
        openBooks(3);
        if (stateBefore == 1) {
            q->edit();
            q->field("NAME_BOOK")->setValue(QStringLiteral("Pending"));
        }
        // Taken after the optional edit(), so a refused post or cancel is expected to stay in
        // Edit, and the rest in Browse.
        const DatasetState state = q->state();
        (*q).*event = [](Dataset&) { throw Error(QStringLiteral("refused")); };
        // Keyed by the operation names of the data table. A name missing here would yield an empty
        // std::function, whose call throws std::bad_function_call rather than Error, so a misspelt
        // row fails instead of passing unnoticed.
        const QHash<QString, std::function<void()>> ops{
            {"edit", [&] { q->edit(); }},     {"insert", [&] { q->insert(); }}, {"post", [&] { q->post(); }},
            {"cancel", [&] { q->cancel(); }}, {"remove", [&] { q->remove(); }}, {"next", [&] { q->next(); }},
            {"close", [&] { q->close(); }}};
        QVERIFY_THROWS_EXCEPTION(Error, ops[operation]());
        QCOMPARE(q->state(), state);
        QCOMPARE(q->recNo(), 1);
        QCOMPARE(q->fetchedRowCount() >= 1, true);
        // Three rows and the old name together show that neither the refused insert, delete nor
        // post reached the database.
        QCOMPARE(scalar(f->db, "SELECT COUNT(*) FROM T_BOOKS").toInt(), 3);
        QCOMPARE(nameInDb(1), QStringLiteral("Book 0001"));
        // The refusal must not cost the user the typed text: it is still in the edit buffer, ready
        // for another try.
        if (stateBefore == 1)
            QCOMPARE(q->field("NAME_BOOK")->asString(), QStringLiteral("Pending"));
    }

    void a_failing_open_leaves_it_closed()
    {
        openBooks(1);
        q->close();
        q->beforeOpen = [](Dataset&) { throw Error(QStringLiteral("no")); };
        QVERIFY_THROWS_EXCEPTION(Error, q->open());
        QVERIFY(!q->active());
        // With the handler gone, the next failure can only come from the statement itself.
        q->beforeOpen = nullptr;
        q->setSql(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        // A plain try block instead of the macro, because the message is checked too: it has to
        // name the missing table.
        try {
            q->open();
            QFAIL("opened a missing table");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("NO_SUCH_TABLE")), qPrintable(e.message()));
        }
        QVERIFY(!q->active());
    }

    void an_empty_required_field_is_named_in_the_error()
    {
        openBooks(1);
        q->close();
        // Fields are declared while the query is closed, and open() then binds them to the
        // statement's columns. The display label set here, not the column name, is what the error
        // message shows.
        dbkit::Field* name = q->addField(QStringLiteral("NAME_BOOK"));
        name->setRequired(true);
        name->setDisplayLabel(QStringLiteral("Название книги"));
        dbkit::Field* data = q->addField(QStringLiteral("DATA"));
        data->setRequired(true);   // filled by the server: read-only fields are not demanded
        data->setReadOnly(true);
        q->open();
        q->append();
        try {
            q->post();
            QFAIL("posted without a required value");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("Поле 'Название книги' должно иметь значение"));
        }
        // A failed post leaves the new row in Insert, so the missing value can be filled in and
        // the same row posted again.
        QCOMPARE(q->state(), DatasetState::Insert);
        name->setValue(QStringLiteral("Named"));
        q->post();
        QCOMPARE(q->state(), DatasetState::Browse);
        // DATA was not set here, so its value came from the server and was brought back into the
        // row by the post.
        QVERIFY(!data->isNull());
    }

    void opening_reads_only_the_rows_asked_for()
    {
        openBooks(5000);
        // open() fetches just the row it stands on, and the two next() calls add one row apiece,
        // which makes 3.
        QCOMPARE(q->fetchedRowCount(), 1);
        QVERIFY(!q->allFetched());
        q->next();
        q->next();
        QCOMPARE(q->fetchedRowCount(), 3);
        QSignalSpy fetched(q.get(), &Dataset::rowsFetched);
        QCOMPARE(q->fetchMore(100), 100);
        QCOMPARE(fetched.count(), 1);
        // The signal gives the first and last new row as indexes from 0: three rows were there (0
        // to 2), so 100 more are 3 to 102. recNo() counts from 1.
        QCOMPARE(fetched.at(0).at(0).toInt(), 3);
        QCOMPARE(fetched.at(0).at(1).toInt(), 102);
        QCOMPARE(q->recNo(), 3);  // fetching does not move the cursor
        // Reaching the last row means fetching the remaining ones, after which the count is known
        // without more reading.
        q->last();
        QVERIFY(q->allFetched());
        QVERIFY(q->eof());
        QCOMPARE(q->recNo(), 5000);
        QCOMPARE(q->recordCount(), 5000);
        QCOMPARE(q->field("CODE_BOOK")->asInt(), 5000);
    }

    void counting_fetches_the_rest()
    {
        openBooks(300);
        // The count is of rows, not of those fetched so far, so asking for it reads to the end
        // while the current row stays the first.
        QCOMPARE(q->recordCount(), 300);
        QCOMPARE(q->recNo(), 1);
        int seen = 0;
        // eof() turns true only when next() is called on the last row, and bof() likewise with
        // prior() on the first, so both loops visit 300 rows and the counter returns to 0.
        for (q->first(); !q->eof(); q->next())
            ++seen;
        QCOMPARE(seen, 300);
        for (q->last(); !q->bof(); q->prior())
            --seen;
        QCOMPARE(seen, 0);
    }

    void rows_are_read_without_moving()
    {
        openBooks(3);
        q->edit();
        q->field("PAGES")->setValue(QStringLiteral("77"));
        // Row indexes count from 0 here, and the current row answers with its unposted value.
        QCOMPARE(q->value(0, "PAGES").toInt(), 77);  // the edit buffer
        QVERIFY(!q->value(1, "PAGES").isValid());    // not fetched yet
        // Two more rows complete the three, so index 1 is now book 2 with its 20 pages, while
        // index 7 lies past the end and stays invalid rather than throwing.
        q->fetchMore(2);
        QCOMPARE(q->value(1, "PAGES").toInt(), 20);
        QCOMPARE(q->displayText(2, "NAME_BOOK"), QStringLiteral("Book 0003"));
        QVERIFY(!q->value(7, "PAGES").isValid());
        QCOMPARE(q->recNo(), 1);
        // The row is still in edit, so the refusal is about the text, which is no number for an
        // integer field.
        QVERIFY_THROWS_EXCEPTION(Error, q->field("PAGES")->setValue(QStringLiteral("many")));
    }

    void display_text_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QVariant(12345) << "PAGES" << "12345";
        QTest::newRow("null") << QVariant() << "PAGES" << "";
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 2, 9), QTime(8, 5, 3))) << "DATA"
                                   << "09.02.2024 08:05:03";
        QTest::newRow("midnight shows the date") << QVariant(QDateTime(QDate(2024, 2, 9), QTime(0, 0))) << "DATA"
                                                 << "09.02.2024";
        QTest::newRow("binary blob") << QVariant(QByteArray("BM\x01\x02")) << "PHOTO" << "(BLOB)";
        QTest::newRow("text blob") << QVariant(QStringLiteral("Аннотация")) << "SUMMARY" << "Аннотация";
    }
    void display_text()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, field);
        QFETCH(QString, text);
        openBooks(1);
        // The value is handed in rather than read from the row; the single open book only gives
        // the field its column type, which decides the format.
        QCOMPARE(q->field(field)->formatValue(value), text);
    }

    void blobs_round_trip()
    {
        openBooks(1);
        // The length is given because the bytes contain a zero; without it QByteArray would stop
        // there and keep just "BM".
        const QByteArray bitmap("BM\x00\x01\xff", 5);
        q->edit();
        q->field("PHOTO")->setValue(bitmap);
        q->field("SUMMARY")->setValue(QStringLiteral("Длинная аннотация"));
        q->post();
        // Reopening makes the comparison use what the database returns, not values left in the row
        // from the edit.
        q->close();
        q->open();
        QCOMPARE(q->field("PHOTO")->asBytes(), bitmap);
        QCOMPARE(q->field("SUMMARY")->type(), dbkit::FieldType::Memo);
        QCOMPARE(q->field("SUMMARY")->asString(), QStringLiteral("Длинная аннотация"));
    }

    void deleting_moves_to_the_next_row()
    {
        openBooks(3);
        q->next();
        q->remove();
        QCOMPARE(scalar(f->db, "SELECT COUNT(*) FROM T_BOOKS WHERE CODE_BOOK = 2").toInt(), 0);
        // The row after the deleted one becomes current. Deleting book 3, the last, leaves nothing
        // after it, so the cursor falls back to book 1.
        QCOMPARE(q->field("CODE_BOOK")->asInt(), 3);
        q->remove();
        QCOMPARE(q->field("CODE_BOOK")->asInt(), 1);
        q->remove();
        QVERIFY(q->isEmpty());
        QVERIFY(q->eof() && q->bof());
        QVERIFY_THROWS_EXCEPTION(Error, q->remove());
        q->edit();  // editing an empty dataset inserts
        QCOMPARE(q->state(), DatasetState::Insert);
    }

    void locate_moves_only_when_found()
    {
        openBooks(50);
        // The field name is matched without regard to case, though the value is compared exactly
        // unless options say otherwise.
        QVERIFY(q->locate(QStringLiteral("name_book"), QStringLiteral("Book 0040")));
        QCOMPARE(q->recNo(), 40);
        QVERIFY(!q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Nothing")));
        QCOMPARE(q->recNo(), 40);
        // Book 7 lies before the current row 40, so the search covers the rows from the start, not
        // just those ahead.
        QVERIFY(q->locate(QStringLiteral("CODE_BOOK"), 7));
        QCOMPARE(q->recNo(), 7);
        QVERIFY(q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("book 001"),
                          Dataset::CaseInsensitive | Dataset::PartialKey));
        // "book 001" begins the names Book 0010 to Book 0019, and the first of them is row 10.
        QCOMPARE(q->recNo(), 10);
    }

    // Keys found through the index follow what is posted: a row's new key
    // is found, its old one no more, and the first of two equal keys wins.
    void locate_follows_posted_keys()
    {
        openBooks(50);
        QVERIFY(q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Book 0040")));
        q->edit();
        q->field("NAME_BOOK")->setValue(QStringLiteral("Renamed"));
        q->post();
        QVERIFY(q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Book 0041")));
        QCOMPARE(q->recNo(), 41);
        QVERIFY(q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Renamed")));
        QCOMPARE(q->recNo(), 40);
        QVERIFY(!q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Book 0040")));
        QCOMPARE(q->recNo(), 40);
        // Row 10 takes the name row 41 already has. Moving to the last row first shows that the
        // winner is the earlier row in the list, whatever the current one is.
        q->setRecNo(10);
        q->edit();
        q->field("NAME_BOOK")->setValue(QStringLiteral("Book 0041"));
        q->post();
        q->last();
        QVERIFY(q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Book 0041")));
        QCOMPARE(q->recNo(), 10);
        QVERIFY(!q->locate(QStringLiteral("NAME_BOOK"), QStringLiteral("Book 0010")));
    }

    // A locate far down reads ahead in growing batches: on the last of 10^5
    // rows it asks the server a handful of times, not once per row; with
    // every row read, it reads nothing more, for a key (by its index) as for
    // a partial text (compared row by row).
    void locate_reads_ahead_in_batches_data()
    {
        // N runs from 0 to 99999 in order, so the expected record number is N + 1. An expected 0
        // means not found. The partial text "row 9999" first fits N = 9999, row 10000, well before
        // 99990.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo");
        QTest::newRow("integer key") << "N" << QVariant(99999) << 0 << 100000;
        QTest::newRow("key of another integer type") << "N" << QVariant(qlonglong(99998)) << 0 << 99999;
        QTest::newRow("exact text") << "LABEL" << QVariant(QStringLiteral("Row 99999")) << 0 << 100000;
        QTest::newRow("partial text, any case") << "LABEL" << QVariant(QStringLiteral("row 9999")) << int(Dataset::CaseInsensitive | Dataset::PartialKey) << 10000;
        QTest::newRow("none") << "N" << QVariant(100000) << 0 << 0;
    }
    void locate_reads_ahead_in_batches()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, options);
        QFETCH(int, recNo);
        f = std::make_unique<DbkitFixture>();
        // A local query on the fixture's database: it is destroyed when the function returns,
        // before cleanup() drops the fixture.
        dbkit::Query rows;
        rows.setDatabase(&f->db);
        // 10^5 numbered rows without a table.
        rows.setSql(QStringLiteral(
            "WITH RECURSIVE D (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM D WHERE N < 99) "
            "SELECT A.N * 1000 + B.N * 10 + C.N AS N, 'Row ' || (A.N * 1000 + B.N * 10 + C.N) AS LABEL "
            "FROM D A CROSS JOIN D B CROSS JOIN D C WHERE C.N < 10 ORDER BY 1"));
        rows.open();
        QSignalSpy fetched(&rows, &Dataset::rowsFetched);
        const quint64 reads = rows.cursorReads();
        const auto opts = Dataset::LocateOptions(options);
        QCOMPARE(rows.locate(field, value, opts), recNo > 0);
        // A search that finds nothing has read to the end, yet the cursor must still be on row 1.
        QCOMPARE(rows.recNo(), recNo > 0 ? recNo : 1);
        QVERIFY2(rows.cursorReads() - reads <= 12, qPrintable(QString::number(rows.cursorReads() - reads)));
        QVERIFY(fetched.count() <= 12);
        rows.fetchAll();
        const quint64 allRead = rows.cursorReads();
        rows.first();
        QCOMPARE(rows.locate(field, value, opts), recNo > 0);
        QCOMPARE(rows.recNo(), recNo > 0 ? recNo : 1);
        QVERIFY(rows.locate(QStringLiteral("N"), 5));
        QCOMPARE(rows.recNo(), 6);
        // Counted after fetchAll(), so this covers the repeated search and the one for N = 5 (row
        // 6): both are answered from rows already held.
        QCOMPARE(rows.cursorReads(), allRead);
    }

    void record_filter_narrows_the_rows()
    {
        openBooks(20);
        // Books have ten pages per number, so over 150 leaves 160 to 200, and the second condition
        // takes out 180.
        q->setFilter(QStringLiteral("(pages > 150) and not (PAGES = 180)"));
        QCOMPARE(q->recordCount(), 20);  // set but not switched on
        QSignalSpy reset(q.get(), &Dataset::rowsReset);
        q->setFiltered(true);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(q->recordCount(), 4);   // 160, 170, 190, 200
        QCOMPARE(q->field("PAGES")->asInt(), 160);
        // Indexes count the rows that pass the filter: 160, 170, 190.
        QCOMPARE(q->value(2, "PAGES").toInt(), 190);
        // One text fails to parse, the other names an unknown field; both are refused when set,
        // and the filter in force stays.
        QVERIFY_THROWS_EXCEPTION(Error, q->setFilter(QStringLiteral("pages >")));
        QVERIFY_THROWS_EXCEPTION(Error, q->setFilter(QStringLiteral("nosuch is null")));
        QCOMPARE(q->recordCount(), 4);   // the bad texts changed nothing
        q->setFiltered(false);
        QCOMPARE(q->recordCount(), 20);
        QCOMPARE(q->field("PAGES")->asInt(), 160);  // the current row stays
        q->setFiltered(true);
        // Both the filter text and its switch outlive close(), so open() passes over the first 15
        // books and stands on the sixteenth.
        q->close();
        q->open();                        // lazily filtered from the first fetch
        QCOMPARE(q->field("PAGES")->asInt(), 160);
    }

    void declared_fields_survive_reopening()
    {
        openBooks(2);
        q->close();
        dbkit::Field* name = q->addField(QStringLiteral("NAME_BOOK"));
        name->setDisplayLabel(QStringLiteral("Название"));
        name->setDisplayWidth(30);
        // A declared field whose column the statement lacks does not stop the open: it stays
        // unbound and reads as null, but refuses a value even while the row is in edit.
        dbkit::Field* missing = q->addField(QStringLiteral("NOT_IN_STATEMENT"));
        q->setSql(QStringLiteral("SELECT CODE_BOOK, NAME_BOOK FROM T_BOOKS ORDER BY CODE_BOOK"));
        q->open();
        QCOMPARE(q->field("NAME_BOOK"), name);
        // Size and type come from the column at open, beside the label and width set by hand.
        QCOMPARE(name->size(), 199);
        QCOMPARE(name->type(), dbkit::FieldType::String);
        QVERIFY(!missing->bound());
        QVERIFY(missing->isNull());
        // Bound fields follow the statement's column order: CODE_BOOK comes first although
        // NAME_BOOK was declared before it.
        QCOMPARE(q->fields().first()->name(), QStringLiteral("CODE_BOOK"));
        QCOMPARE(q->fields().at(1), name);
        q->edit();
        QVERIFY_THROWS_EXCEPTION(Error, missing->setValue(1));
        q->cancel();
        dbkit::Field* code = q->field("CODE_BOOK");
        q->close();
        q->open();
        QCOMPARE(q->field("CODE_BOOK"), code);  // default fields too, while the column stays
        QCOMPARE(name->displayLabel(), QStringLiteral("Название"));
        QCOMPARE(name->displayWidth(), 30);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
