// What a field takes from the user: integers within their type, text within
// its column counted as the server counts it, and refusals the librarian can
// read. Nothing refused reaches the database.
#include "TestDatabase.h"

#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/Table.h"
#include "dbkit/Transaction.h"

#include <QTest>

using dbkit::Error;

namespace {

// One row serves the whole class. PAGES is 32 bits wide and BIG 64, so each has its own range to
// test; NOTE holds five characters, while MEMO, a text blob, has no declared length. Apart from ID
// and PAGES the row starts out NULL.
const char* const kSchema = R"(
CREATE TABLE T_VALUES (ID INTEGER NOT NULL PRIMARY KEY, PAGES INTEGER, BIG BIGINT,
  PRICE DOUBLE PRECISION, DAY_ DATE, AT_ TIME, NOTE VARCHAR(5), MEMO BLOB SUB_TYPE 1);
INSERT INTO T_VALUES (ID, PAGES) VALUES (1, 7);
)";

// n emoji: n characters, 2n UTF-16 units.
QString emoji(int n)
{
    // U+1F600 lies above U+FFFF, so each pass appends a surrogate pair: emoji(5) has size() 10 and
    // still fits a column of five characters.
    QString s;
    for (int i = 0; i < n; ++i)
        s += QString::fromUcs4(U"\U0001F600", 1);
    return s;
}

} // namespace

// Types text into the fields of a one-row table and compares what the database holds afterwards.
// Database, transaction and table are opened once in initTestCase() and shared by all data rows,
// so each row must leave the table out of edit mode; cleanup() sees to that when a check fails
// midway. The expected messages are compared whole, wording included.
class TestField : public QObject {
    Q_OBJECT

    QString name;
    // Declared in order of dependence: members are destroyed in reverse, so the table goes before
    // its transaction and the transaction before the database, even if cleanupTestCase() has not
    // reset them.
    std::unique_ptr<dbkit::Database> db;
    std::unique_ptr<dbkit::Transaction> transaction;
    std::unique_ptr<dbkit::Table> t;

    dbkit::Field* field(const char* column) { return t->field(QString::fromLatin1(column)); }

    // The stored value after a reopening (what the server kept).
    QVariant stored(const char* column)
    {
        // Reopening makes the value come from the database and not from the edited record. The
        // table must not be editing at this point, so callers post first. With a single row, the
        // reopened table stands on the right record.
        t->close();
        t->open();
        return field(column)->value();
    }

private slots:
    void initTestCase()
    {
        name = TestDatabase::create(QStringLiteral("field"), {QString::fromLatin1(kSchema)});
        db = std::make_unique<dbkit::Database>();
        TestDatabase::connect(*db, name);
        transaction = std::make_unique<dbkit::Transaction>(db.get());
        transaction->start();
        t = std::make_unique<dbkit::Table>();
        t->setDatabase(db.get());
        t->setTableName(QStringLiteral("T_VALUES"));
        // Only PAGES and NOTE get a label. The messages for BIG, PRICE, DAY_, AT_ and MEMO must
        // then fall back on the column name, and the expected texts below cover both cases.
        t->addField(QStringLiteral("PAGES"))->setDisplayLabel(QStringLiteral("Количество страниц"));
        t->addField(QStringLiteral("NOTE"))->setDisplayLabel(QStringLiteral("Примечание"));
        t->open();
    }
    void cleanupTestCase()
    {
        t.reset();
        transaction.reset();
        db.reset();
    }
    void cleanup()
    {
        // A failed check returns from the test function at once, possibly between edit() and
        // post(). Without the cancel the next data row would begin with the table still in edit
        // mode.
        if (t->editing())
            t->cancel();
    }

