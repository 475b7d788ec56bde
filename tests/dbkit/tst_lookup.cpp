// Look-up fields: values from a list by key, following the list as it is
// narrowed, reopened and edited; chains of look-ups; setting through one; a
// long list answering by key, and for which keys and texts it answers.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Error.h"
#include "dbkit/ListLookup.h"
#include "dbkit/Table.h"

#include <QSignalSpy>
#include <QTest>

using dbkit::Error;

namespace {

// The last rows are there for the gaps: book 3 has no year, and T_INV row 40 points to book 99,
// which does not exist. The lists hold their keys in order, so a key of 1 gives 'Наука' or 1999.
const char* data = "INSERT INTO T_LIST VALUES (1, 'Наука');"
                   "INSERT INTO T_LIST VALUES (2, 'Мир');"
                   "INSERT INTO T_LIST VALUES (3, 'Прогресс');"
                   "INSERT INTO T_YEAR VALUES (1, 1999);"
                   "INSERT INTO T_YEAR VALUES (2, 2005);"
                   "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_LIST, CODE_YEAR) VALUES (1, 'A', 1, 1);"
                   "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_LIST, CODE_YEAR) VALUES (2, 'B', 2, 2);"
                   "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_LIST, CODE_YEAR) VALUES (3, 'C', 3, NULL);"
                   "INSERT INTO T_INV VALUES (10, 1);"
                   "INSERT INTO T_INV VALUES (20, 2);"
                   "INSERT INTO T_INV VALUES (30, 3);"
                   "INSERT INTO T_INV VALUES (40, 99);";

// Sets up an editable list narrowed by the parameter fin. The name is upper-cased before the
// comparison but the pattern is not, so callers must pass capitals: 'МИР' finds 'Мир'. While fin
// is unset it is NULL, the concatenated pattern is NULL too, and the condition holds for no row.
void makeList(dbkit::Query& list, dbkit::UpdateSql& u, dbkit::Database& db)
{
    list.setDatabase(&db);
    list.setSql(QStringList{QStringLiteral(" SELECT*"), QStringLiteral(" FROM T_LIST"),
                            QStringLiteral(" WHERE (upper(NAME) like '%' || :fin || '%')"), QStringLiteral("ORDER BY NAME")});
    u.setInsertSql(QStringLiteral("insert into T_LIST (CODE_LIST, NAME) values (:CODE_LIST, :NAME)"));
    // OLD_CODE_LIST is the key from before the edit, so the row is still found when the key itself
    // is changed.
    u.setModifySql(QStringLiteral("update T_LIST set CODE_LIST = :CODE_LIST, NAME = :NAME where CODE_LIST = :OLD_CODE_LIST"));
    u.setDeleteSql(QStringLiteral("delete from T_LIST where CODE_LIST = :OLD_CODE_LIST"));
    u.setRefreshSql(QStringLiteral("select CODE_LIST, NAME from T_LIST where CODE_LIST = :CODE_LIST"));
    list.setUpdateSql(&u);
}

// The parameter is set while the list is closed, so the following open() runs the query with the
// new pattern.
void reopen(dbkit::Query& list, const QString& pattern)
{
    list.close();
    list.setParam(QStringLiteral("fin"), pattern);
    list.open();
}

} // namespace

