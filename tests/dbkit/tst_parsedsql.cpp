// Named parameters turned into '?' marks, on statement texts alone.
#include "dbkit/ParsedSql.h"

#include <QTest>

using dbkit::ParsedSql;

// Checks how a statement with named parameters becomes one with '?' marks, and in which order the
// names are to be bound. The rows pair a text with its expected rewriting and name list, and the
// test method parses each row and compares both. A last test covers the list of distinct names,
// which unlike the bind order leaves out repeats.
class TestParsedSql : public QObject {
    Q_OBJECT
private slots:
    void marks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("order");

        QTest::newRow("plain") << "SELECT * FROM T WHERE A = :a AND B = :B_1"
                               << "SELECT * FROM T WHERE A = ? AND B = ?" << QStringList{"a", "B_1"};
        // A '?' carries no name, so :x is listed twice, once for each mark to be filled.
        QTest::newRow("repeated") << "UPDATE T SET A = :x WHERE B = :x" << "UPDATE T SET A = ? WHERE B = ?"
                                  << QStringList{"x", "x"};
        // Quoted text and comments are copied as they stand. The line comment ends at the newline,
        // and :yes after the block comment is a parameter again.
        QTest::newRow("literal, quoted name, comments")
            << "SELECT ':no', \"A:no\" FROM T -- :no\n/* :no */ WHERE C = :yes"
            << "SELECT ':no', \"A:no\" FROM T -- :no\n/* :no */ WHERE C = ?" << QStringList{"yes"};
        QTest::newRow("doubled quote") << "SELECT 'it''s :no' FROM T WHERE A = :a"
                                       << "SELECT 'it''s :no' FROM T WHERE A = ?" << QStringList{"a"};
        QTest::newRow("procedure") << "EXECUTE PROCEDURE P(:a, :b)" << "EXECUTE PROCEDURE P(?, ?)"
                                   << QStringList{"a", "b"};
        // Only the input list holds parameters; in the body :X and :Y are the block's own
        // variables and must stay. The parenthesis closing VARCHAR(10) does not end the list, or
        // :y would be missed.
        QTest::newRow("block: input list only")
            << "EXECUTE BLOCK (X INTEGER = :x, Y VARCHAR(10) CHARACTER SET UTF8 = :y) RETURNS (N INTEGER) AS\n"
               "DECLARE I INTEGER;\nBEGIN\n  I = :X + 1;\n  SELECT COUNT(*) FROM T WHERE A = :Y INTO :N;\n"
               "  SUSPEND;\nEND"
            << "EXECUTE BLOCK (X INTEGER = ?, Y VARCHAR(10) CHARACTER SET UTF8 = ?) RETURNS (N INTEGER) AS\n"
               "DECLARE I INTEGER;\nBEGIN\n  I = :X + 1;\n  SELECT COUNT(*) FROM T WHERE A = :Y INTO :N;\n"
               "  SUSPEND;\nEND"
            << QStringList{"x", "y"};
        // Marks already present stay and add no name, so the order is empty.
        QTest::newRow("block: '?' marks, lower case, comment before")
            << "/* load */ execute  block (A INTEGER = ?) as begin insert into T values (:A); end"
            << "/* load */ execute  block (A INTEGER = ?) as begin insert into T values (:A); end" << QStringList{};
        QTest::newRow("block without inputs")
            << "EXECUTE BLOCK AS DECLARE C INTEGER; BEGIN FOR SELECT A FROM T INTO :C DO BEGIN END END"
            << "EXECUTE BLOCK AS DECLARE C INTEGER; BEGIN FOR SELECT A FROM T INTO :C DO BEGIN END END"
            << QStringList{};
        // The quoted "AS" is a name, not the keyword before the body, so :as_ after it is still
        // turned into a mark.
        QTest::newRow("block: AS in a quoted name of the list")
            << "EXECUTE BLOCK (\"AS\" INTEGER = :as_) AS BEGIN INSERT INTO T VALUES (:\"AS\"); END"
            << "EXECUTE BLOCK (\"AS\" INTEGER = ?) AS BEGIN INSERT INTO T VALUES (:\"AS\"); END"
            << QStringList{"as_"};
        // Were this taken for a block, :a would be left as it is.
        QTest::newRow("a column named BLOCK is no block")
            << "SELECT EXECUTE_AS, BLOCK AS B FROM T WHERE A = :a"
            << "SELECT EXECUTE_AS, BLOCK AS B FROM T WHERE A = ?" << QStringList{"a"};
        QTest::newRow("alias AS after a parenthesis")
            << "SELECT (A) AS X FROM T WHERE B = :b" << "SELECT (A) AS X FROM T WHERE B = ?" << QStringList{"b"};
    }
    void marks()
    {
        QFETCH(QString, text);
        QFETCH(QString, positional);
        QFETCH(QStringList, order);
        const ParsedSql parsed(text);
        QCOMPARE(parsed.positional(), positional);
        QCOMPARE(parsed.bindOrder(), order);
    }

    void namesOnceInOrder()
    {
        // Names match whatever their case, and the first spelling is kept: :B repeats :b and adds
        // nothing.
        QCOMPARE(ParsedSql("SELECT :b, :a, :B, :c FROM T").names(), (QStringList{"b", "a", "c"}));
    }
};

QTEST_APPLESS_MAIN(TestParsedSql)
#include "tst_parsedsql.moc"
