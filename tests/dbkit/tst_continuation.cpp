// A list read in part holds no cursor: it asks again, by key, for the rows
// after the last one it read. Continued so, a statement must give exactly
// its own rows (ties, nulls, descending orders and collations minded), and a
// list scrolled on after a pause shows what another desk inserted and
// deleted there meanwhile, every row once.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Query.h"
#include "dbkit/RowSource.h"
#include "dbkit/Table.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const int kBooks = 3000;

// Titles in groups of equal ones (longer than a chunk), nulls, pages with
// ties; names that a case-blind collation orders and ties apart from their
// bytes ("apple" before "Banana", "Ёж" with "ёж").
QString dataScript()
{
    return QStringLiteral(R"(
CREATE INDEX T_BOOKS_NAME ON T_BOOKS (NAME_BOOK);
CREATE DESCENDING INDEX T_BOOKS_NAME_DESC ON T_BOOKS (NAME_BOOK);
CREATE INDEX T_BOOKS_PAGES_NAME ON T_BOOKS (PAGES, NAME_BOOK);
CREATE TABLE T_NAMES (CODE INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50) CHARACTER SET UTF8 COLLATE UNICODE_CI);
CREATE INDEX T_NAMES_NAME ON T_NAMES (NAME);
CREATE DESCENDING INDEX T_NAMES_NAME_DESC ON T_NAMES (NAME);
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, PAGES) VALUES (:I,
      CASE WHEN MOD(:I, 97) = 0 THEN NULL
           WHEN MOD(:I, 3) = 0 THEN 'Группа ' || MOD(:I, 7)
           ELSE 'Книга ' || LPAD(MOD(:I * 7919, %1), 5, '0') END,
      MOD(:I, 5));
    INSERT INTO T_NAMES (CODE, NAME) VALUES (:I,
      CASE MOD(:I, 9) WHEN 0 THEN 'apple' WHEN 1 THEN 'Apple' WHEN 2 THEN 'Banana' WHEN 3 THEN 'banana'
                      WHEN 4 THEN 'Ёж' WHEN 5 THEN 'ёж' WHEN 6 THEN NULL
                      ELSE 'Имя ' || LPAD(MOD(:I * 31, 500), 3, '0') END);
    I = I + 1;
  END
END^
SET TERM ; ^
)").arg(kBooks);
}

struct Read {
    QStringList order;  // the order's values of each row, as text
    QList<int> codes;
};

// The rows of `dataset` from its current row to its end, walked one by
// one; `orderKey` gives a row's place in the order.
Read walk(dbkit::Dataset& dataset, const QString& code, const std::function<QString(dbkit::Dataset&)>& orderKey)
{
    Read read;
    for (; !dataset.eof(); dataset.next()) {
        read.order << orderKey(dataset);
        read.codes << dataset.field(code)->asInt();
    }
    return read;
}

std::unique_ptr<dbkit::Dataset> openDataset(dbkit::Database& db, const QString& sql, const QString& table,
                                            const QStringList& order)
{
    std::unique_ptr<dbkit::Dataset> dataset;
    if (table.isEmpty()) {
        auto q = std::make_unique<dbkit::Query>();
        q->setDatabase(&db);
        q->setSql(sql);
        q->setParam(QStringLiteral("p"), 2);
        dataset = std::move(q);
    } else {
        auto t = std::make_unique<dbkit::Table>();
        t->setDatabase(&db);
        t->setTableName(table);
        t->setOrderFields(order);
        dataset = std::move(t);
    }
    dataset->open();
    return dataset;
}


} // namespace

class TestContinuation : public QObject {
    Q_OBJECT
    std::unique_ptr<DbkitFixture> m_data;

private slots:
    void initTestCase() { m_data = std::make_unique<DbkitFixture>(dataScript()); }
    void cleanupTestCase() { m_data.reset(); }