class TestLookup : public QObject {
    Q_OBJECT
private slots:
    void a_lookup_follows_its_list()
    {
        DbkitFixture f(QString::fromUtf8(data));
        dbkit::Query list;
        dbkit::UpdateSql listU;
        makeList(list, listU, f.db);
        dbkit::Query books;
        dbkit::UpdateSql booksU;
        makeBookQuery(books, booksU, f.db);
        // After the list come the key field in books, the key field in the list and the list field
        // to show. Both keys happen to be called CODE_LIST here; the Year1 look-up in the next
        // test has different names for them.
        dbkit::Field* publishing = books.addLookupField(QStringLiteral("Publishing"), &list, QStringLiteral("CODE_LIST"),
                                                        QStringLiteral("CODE_LIST"), QStringLiteral("NAME"));
        publishing->setDisplayLabel(QStringLiteral("Издательство"));

        books.open();  // opens the closed list, with its pattern unset: no rows
        QVERIFY(list.active());
        QVERIFY(publishing->isNull());
        // Added before the dataset was opened, yet it comes after the table's own columns.
        QCOMPARE(books.fields().last(), publishing);

        // Created after books.open(), so only signals caused by reopening the list are counted.
        QSignalSpy changed(&books, &dbkit::Dataset::lookupsChanged);
        reopen(list, QString(""));
        QVERIFY(changed.count() > 0);
        QCOMPARE(publishing->asString(), QStringLiteral("Наука"));
        QCOMPARE(books.displayText(2, publishing), QString());  // row 3 is not fetched yet
        // Look-ups by row index reach only rows already fetched, so row index 2 becomes readable
        // after this.
        books.fetchAll();
        QCOMPARE(books.displayText(2, publishing), QStringLiteral("Прогресс"));

        reopen(list, QStringLiteral("МИР"));  // a narrowed list narrows the look-up
        // Book 1 still has key 1, but the list now holds only key 2, so the look-up is null
        // although the stored key has not changed.
        QVERIFY(books.value(0, publishing).isNull());
        QCOMPARE(books.value(1, publishing).toString(), QStringLiteral("Мир"));
        reopen(list, QString(""));
        QCOMPARE(books.value(0, publishing).toString(), QStringLiteral("Наука"));

        // An edited list row shows at once.
        QVERIFY(list.locate(QStringLiteral("CODE_LIST"), 1));
        // The locate above is needed because the list is ordered by name: it starts on 'Мир', key
        // 2, not on the row to be renamed.
        list.edit();
        list.field("NAME")->setValue(QStringLiteral("Наука и жизнь"));
        list.post();
        QCOMPARE(publishing->asString(), QStringLiteral("Наука и жизнь"));

        // Setting the look-up (a pick of a list key) sets the key field.
        books.edit();
        // The value given is the list's key, not the text to show. The 2 goes into CODE_LIST, and
        // reading the look-up back then finds 'Мир' through it, before anything is posted.
        publishing->setValue(2);
        QCOMPARE(books.field("CODE_LIST")->asInt(), 2);
        QCOMPARE(publishing->asString(), QStringLiteral("Мир"));
        books.post();
        QCOMPARE(scalar(f.db, "SELECT CODE_LIST FROM T_BOOKS WHERE CODE_BOOK = 1").toInt(), 2);

        // The record filter sees look-up values too.
        books.setFilter(QStringLiteral("Publishing = 'Мир'"));
        books.setFiltered(true);
        // Books 1 and 2 both have key 2 by now, while book 3 shows 'Прогресс', so two records
        // pass.
        QCOMPARE(books.recordCount(), 2);
    }

