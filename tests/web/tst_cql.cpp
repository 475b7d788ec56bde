// The CQL the SRU server reads, and the query strings of the pages: what is
// taken, in its canonical form, and what is refused, with the diagnostic
// an SRU client is given.

#include "web/Cql.h"
#include "web/Site.h"

#include <QtTest>

using namespace web;

// Runs two parsers over tables of text, without a server or a catalogue. Each data slot fills the
// rows for the test slot of the same name. Accepted CQL is parsed by parseCql and printed back by
// cqlText, so one string comparison checks the whole tree. Refused CQL is compared by diagnostic
// code, and query strings by their decoded pairs.
class CqlTest : public QObject {
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void queryStrings_data();
    void queryStrings();
};

void CqlTest::parses_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("canonical");
    QTest::newRow("bare word") << "tolstoy" << "any = \"tolstoy\"";
    QTest::newRow("quoted phrase") << "\"война и мир\"" << "any = \"война и мир\"";
    QTest::newRow("index and relation") << "dc.title all \"Four psalms\"" << "title all \"Four psalms\"";
    // Index and relation names are matched without regard to case, and dc.creator comes out under
    // the name author.
    QTest::newRow("case of names") << "DC.Creator ANY \"a b\"" << "author any \"a b\"";
    QTest::newRow("isbn or isbn, as our own client asks")
        << "bath.isbn=\"0879832355\" or bath.isbn=\"9780879832353\""
        << "(isbn = \"0879832355\" or isbn = \"9780879832353\")";
    // The booleans have no precedence over one another: each new one takes everything to its left
    // as its left operand, hence three nested pairs.
    QTest::newRow("left to right") << "a and b or c not d"
                                   << "(((any = \"a\" and any = \"b\") or any = \"c\") not any = \"d\")";
    QTest::newRow("parentheses") << "title=x and (author=y or subject=z)"
                                 << "(title = \"x\" and (author = \"y\" or subject = \"z\"))";
    // The query holds a backslash before the inner quote. The parser removes it and the canonical
    // text doesn't put it back, so that text is for comparing, not for parsing again.
    QTest::newRow("escaped quote stays in the term") << "title=\"a\\\"b\"" << "title = \"a\"b\"";
    // Unlike the escaped quote, an escaped asterisk keeps its backslash, so it can still be told
    // from a mask.
    QTest::newRow("masks keep their backslash") << "title=\"a\\*b\"" << "title = \"a\\*b\"";
    QTest::newRow("sql is only text") << "title=\"x' OR '1'='1\"" << "title = \"x' OR '1'='1\"";
    QTest::newRow("exact and adj are phrases") << "title==x or title adj \"y z\""
                                               << "(title = \"x\" or title = \"y z\")";
}

// The error is checked first, because the query may be dereferenced only when there is none. The
// failure message tests the error again before reading it.
void CqlTest::parses()
{
    QFETCH(QString, query);
    QFETCH(QString, canonical);
    const CqlParse p = parseCql(query);
    QVERIFY2(!p.error, qPrintable(p.error ? p.error->message() + QStringLiteral(": ") + p.error->details : QString()));
    QCOMPARE(cqlText(*p.query), canonical);
}

