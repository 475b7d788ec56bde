// The row store on a long result: rows packed and partly kept in a
// temporary file, and last() reading the end apart from the start. Every
// walk must give exactly the rows of a plain forward read of the same
// statement: the same titles in the same order (books of equal title may
// come in another order, as the server does not order them), every book
// once. The catalogue of 10^5 books is made once for the whole run.
#include "BookQuery.h"
#include "DbkitFixture.h"

#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "dbkit/RowCodec.h"
#include "dbkit/RowStore.h"

#include <QDateTime>
#include <QPoint>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

const int kBooks = 100000;
const QString kByTitle = QStringLiteral("SELECT * FROM T_BOOKS ORDER BY NAME_BOOK");

// Titles mostly of their own, some shared by many books (near the start),
// some missing (nulls come first); pages to filter on.
QString catalogueScript(int books)
{
    return QStringLiteral(R"(
CREATE INDEX T_BOOKS_NAME ON T_BOOKS (NAME_BOOK);
CREATE DESCENDING INDEX T_BOOKS_NAME_DESC ON T_BOOKS (NAME_BOOK);
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE I INTEGER = 1;
BEGIN
  WHILE (I <= %1) DO
  BEGIN
    INSERT INTO T_BOOKS (CODE_BOOK, NAME_BOOK, PAGES, SUMMARY) VALUES (:I,
      CASE WHEN MOD(:I, 331) = 0 THEN NULL
           WHEN MOD(:I, 50) = 0 THEN 'Книга 00' || MOD(:I, 3)
           ELSE 'Книга ' || LPAD(MOD(:I * 7919, %1), 6, '0') END,
      MOD(:I, 100), CASE WHEN MOD(:I, 7) = 0 THEN 'Аннотация ' || :I END);
    I = I + 1;
  END
END^
SET TERM ; ^
SET GENERATOR G_BOOKS TO 1000000;
)").arg(books);
}

struct Row {
    int code;
    QString title;
    int pages;
};

// The statement read forward to its end, as plain values.
QList<Row> readForward(dbkit::Database& db, const QString& sql)
{
    const dbkit::RowStore::Values none;
    dbkit::Query q;
    q.setDatabase(&db);
    q.setSql(sql);
    q.open();
    q.fetchAll();
    QList<Row> rows;
    for (int r = 0; r < q.fetchedRowCount(); ++r)
        rows.append({q.value(r, QStringLiteral("CODE_BOOK")).toInt(), q.value(r, QStringLiteral("NAME_BOOK")).toString(),
                     q.value(r, QStringLiteral("PAGES")).toInt()});
    return rows;
}

QStringList titles(const QList<Row>& rows)
{
    QStringList result;
    for (const Row& r : rows)
        result << r.title;
    return result;
}

// The rows a dataset shows now, by row index.
QList<Row> shown(dbkit::Query& q)
{
    QList<Row> rows;
    for (int r = 0; r < q.fetchedRowCount(); ++r)
        rows.append({q.value(r, QStringLiteral("CODE_BOOK")).toInt(), q.value(r, QStringLiteral("NAME_BOOK")).toString(),
                     q.value(r, QStringLiteral("PAGES")).toInt()});
    return rows;
}

int current(dbkit::Query& q) { return q.field(QStringLiteral("CODE_BOOK"))->asInt(); }

// Same titles in the same order, every book exactly once.
void compareRows(const QList<Row>& got, const QList<Row>& want)
{
    QCOMPARE(got.size(), want.size());
    QCOMPARE(titles(got), titles(want));
    QSet<int> codes;
    for (const Row& r : got)
        codes.insert(r.code);
    QCOMPARE(codes.size(), want.size());
    for (const Row& r : want)
        QVERIFY2(codes.contains(r.code), qPrintable(QString::number(r.code)));
}