    void continued_by_key_the_rows_are_the_statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("orderFields");
        QTest::addColumn<bool>("caseBlind");
        const QStringList byTitle{QStringLiteral("NAME_BOOK")};
        QTest::newRow("ties and nulls") << "SELECT * FROM T_BOOKS ORDER BY NAME_BOOK" << QString() << QStringList()
                                        << "CODE_BOOK" << byTitle << false;
        QTest::newRow("descending") << "SELECT * FROM T_BOOKS ORDER BY NAME_BOOK DESC" << QString() << QStringList()
                                    << "CODE_BOOK" << byTitle << false;
        QTest::newRow("two columns") << "SELECT * FROM T_BOOKS ORDER BY PAGES, NAME_BOOK" << QString()
                                     << QStringList() << "CODE_BOOK"
                                     << QStringList{QStringLiteral("PAGES"), QStringLiteral("NAME_BOOK")} << false;
        QTest::newRow("a condition with a parameter")
            << "SELECT * FROM T_BOOKS WHERE PAGES <> :p ORDER BY NAME_BOOK;" << QString() << QStringList()
            << "CODE_BOOK" << byTitle << false;
        QTest::newRow("a case-blind collation") << "SELECT * FROM T_NAMES ORDER BY NAME" << QString()
                                                << QStringList() << "CODE" << QStringList{QStringLiteral("NAME")}
                                                << true;
        QTest::newRow("a case-blind collation, descending")
            << "SELECT * FROM T_NAMES ORDER BY NAME DESC" << QString() << QStringList() << "CODE"
            << QStringList{QStringLiteral("NAME")} << true;
        QTest::newRow("a table ordered by a column that repeats")
            << QString() << "T_BOOKS" << byTitle << "CODE_BOOK" << byTitle << false;
    }
    void continued_by_key_the_rows_are_the_statements()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QStringList, order);
        QFETCH(QString, code);
        QFETCH(QStringList, orderFields);
        QFETCH(bool, caseBlind);
        auto orderKey = [&](dbkit::Dataset& d) {
            QStringList parts;
            for (const QString& f : orderFields) {
                const QVariant v = d.fieldValue(f);
                parts << (v.isNull() ? QStringLiteral("<null>") : caseBlind ? v.toString().toLower() : v.toString());
            }
            return parts.join(QLatin1Char('|'));
        };

        // What the statement gives read through its own cursor.
        dbkit::Dataset::setContinueByKey(false);
        auto held = openDataset(m_data->db, sql, table, order);
        dbkit::Dataset::setContinueByKey(true);
        const Read want = walk(*held, code, orderKey);
        QCOMPARE(held->continuations(), 0);
        held->close();

        auto keyed = openDataset(m_data->db, sql, table, order);
        const Read got = walk(*keyed, code, orderKey);
        QVERIFY2(keyed->continuations() > 2, qPrintable(QString::number(keyed->continuations())));
        // The same order, every row once (rows that tie may come in another order).
        QCOMPARE(got.order, want.order);
        QCOMPARE(got.codes.size(), want.codes.size());
        const QSet<int> codes(got.codes.begin(), got.codes.end());
        QCOMPARE(codes.size(), got.codes.size());
        QCOMPARE(codes, QSet<int>(want.codes.begin(), want.codes.end()));
        QCOMPARE(got.codes.size(), table.isEmpty() && sql.contains(QLatin1String(":p"))
                                       ? kBooks - kBooks / 5
                                       : kBooks);
    }

    // A key far down is asked of the server and read with the rows around
    // it, the middle left for later: a few statements, not every row
    // before it. Read on from there, back to the start's end, or after
    // another far locate, the rows are still exactly the statement's.
    void a_far_locate_reads_the_rows_around_the_key_data() { continued_by_key_the_rows_are_the_statements_data(); }
    void a_far_locate_reads_the_rows_around_the_key()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QStringList, order);
        QFETCH(QString, code);
        QFETCH(QStringList, orderFields);
        QFETCH(bool, caseBlind);
        auto orderKey = [&](dbkit::Dataset& d) {
            QStringList parts;
            for (const QString& f : orderFields) {
                const QVariant v = d.fieldValue(f);
                parts << (v.isNull() ? QStringLiteral("<null>") : caseBlind ? v.toString().toLower() : v.toString());
            }
            return parts.join(QLatin1Char('|'));
        };
        dbkit::Dataset::setContinueByKey(false);
        auto held = openDataset(m_data->db, sql, table, order);
        dbkit::Dataset::setContinueByKey(true);
        const Read want = walk(*held, code, orderKey);
        held->close();

        auto keyed = openDataset(m_data->db, sql, table, order);
        const int far = want.codes[want.codes.size() * 2 / 3];
        const quint64 reads = keyed->cursorReads();
        QVERIFY(keyed->locate(code, far));
        QCOMPARE(keyed->field(code)->asInt(), far);
        QVERIFY2(keyed->cursorReads() - reads <= 4, qPrintable(QString::number(keyed->cursorReads() - reads)));
        QVERIFY2(keyed->fetchedRowCount() < 600, qPrintable(QString::number(keyed->fetchedRowCount())));
        QVERIFY(!keyed->endFetched());
        // Onward from it: the statement's rows in its order.
        const int at = want.codes.indexOf(far);
        const QString farKey = orderKey(*keyed);
        QCOMPARE(farKey, want.order[at]);
        int lastOfGroup = at;
        while (lastOfGroup + 1 < want.order.size() && want.order[lastOfGroup + 1] == farKey)
            ++lastOfGroup;
        QStringList onward;
        for (keyed->next(); onward.size() < 300 && !keyed->eof(); keyed->next())
            onward << orderKey(*keyed);
        while (!onward.isEmpty() && onward.first() == farKey)
            onward.removeFirst();
        QCOMPARE(onward, want.order.mid(lastOfGroup + 1, onward.size()));
        // A key before the far one, also past the start: the stretch is let go.
        const int nearer = want.codes[want.codes.size() / 3];
        QVERIFY(keyed->locate(code, nearer));
        QCOMPARE(keyed->field(code)->asInt(), nearer);
        // Asking for the row's number reads the middle: every row once, in order.
        const int recNo = keyed->recNo();
        QCOMPARE(want.order[recNo - 1], orderKey(*keyed));
        QCOMPARE(keyed->field(code)->asInt(), nearer);
        keyed->first();
        const Read got = walk(*keyed, code, orderKey);
        QCOMPARE(got.order, want.order);
        const QSet<int> codes(got.codes.begin(), got.codes.end());
        QCOMPARE(codes.size(), got.codes.size());
        QCOMPARE(codes, QSet<int>(want.codes.begin(), want.codes.end()));
        // A key no row holds reads nothing more once asked.
        auto fresh = openDataset(m_data->db, sql, table, order);
        const quint64 before = fresh->cursorReads();
        QVERIFY(!fresh->locate(code, kBooks + 10));
        QVERIFY2(fresh->cursorReads() - before <= 2, qPrintable(QString::number(fresh->cursorReads() - before)));
        // last() after a far locate reaches the real end.
        QVERIFY(fresh->locate(code, far));
        fresh->last();
        QCOMPARE(orderKey(*fresh), want.order.last());
        fresh->next();
        QVERIFY(fresh->eof());
    }

    void a_list_scrolled_on_shows_what_another_desk_changed_data()
    {
        QTest::addColumn<bool>("asTable");
        QTest::newRow("query") << false;
        QTest::newRow("table") << true;
    }
    void a_list_scrolled_on_shows_what_another_desk_changed()
    {
        QFETCH(bool, asTable);
        // Books "Book 0002", "Book 0004", ... so others fit between them.
        DbkitFixture f(QStringLiteral(
            "CREATE INDEX T_BOOKS_NAME ON T_BOOKS (NAME_BOOK);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
            "  WHILE (I <= 400) DO BEGIN\n"
            "    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK) VALUES (:I, 'Book ' || LPAD(2 * :I, 4, '0'));\n"
            "    I = I + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"));
        auto list = openDataset(f.db, QStringLiteral("SELECT * FROM T_BOOKS ORDER BY NAME_BOOK"),
                                asTable ? QStringLiteral("T_BOOKS") : QString(), {QStringLiteral("NAME_BOOK")});
        list->setCurrentRow(149);
        QCOMPARE(list->fieldValue("NAME_BOOK").toString(), QStringLiteral("Book 0300"));
        QList<int> before;
        for (int r = 0; r < 150; ++r)
            before << list->value(r, QStringLiteral("CODE_BOOK")).toInt();

        Desk other(f.name);
        for (const char* sql : {"INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK) VALUES (1001, 'Book 0301')",
                                "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK) VALUES (1002, 'Book 0300')",
                                "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK) VALUES (1003, 'Book 0799')",
                                "INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK) VALUES (1004, 'Book 0100')",
                                "DELETE FROM T_BOOKS WHERE CODE_BOOK IN (151, 250, 400)",
                                "UPDATE T_BOOKS SET NAME_BOOK = 'Book 0001' WHERE CODE_BOOK = 300"})
            execute(other.db, QString::fromLatin1(sql));
        // A pause: the rows read ahead meanwhile are old news.
        QTest::qWait(dbkit::RowSource::kFreshMs + 100);

        QList<int> seen = before;
        for (list->next(); !list->eof(); list->next())
            seen << list->fieldValue("CODE_BOOK").toInt();

        // What a list opened now shows after "Book 0300", in that order.
        auto fresh = openDataset(f.db, QStringLiteral("SELECT * FROM T_BOOKS ORDER BY NAME_BOOK"),
                                 asTable ? QStringLiteral("T_BOOKS") : QString(), {QStringLiteral("NAME_BOOK")});
        QList<int> want = before;
        for (; !fresh->eof(); fresh->next()) {
            const QString name = fresh->fieldValue("NAME_BOOK").toString();
            const int code = fresh->fieldValue("CODE_BOOK").toInt();
            if (name > QStringLiteral("Book 0300") || (name == QStringLiteral("Book 0300") && !before.contains(code)))
                want << code;
        }
        QCOMPARE(seen, want);
        QVERIFY(seen.contains(1001) && seen.contains(1002) && seen.contains(1003));
        QVERIFY(!seen.contains(250) && !seen.contains(400) && !seen.contains(300) && !seen.contains(1004));
        QCOMPARE(seen.indexOf(1002), 150);  // tying with the last row read, right after it
    }

    void a_pause_among_rows_that_tie_data()
    {
        QTest::addColumn<bool>("asTable");
        QTest::newRow("query") << false;
        QTest::newRow("table") << true;
    }
    void a_pause_among_rows_that_tie()
    {
        QFETCH(bool, asTable);
        // 300 books of one page count across the first chunks; the list is
        // left among them and scrolled on later.
        DbkitFixture f(QStringLiteral(
            "CREATE INDEX T_BOOKS_PAGES ON T_BOOKS (PAGES);\n"
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
            "  WHILE (I <= 400) DO BEGIN\n"
            "    INSERT INTO T_BOOKS (CODE_BOOK, PAGES) VALUES (:I, CASE WHEN :I <= 10 THEN 1 WHEN :I <= 310 THEN 5 ELSE 9 END);\n"
            "    I = I + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"));
        auto list = openDataset(f.db, QStringLiteral("SELECT * FROM T_BOOKS ORDER BY PAGES"),
                                asTable ? QStringLiteral("T_BOOKS") : QString(), {QStringLiteral("PAGES")});
        QList<int> codes;
        QList<int> pages;
        auto take = [&] {
            codes << list->fieldValue("CODE_BOOK").toInt();
            pages << list->fieldValue("PAGES").toInt();
        };
        for (int i = 0; i < 100; ++i, list->next())
            take();
        QTest::qWait(dbkit::RowSource::kFreshMs + 100);
        for (int i = 0; i < 100; ++i, list->next())
            take();
        QTest::qWait(dbkit::RowSource::kFreshMs + 100);
        for (; !list->eof(); list->next())
            take();
        QCOMPARE(codes.size(), 400);
        QCOMPARE(QSet<int>(codes.begin(), codes.end()).size(), 400);
        QVERIFY(std::is_sorted(pages.begin(), pages.end()));
        QVERIFY(list->continuations() >= 4);
    }
};

QTEST_GUILESS_MAIN(TestContinuation)
#include "tst_continuation.moc"