void CqlTest::refuses_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("diagnostic");
    QTest::newRow("empty") << "" << 27;
    QTest::newRow("empty term") << "title=\"\"" << 27;
    // The 1 after the boolean is read as an index name, so it gets the same code as the unknown
    // rec.id.
    QTest::newRow("unknown index") << "title=x or 1=1" << 16;
    QTest::newRow("unknown index name") << "rec.id=5" << 16;
    QTest::newRow("comparison") << "title > x" << 19;
    QTest::newRow("within") << "dc.title within \"1 2\"" << 19;
    QTest::newRow("relation modifier") << "title =/cql.unmasked x" << 20;
    QTest::newRow("boolean modifier") << "a and/rel.algorithm=x b" << 46;
    QTest::newRow("prox") << "a prox b" << 37;
    QTest::newRow("sortBy") << "title=x sortby dc.title" << 80;
    QTest::newRow("open parenthesis") << "(title=x" << 13;
    QTest::newRow("closing parenthesis") << "title=x)" << 13;
    QTest::newRow("unterminated quote") << "title=\"x" << 10;
    QTest::newRow("dangling boolean") << "title=x and" << 10;
    QTest::newRow("boolean as a term") << "title=and" << 10;
    QTest::newRow("no term") << "title=" << 10;
    QTest::newRow("quoted index") << "\"title\"=x" << 10;
    QTest::newRow("prefix map") << "> dc = \"info:srw/cql-context-set/1/dc-v1.1\" dc.title=x" << 10;
    QTest::newRow("term too long") << QStringLiteral("title=\"%1\"").arg(QString(251, u'a')) << 36;
    // Seventeen words joined by sixteen booleans.
    QTest::newRow("too many terms") << QStringList(17, QStringLiteral("x")).join(QStringLiteral(" or ")) << 38;
    // The parentheses balance, so it is their depth of 20 that is refused, under the same code as
    // an unmatched one.
    QTest::newRow("nesting") << QString(20, u'(') + QStringLiteral("x") + QString(20, u')') << 13;
    // Expecting 10 and not the 36 of a long term means the length of the whole query is judged
    // before its terms.
    QTest::newRow("query too long") << QString(kMaxQueryLength + 1, u'x') << 10;
}

// A refusal must leave the query empty as well as set the error, so a caller can't run half of a
// parsed query.
void CqlTest::refuses()
{
    QFETCH(QString, query);
    QFETCH(int, diagnostic);
    const CqlParse p = parseCql(query);
    QVERIFY(!p.query);
    QVERIFY(p.error);
    QCOMPARE(p.error->code, diagnostic);
    QVERIFY(!p.error->message().isEmpty());
}

void CqlTest::queryStrings_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<bool>("valid");
    // A flat list keeps the order of the pairs, and would show a repeated key twice.
    QTest::addColumn<QStringList>("pairs");  // key, value, key, value...
    QTest::newRow("plain") << QByteArray("q=abc&crit=4") << true << QStringList{"q", "abc", "crit", "4"};
    // The string is split before it is decoded: %26 becomes an ampersand inside the value and
    // doesn't start a new pair, while a plus becomes a space.
    QTest::newRow("plus and escapes") << QByteArray("q=%D0%92%D0%BE%D0%B9%D0%BD%D0%B0+%26+%D0%BC%D0%B8%D1%80")
                                      << true << QStringList{"q", "Война & мир"};
    // Empty parts between ampersands are dropped, but a key without a value is kept with an empty
    // one.
    QTest::newRow("empty parts and a bare key") << QByteArray("&&q&x=") << true << QStringList{"q", "", "x", ""};
    QTest::newRow("escaped percent") << QByteArray("q=100%25") << true << QStringList{"q", "100%"};
    QTest::newRow("bad hex") << QByteArray("q=%zz") << false << QStringList{};
    QTest::newRow("cut escape") << QByteArray("q=ab%4") << false << QStringList{};
    QTest::newRow("lone percent") << QByteArray("q=%") << false << QStringList{};
    // C3 opens a two-byte character and 28 can't continue it.
    QTest::newRow("not utf-8") << QByteArray("q=%C3%28") << false << QStringList{};
    // C0 AF is a two-byte spelling of the slash, which UTF-8 allows only as one byte.
    QTest::newRow("overlong utf-8") << QByteArray("q=%C0%AF") << false << QStringList{};
    QTest::newRow("nul") << QByteArray("q=a%00b") << false << QStringList{};
    QTest::newRow("line break") << QByteArray("q=a%0D%0Ab") << false << QStringList{};
}

void CqlTest::queryStrings()
{
    QFETCH(QByteArray, query);
    QFETCH(bool, valid);
    QFETCH(QStringList, pairs);
    // A refused string gives no pairs at all, so the test stops before dereferencing the result.
    const auto parsed = parseQuery(query);
    QCOMPARE(bool(parsed), valid);
    if (!parsed)
        return;
    QStringList flat;
    for (const auto& [k, v] : *parsed)
        flat << k << v;
    QCOMPARE(flat, pairs);
}

QTEST_GUILESS_MAIN(CqlTest)
#include "tst_cql.moc"