void checkPackedValues()
{
    const QList<QVariant> values{QVariant(), QVariant(int(-7)), QVariant(qlonglong(1) << 40),
                                 QVariant(2.5), QVariant(true), QVariant(false),
                                 QVariant(QString()), QVariant(QStringLiteral("")),
                                 QVariant(QStringLiteral("Ёлка ß")), QVariant(QByteArray()),
                                 QVariant(QByteArray("\0\1x", 3)), QVariant(QDate(1999, 12, 31)),
                                 QVariant(QTime(23, 59, 58, 7)),
                                 QVariant(QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5, 6))),
                                 QVariant(QPoint(3, 4))};
    std::string packed;
    dbkit::rowcodec::pack(values, packed);
    const QList<QVariant> back = dbkit::rowcodec::unpack(packed.data(), packed.size());
    QCOMPARE(back.size(), values.size());
    for (int i = 0; i < values.size(); ++i) {
        QCOMPARE(back[i].metaType(), values[i].metaType());
        QCOMPARE(back[i], values[i]);
        QCOMPARE(dbkit::rowcodec::unpackOne(packed.data(), packed.size(), i), values[i]);
    }
    QCOMPARE(back[6].toString().isNull(), true);
    QCOMPARE(back[7].toString().isNull(), false);
    QVERIFY(!dbkit::rowcodec::unpackOne(packed.data(), packed.size(), int(values.size())).isValid());
}

} // namespace

class TestRows : public QObject {
    Q_OBJECT
    std::unique_ptr<DbkitFixture> m_big;
    QList<Row> m_forward;

private slots:
    void initTestCase()
    {
        // A small budget, so the rows of this run go through the file.
        dbkit::RowStore::setMemoryBudget(256 * 1024);
        m_big = std::make_unique<DbkitFixture>(catalogueScript(kBooks));
        // The reference is the statement's own cursor read to its end; every
        // other walk reads by key.
        dbkit::Dataset::setContinueByKey(false);
        m_forward = readForward(m_big->db, kByTitle);
        dbkit::Dataset::setContinueByKey(true);
        QCOMPARE(m_forward.size(), kBooks);
    }

    void cleanupTestCase() { m_big.reset(); }

    void packed_values_come_back() { checkPackedValues(); }

    // Read forward only, the rows gone to the file come back as read.
    void rows_in_the_file_are_the_rows_read()
    {
        dbkit::Query q;
        q.setDatabase(&m_big->db);
        q.setSql(QStringLiteral("SELECT * FROM T_BOOKS ORDER BY CODE_BOOK"));
        q.open();
        QCOMPARE(q.recordCount(), kBooks);
        QVERIFY(q.rowStoreBytes(true) > 0);
        QVERIFY(q.rowStoreBytes(false) <= 256 * 1024 + 2 * 64 * 1024);
        for (int r : {0, 1, 4999, 50000, kBooks - 1}) {
            const int code = r + 1;
            QCOMPARE(q.value(r, QStringLiteral("CODE_BOOK")).toInt(), code);
            QCOMPARE(q.value(r, QStringLiteral("PAGES")).toInt(), code % 100);
            QCOMPARE(q.value(r, QStringLiteral("SUMMARY")).isNull(), code % 7 != 0);
            if (code % 7 == 0)
                QCOMPARE(q.value(r, QStringLiteral("SUMMARY")).toString(), QStringLiteral("Аннотация %1").arg(code));
        }
        QVERIFY(q.locate(QStringLiteral("CODE_BOOK"), 77));
        QCOMPARE(q.recNo(), 77);
        q.setFilter(QStringLiteral("PAGES > 97"));
        q.setFiltered(true);
        QCOMPARE(q.recordCount(), kBooks / 50);
        q.last();
        QCOMPARE(current(q), kBooks - 1);
    }