    // T_INV leads to a book and the book to a year. For row 10: book 1, CODE_YEAR 1, then 1999.
    // The key field of Year1 is Year, itself a look-up, so Year has to be worked out first, and a
    // null there makes Year1 null as well.
    void a_lookup_may_rest_on_another_lookup()
    {
        DbkitFixture f(QString::fromUtf8(data));
        dbkit::Query years;
        years.setDatabase(&f.db);
        years.setSql(QStringLiteral("SELECT * FROM T_YEAR"));
        dbkit::Query books;
        dbkit::UpdateSql booksU;
        makeBookQuery(books, booksU, f.db);
        dbkit::Table inv;
        inv.setDatabase(&f.db);
        inv.setTableName(QStringLiteral("T_INV"));
        inv.addLookupField(QStringLiteral("Year"), &books, QStringLiteral("CODE_BOOK"), QStringLiteral("CODE_BOOK"),
                           QStringLiteral("CODE_YEAR"));
        dbkit::Field* year1 = inv.addLookupField(QStringLiteral("Year1"), &years, QStringLiteral("Year"),
                                                 QStringLiteral("CODE_YEAR"), QStringLiteral("YEAR_"));
        inv.open();
        // Opening the table opened both lists, including years, which is reached through the
        // second look-up.
        QVERIFY(books.active() && years.active());
        inv.fetchAll();
        QCOMPARE(inv.value(0, year1).toInt(), 1999);
        QCOMPARE(inv.value(1, year1).toInt(), 2005);
        QVERIFY(inv.value(2, year1).isNull());  // the book has no year
        QVERIFY(inv.value(3, year1).isNull());  // no such book
        // The middle link shows the year's key, not the year.
        QCOMPARE(inv.displayText(0, "Year"), QStringLiteral("1"));

        // A change at the start of the chain shows at its end.
        books.first();
        books.edit();
        books.field("CODE_YEAR")->setValue(2);
        books.post();
        QCOMPARE(inv.value(0, year1).toInt(), 2005);

        inv.first();
        inv.edit();
        // The table is in edit mode, so the refusal is not for want of edit(): the key field of
        // Year1 is a look-up and not a column of T_INV. The cancel below ends the edit that was
        // begun for this check.
        QVERIFY_THROWS_EXCEPTION(Error, year1->setValue(1));
        inv.cancel();
    }