    void values_are_refused_in_the_librarians_words_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // %1 is filled in with the typed text for each row, so the message must quote what the
        // user entered and not a converted number.
        const QString range = QStringLiteral("Значение '%1' поля 'Количество страниц' вне допустимого диапазона "
                                             "(от -2147483648 до 2147483647)");
        // The low 32 bits of 4294967297 are 1, so a plain narrowing to int would store 1 without
        // complaint.
        QTest::newRow("2^32+1 never wraps to 1") << "PAGES" << "4294967297" << range.arg("4294967297");
        QTest::newRow("2^31 never wraps negative") << "PAGES" << "2147483648" << range.arg("2147483648");
        QTest::newRow("below the least") << "PAGES" << "-2147483649" << range.arg("-2147483649");
        // About 10^20, more than even an unsigned 64-bit integer holds (about 1.8 * 10^19). A
        // failed 64-bit conversion must still be reported as out of range, not as text that is no
        // number.
        QTest::newRow("beyond 64 bits") << "PAGES" << "99999999999999999999" << range.arg("99999999999999999999");
        QTest::newRow("bigint beyond 64 bits")
            << "BIG" << "9223372036854775808"
            << QStringLiteral("Значение '9223372036854775808' поля 'BIG' вне допустимого диапазона "
                              "(от -9223372036854775808 до 9223372036854775807)");
        // Neither rounded nor cut to 12: a fraction gets the message about the kind of value, not
        // the one about the range.
        QTest::newRow("fraction in an integer")
            << "PAGES" << "12.5"
            << QStringLiteral("'12.5' не является допустимым значением (целое число) поля 'Количество страниц'");
        QTest::newRow("word in a number")
            << "PRICE" << "дорого" << QStringLiteral("'дорого' не является допустимым значением (число) поля 'PRICE'");
        QTest::newRow("infinity in a number")
            << "PRICE" << "inf" << QStringLiteral("'inf' не является допустимым значением (число) поля 'PRICE'");
        QTest::newRow("no such day")
            << "DAY_" << "31.02.2020" << QStringLiteral("'31.02.2020' не является допустимым значением (дата) поля 'DAY_'");
        QTest::newRow("no such hour")
            << "AT_" << "25:00:00" << QStringLiteral("'25:00:00' не является допустимым значением (время) поля 'AT_'");
        QTest::newRow("six letters in five")
            << "NOTE" << "abcdef" << QStringLiteral("Текст поля 'Примечание' длиннее 5 символов (введено 6)");
        // Twelve UTF-16 units, but the message must say 6: the count shown to the user is in
        // characters as well.
        QTest::newRow("six emoji in five")
            << "NOTE" << emoji(6) << QStringLiteral("Текст поля 'Примечание' длиннее 5 символов (введено 6)");
        QTest::newRow("six Cyrillic letters in five")
            << "NOTE" << "абвгде" << QStringLiteral("Текст поля 'Примечание' длиннее 5 символов (введено 6)");
        // A high surrogate followed by a letter forms no character and has no UTF-8 encoding. The
        // text is only two units long, so the length check alone would let it pass.
        QTest::newRow("lone surrogate")
            << "NOTE" << QString(QChar(0xD83D)) + QStringLiteral("a")
            << QStringLiteral("Текст поля 'Примечание' содержит символ, который нельзя сохранить");
        // The opposite half, a low surrogate with nothing before it to pair with, in a column
        // without a length limit.
        QTest::newRow("lone surrogate in a text blob")
            << "MEMO" << QStringLiteral("a") + QChar(0xDE00)
            << QStringLiteral("Текст поля 'MEMO' содержит символ, который нельзя сохранить");
    }
    void values_are_refused_in_the_librarians_words()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QVERIFY(t->locate(QStringLiteral("ID"), 1));
        // Read from the table and not written out as a constant, so the check does not depend on
        // what earlier rows stored.
        const QVariant before = field(column.toLatin1())->value();
        t->edit();
        try {
            t->field(column)->setValue(typed);
            QFAIL("the value was taken");
        } catch (const Error& e) {
            QCOMPARE(e.message(), message);
        }
        // Posting, not cancelling, is the point: had the refused value stayed in the record, it
        // would be written here and the comparison below would catch it.
        t->post();
        QCOMPARE(stored(column.toLatin1()), before);
    }

    void values_that_fit_are_stored_unchanged_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("greatest integer") << "PAGES" << "2147483647" << QVariant(2147483647);
        // 2147483648 does not fit an int before the minus is applied, hence the LL literal and the
        // cast.
        QTest::newRow("least integer") << "PAGES" << "-2147483648" << QVariant(int(-2147483648LL));
        QTest::newRow("plus sign") << "PAGES" << "+12" << QVariant(12);
        QTest::newRow("greatest bigint") << "BIG" << "9223372036854775807" << QVariant(9223372036854775807LL);
        QTest::newRow("comma decimal") << "PRICE" << "12,5" << QVariant(12.5);
        QTest::newRow("five letters") << "NOTE" << "abcde" << QVariant(QStringLiteral("abcde"));
        QTest::newRow("five Cyrillic letters") << "NOTE" << "абвгд" << QVariant(QStringLiteral("абвгд"));
        QTest::newRow("five emoji, ten UTF-16 units") << "NOTE" << emoji(5) << QVariant(emoji(5));
    }
    void values_that_fit_are_stored_unchanged()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QVERIFY(t->locate(QStringLiteral("ID"), 1));
        t->edit();
        t->field(column)->setValue(typed);
        t->post();
        const QVariant back = stored(column.toLatin1());
        // Compared by the expected type, since the column may come back as another numeric type
        // than the literal. A NULL would convert to 0, which no numeric row expects, so a lost
        // value still fails.
        if (expected.metaType().id() == QMetaType::QString)
            QCOMPARE(back.toString(), expected.toString());
        else if (expected.metaType().id() == QMetaType::Double)
            QCOMPARE(back.toDouble(), expected.toDouble());
        else
            QCOMPARE(back.toLongLong(), expected.toLongLong());
    }

    void lengths_are_counted_as_the_server_counts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("Latin") << QStringLiteral("abc") << 3;
        QTest::newRow("Cyrillic") << QStringLiteral("Книга") << 5;
        QTest::newRow("emoji pair") << emoji(2) << 2;
        QTest::newRow("lone high") << QString(QChar(0xD800)) << -1;
        // Both halves of a pair are present, but in the wrong order they still make no character,
        // so the answer is -1 and not 1 or 2.
        QTest::newRow("low before high") << QString(QChar(0xDC00)) + QChar(0xD800) << -1;
    }
    void lengths_are_counted_as_the_server_counts()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QCOMPARE(int(dbkit::textLength(text)), length);
    }
};

QTEST_GUILESS_MAIN(TestField)
#include "tst_field.moc"