    void last_reads_the_end_without_the_middle()
    {
        dbkit::Query q;
        q.setDatabase(&m_big->db);
        q.setSql(kByTitle);
        q.open();
        q.last();
        QVERIFY(q.hasGap());
        QVERIFY(q.eof());
        QVERIFY(q.endFetched());
        QVERIFY(q.fetchedRowCount() < 5000);
        QCOMPARE(q.field(QStringLiteral("NAME_BOOK"))->asString(), m_forward.last().title);
        QCOMPARE(current(q), m_forward.last().code);
        // Nothing comes after the last row.
        q.next();
        QVERIFY(q.eof());
        QCOMPARE(current(q), m_forward.last().code);
        // The number of a row read from the end is its number in the whole.
        QCOMPARE(q.recNo(), kBooks);
        QVERIFY(!q.hasGap());
        QCOMPARE(current(q), m_forward.last().code);
        compareRows(shown(q), m_forward);
    }

    // Backward from the end across many reads of the end, then through
    // the point where the two ends meet.
    void prior_walks_back_from_the_end()
    {
        dbkit::Query q;
        q.setDatabase(&m_big->db);
        q.setSql(kByTitle);
        q.open();
        for (int i = 0; i < 300; ++i)
            q.next();
        q.last();
        QVERIFY(q.hasGap());
        QStringList walked{q.field(QStringLiteral("NAME_BOOK"))->asString()};
        for (int i = 0; i < 1500; ++i) {
            q.prior();
            walked.prepend(q.field(QStringLiteral("NAME_BOOK"))->asString());
        }
        QCOMPARE(walked, titles(m_forward).mid(kBooks - 1501));
        QVERIFY(q.hasGap());
        QCOMPARE(q.recordCount(), kBooks);
        QCOMPARE(q.field(QStringLiteral("NAME_BOOK"))->asString(), m_forward[kBooks - 1501].title);
        compareRows(shown(q), m_forward);

        // On a shorter list the end read backward meets the start.
        DbkitFixture small(catalogueScript(3000));
        const QList<Row> forward = readForward(small.db, kByTitle);
        dbkit::Query s;
        s.setDatabase(&small.db);
        s.setSql(kByTitle);
        s.open();
        s.last();
        QVERIFY(s.hasGap());
        QStringList back;
        QSet<int> codes;
        while (!s.bof()) {
            back.prepend(s.field(QStringLiteral("NAME_BOOK"))->asString());
            codes.insert(current(s));
            s.prior();
        }
        QCOMPARE(back, titles(forward));
        QCOMPARE(codes.size(), forward.size());
        QCOMPARE(s.recNo(), 1);
        QVERIFY(!s.hasGap());
    }

    // Forward from the first row into the gap and on to the end.
    void next_walks_through_the_gap()
    {
        dbkit::Query q;
        q.setDatabase(&m_big->db);
        q.setSql(kByTitle);
        q.open();
        q.last();
        for (int i = 0; i < 40; ++i)
            q.prior();
        q.first();
        QVERIFY(q.bof());
        QVERIFY(q.hasGap());
        QStringList walked;
        QSet<int> codes;
        while (!q.eof()) {
            walked << q.field(QStringLiteral("NAME_BOOK"))->asString();
            codes.insert(current(q));
            q.next();
        }
        QCOMPARE(walked, titles(m_forward));
        QCOMPARE(codes.size(), kBooks);
        QVERIFY(!q.hasGap());
        QCOMPARE(q.recNo(), kBooks);
    }