    void a_long_list_answers_one_key_at_a_time()
    {
        DbkitFixture f(QString::fromUtf8(data));
        dbkit::Query list;
        dbkit::UpdateSql listU;
        makeList(list, listU, f.db);
        // The last argument repeats the list's own condition, fin included, so answers by key obey
        // the same narrowing as the rows of the list. Creating the object ties it to the list, and
        // of() then returns it.
        auto* keyed = new dbkit::ListLookup(&list, QStringLiteral("T_LIST"), QStringLiteral("CODE_LIST"),
                                            QStringLiteral("NAME"), QStringLiteral("CODE_LIST"), QStringLiteral("NAME"),
                                            true, QStringLiteral("(upper(NAME) like '%' || :fin || '%')"));
        QCOMPARE(dbkit::ListLookup::of(&list), keyed);
        dbkit::Query books;
        dbkit::UpdateSql booksU;
        makeBookQuery(books, booksU, f.db);
        dbkit::Field* publishing = books.addLookupField(QStringLiteral("Publishing"), &list, QStringLiteral("CODE_LIST"),
                                                        QStringLiteral("CODE_LIST"), QStringLiteral("NAME"));
        // Opened before books and with its pattern set, unlike in the first test, where opening
        // books opened the list.
        reopen(list, QString(""));
        books.open();
        books.fetchAll();
        QCOMPARE(books.value(0, publishing).toString(), QStringLiteral("Наука"));
        QCOMPARE(books.value(2, publishing).toString(), QStringLiteral("Прогресс"));
        QVERIFY(!list.allFetched());  // asked by key, not read through

        // The list's own condition holds: a narrowed list narrows the look-up.
        reopen(list, QStringLiteral("МИР"));
        QVERIFY(books.value(0, publishing).isNull());
        QCOMPARE(books.value(1, publishing).toString(), QStringLiteral("Мир"));
        // Key 1 exists in T_LIST, but 'НАУКА' does not contain 'МИР'. The search below for names
        // beginning with н finds nothing for the same reason.
        QVERIFY(!keyed->contains(1));
        QCOMPARE(keyed->startingWith(QStringLiteral("н"), 10).size(), 0);
        reopen(list, QString(""));
        QCOMPARE(books.value(0, publishing).toString(), QStringLiteral("Наука"));

        // A change written elsewhere shows once the list is read again.
        dbkit::Query rename;
        rename.setDatabase(&f.db);
        rename.setSql(QStringLiteral("update T_LIST set NAME = 'Наука и жизнь' where CODE_LIST = 1"));
        // The update runs through a separate query, not through the list's own edit() and post(),
        // so the refresh() that follows is the step that brings the new name to the look-up.
        rename.execSql();
        list.refresh();
        QCOMPARE(books.value(0, publishing).toString(), QStringLiteral("Наука и жизнь"));

        // Typed letters find entries whatever the case of the first one.
        const auto found = keyed->startingWith(QStringLiteral("на"), 10);
        // The other two names begin with М and П, so a single match also shows that the capital Н
        // was found from a small н.
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].key.toInt(), 1);
        QCOMPARE(found[0].text, QStringLiteral("Наука и жизнь"));
        QCOMPARE(keyed->startingWith(QString(), 2).size(), 2);  // the limit holds
        // The column name is accepted in lower case as well.
        QCOMPARE(keyed->value(3, QStringLiteral("name")).toString(), QStringLiteral("Прогресс"));
        // An unknown key gives a null value, not an error, just as the missing book did in the
        // chain.
        QVERIFY(keyed->value(99, QStringLiteral("NAME")).isNull());
    }

    // Whoever shows or finds an entry asks the look-up only where it answers
    // for that key (and text), and only while the list is not read whole.
    void the_look_up_answers_only_for_its_key_and_text()
    {
        using dbkit::ListLookup;
        DbkitFixture f(QString::fromUtf8(data));
        dbkit::Query list;
        dbkit::UpdateSql listU;
        makeList(list, listU, f.db);
        auto* keyed = new ListLookup(&list, QStringLiteral("T_LIST"), QStringLiteral("CODE_LIST"), QStringLiteral("NAME"),
                                     QStringLiteral("CODE_LIST"), QStringLiteral("NAME"), true,
                                     QStringLiteral("(upper(NAME) like '%' || :fin || '%')"));
        QVERIFY(!ListLookup::answering(&list, {QStringLiteral("CODE_LIST")}));  // closed
        reopen(list, QString(""));
        const auto code = QStringLiteral("code_list");
        const auto name = QStringLiteral("Name");
        const struct {
            QStringList keys;
            QString text;
            bool answers;
        } cases[] = {
            {{code}, {}, true},         {{code}, name, true},         {{name}, {}, false},
            {{code, name}, {}, false},  {{code}, code, false},        {{}, {}, false},
        };
        for (const auto& c : cases)
            QCOMPARE(ListLookup::answering(&list, c.keys, c.text) == keyed, c.answers);

        // Asked for key after key, the list is cheaper read whole, for a
        // look-up field walking rows; a box finding one entry goes on asking.
        for (int k = 1000; !keyed->askedTooOften(); ++k)
            keyed->contains(k);
        QVERIFY(!ListLookup::answering(&list, {code}, {}, ListLookup::Asking::EachRow));
        QCOMPARE(ListLookup::answering(&list, {code}, name), keyed);

        list.fetchAll();
        QVERIFY(!ListLookup::answering(&list, {code}));
        QVERIFY(!ListLookup::answering(&list, {code}, name));

        // A list whose text cannot be searched is asked by key only.
        dbkit::Query years;
        years.setDatabase(&f.db);
        years.setSql(QStringLiteral("select * from T_YEAR"));
        auto* byYear = new ListLookup(&years, QStringLiteral("T_YEAR"), QStringLiteral("CODE_YEAR"),
                                      QStringLiteral("YEAR_"), QStringLiteral("CODE_YEAR"), QStringLiteral("YEAR_"), false);
        years.open();
        QCOMPARE(ListLookup::answering(&years, {QStringLiteral("CODE_YEAR")}), byYear);
        QVERIFY(!ListLookup::answering(&years, {QStringLiteral("CODE_YEAR")}, QStringLiteral("YEAR_")));
    }
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