    void locate_and_filter_see_every_row()
    {
        dbkit::Query q;
        q.setDatabase(&m_big->db);
        q.setSql(kByTitle);
        q.open();
        q.last();
        QVERIFY(q.hasGap());
        // A book of a title of its own, from the middle: its number is exact.
        int index = kBooks / 2;
        while (m_forward[index].title.size() < 12)
            ++index;
        QVERIFY(q.locate(QStringLiteral("CODE_BOOK"), m_forward[index].code));
        QCOMPARE(q.recNo(), index + 1);
        QVERIFY(!q.locate(QStringLiteral("CODE_BOOK"), kBooks + 1));

        dbkit::Query f;
        f.setDatabase(&m_big->db);
        f.setSql(kByTitle);
        f.setFilter(QStringLiteral("PAGES = 42"));
        f.setFiltered(true);
        f.open();
        QList<Row> wanted;
        for (const Row& r : m_forward)
            if (r.pages == 42)
                wanted << r;
        f.last();
        QVERIFY(f.hasGap());
        QCOMPARE(current(f), wanted.last().code);
        f.prior();
        QCOMPARE(f.field(QStringLiteral("NAME_BOOK"))->asString(), wanted[wanted.size() - 2].title);
        // Changing the filter with the gap open keeps the rows apart.
        f.setFilter(QStringLiteral("PAGES >= 42 and PAGES <= 43"));
        QVERIFY(f.hasGap());
        QList<Row> wider;
        for (const Row& r : m_forward)
            if (r.pages == 42 || r.pages == 43)
                wider << r;
        QCOMPARE(f.recordCount(), wider.size());
        compareRows(shown(f), wider);
    }

    // Edits at the end, refresh standing on a row read from the end, and
    // statements that cannot be read backward.
    void changes_at_the_end()
    {
        DbkitFixture small(catalogueScript(3000));
        const QList<Row> forward = readForward(small.db, kByTitle);
        dbkit::Query q;
        dbkit::UpdateSql u;
        makeBookQuery(q, u, small.db, kByTitle);
        q.open();
        q.last();
        QVERIFY(q.hasGap());
        q.prior();
        q.prior();
        const int third = current(q);
        QCOMPARE(third, forward[2997].code);
        q.edit();
        q.field(QStringLiteral("PAGES"))->setValue(555);
        q.post();
        QCOMPARE(q.field(QStringLiteral("PAGES"))->asInt(), 555);
        q.refresh();
        QVERIFY(q.hasGap());
        QCOMPARE(current(q), third);
        QCOMPARE(q.field(QStringLiteral("PAGES"))->asInt(), 555);
        q.last();
        q.remove();
        QCOMPARE(current(q), forward[2998].code);
        QVERIFY(q.endFetched());
        q.insert();
        q.field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("Новая"));
        q.post();
        QCOMPARE(q.recordCount(), 3000);
        QStringList got = titles(shown(q));
        QList<Row> want = forward;
        want.removeLast();
        QCOMPARE(got.size(), want.size() + 1);
        QCOMPARE(got.takeAt(got.size() - 2), QStringLiteral("Новая"));
        QCOMPARE(got, titles(want));

        for (const QString& sql : {QStringLiteral("SELECT * FROM T_BOOKS"),
                                   QStringLiteral("SELECT * FROM T_BOOKS ORDER BY PAGES"),
                                   QStringLiteral("SELECT CODE_BOOK, NAME_BOOK FROM T_BOOKS ORDER BY NAME_BOOK"),
                                   QStringLiteral("SELECT * FROM T_LINK ORDER BY NOTE")}) {
            dbkit::Query plain;
            plain.setDatabase(&small.db);
            plain.setSql(sql);
            plain.open();
            plain.last();
            QVERIFY2(!plain.hasGap(), qPrintable(sql));
            QVERIFY(plain.allFetched());
        }
        dbkit::Query where;
        where.setDatabase(&small.db);
        where.setSql(QStringLiteral("SELECT * FROM T_BOOKS WHERE PAGES < :P ORDER BY NAME_BOOK DESC"));
        where.setParam(QStringLiteral("P"), 60);
        where.open();
        where.last();
        QVERIFY(where.hasGap());
        QCOMPARE(where.recordCount(), readForward(small.db, where.sql().replace(QStringLiteral(":P"), QStringLiteral("60"))).size());
        QCOMPARE(where.field(QStringLiteral("NAME_BOOK"))->isNull(), true);
    }
};

QTEST_GUILESS_MAIN(TestRows)
#include "tst_rows.moc"
