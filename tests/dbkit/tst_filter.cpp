// The record filter language on its own, over two fixed rows.
#include "dbkit/Error.h"
#include "dbkit/FilterExpression.h"

#include <QDateTime>
#include <QHash>
#include <QTest>

using dbkit::FilterExpression;

namespace {

// The keys are upper case while most filters below write names in lower case; since QHash compares
// exactly, the rows match only if the expression asks for names in upper case. SOURCE is NULL
// here, and NUMBER_DOKUMENT and PRICE are NULL in rowB(), so null handling shows up as a
// difference between the rows.
QHash<QString, QVariant> rowA()
{
    return {{QStringLiteral("SOURCE"), QVariant()},
            {QStringLiteral("NUMBER_DOKUMENT"), QStringLiteral("12-A")},
            {QStringLiteral("NAME"), QStringLiteral("Физика")},
            {QStringLiteral("PAGES"), 120},
            {QStringLiteral("PRICE"), 10.5},
            {QStringLiteral("DATA"), QDateTime(QDate(2024, 3, 1), QTime(0, 0))}};
}

QHash<QString, QVariant> rowB()
{
    return {{QStringLiteral("SOURCE"), QStringLiteral("дар")},
            {QStringLiteral("NUMBER_DOKUMENT"), QVariant()},
            {QStringLiteral("NAME"), QStringLiteral("Химия")},
            {QStringLiteral("PAGES"), 80},
            {QStringLiteral("PRICE"), QVariant()},
            {QStringLiteral("DATA"), QDateTime(QDate(2023, 12, 31), QTime(10, 0))}};
}

bool eval(const FilterExpression& e, const QHash<QString, QVariant>& row)
{
    return e.evaluate([&](const QString& name) {
        // QHash::value() returns an invalid QVariant for a missing key, which would look just like
        // NULL. The throw keeps an unknown field apart from an empty one.
        if (!row.contains(name))
            throw dbkit::Error(QStringLiteral("no field ") + name);
        return row.value(name);
    });
}

} // namespace

// Parses filter texts and evaluates them without a dataset: the constructor takes the text and
// throws on bad syntax, then evaluate() asks a callback for each field value it needs. Here eval()
// supplies that callback from a fixed row, so syntax errors and unknown fields surface at
// different moments and are tested apart.
class TestFilter : public QObject {
    Q_OBJECT
private slots:
    void evaluates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("a");
        QTest::addColumn<bool>("b");
        QTest::newRow("empty accepts all") << "" << true << true;
        QTest::newRow("is null") << "SOURCE is NULL" << true << false;
        QTest::newRow("is not null, odd spacing and case") << "  source   IS  not   null " << false << true;
        QTest::newRow("the designed or-filter")
            << "(source is  not NULL) or (number_dokument is  not NULL )" << true << true;
        QTest::newRow("and") << "(source is not NULL) and (number_dokument is not NULL)" << false << false;
        QTest::newRow("not") << "not (source is null)" << false << true;
        // Row B decides it: (not source is null) is true and 80 > 100 false, giving false. Were
        // the not applied to the whole condition, B would give true.
        QTest::newRow("not binds tighter than and") << "not source is null and pages > 100" << false << false;
        QTest::newRow("and binds tighter than or") << "pages = 80 or pages > 100 and price is null" << false << true;
        QTest::newRow("parentheses override") << "(pages = 80 or pages > 100) and price is null" << false << true;
        QTest::newRow("integer equal") << "PAGES = 120" << true << false;
        QTest::newRow("integer less") << "pages<100" << false << true;
        QTest::newRow("greater or equal") << "pages >= 80" << true << true;
        QTest::newRow("less or equal") << "pages <= 80" << false << true;
        QTest::newRow("not equal") << "pages <> 120" << false << true;
        QTest::newRow("float literal") << "price > 10.25" << true << false;
        // For B the price is NULL, so both <> and = are false and so is their or; a plain "not
        // equal" on the values would have made it true.
        QTest::newRow("null compares false both ways") << "price <> 1 or price = 1" << true << false;
        QTest::newRow("text equal, Cyrillic") << "name = 'Физика'" << true << false;
        QTest::newRow("text is case-sensitive") << "name = 'физика'" << false << false;
        // Ф comes just before Х, so 'Физика' is less. 'Химия' begins with Х and is longer, so it
        // is greater than the single letter.
        QTest::newRow("text order") << "name < 'Х'" << true << false;
        QTest::newRow("quote inside literal") << "name <> 'O''Neil'" << true << true;
        // The quoted text must be compared as a date: row B, 31 December 2023 at 10:00, comes
        // before it. As plain text a year-first value would sort after '01.01.2024' and B would
        // pass.
        QTest::newRow("date literal") << "data >= '01.01.2024'" << true << false;
        QTest::newRow("bracketed name") << "[NUMBER_DOKUMENT] = '12-A'" << true << false;
        QTest::newRow("field against field") << "pages > price" << true << false;
        // Nesting is limited, as the 1000-deep cases in rejects_data() show; this depth must stay
        // within the limit.
        QTest::newRow("150 parentheses deep")
            << QString(150, QLatin1Char('(')) + "pages = 120" + QString(150, QLatin1Char(')')) << true << false;
        QTest::newRow("150 nots") << QStringLiteral("not ").repeated(150) + "pages = 120" << true << false;
    }
    void evaluates()
    {
        QFETCH(QString, text);
        QFETCH(bool, a);
        QFETCH(bool, b);
        // Parsed once and evaluated for both rows, so nothing from row A may linger in the
        // expression.
        const FilterExpression e(text);
        QCOMPARE(eval(e, rowA()), a);
        QCOMPARE(eval(e, rowB()), b);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("unclosed parenthesis") << "(source is null";
        QTest::newRow("missing null") << "source is not";
        QTest::newRow("dangling and") << "source is null and";
        QTest::newRow("unclosed string") << "name = 'abc";
        QTest::newRow("no operator") << "pages 5";
        QTest::newRow("stray symbol") << "pages = 5 #";
        // "is null" takes a field on its left, not a literal.
        QTest::newRow("literal is null") << "'a' is null";
        QTest::newRow("trailing text") << "pages = 5 6";
        // Found by the fuzzer: these overflowed the stack.
        QTest::newRow("1000 parentheses deep") << QString(1000, QLatin1Char('('));
        // Well formed apart from its depth, so only a limit can refuse it.
        QTest::newRow("1000 nots") << QStringLiteral("not ").repeated(1000) + "pages = 1";
        // Not nested at all in the text: a long flat chain has to be limited too.
        QTest::newRow("1000 ors in a row") << QStringLiteral("pages = 1 or ").repeated(1000) + "pages = 1";
    }
    void rejects()
    {
        QFETCH(QString, text);
        // The braces matter: FilterExpression(text) as a statement would declare a variable named
        // text instead of parsing the string.
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, FilterExpression{text});
    }

    void reports_the_fields_it_uses()
    {
        const FilterExpression e(QStringLiteral("(source is not null) or Pages > 5 or pages < 2"));
        // Names come back in upper case, in order of first use and without repeats: Pages and
        // pages give one PAGES.
        QCOMPARE(e.fieldNames(), (QStringList{QStringLiteral("SOURCE"), QStringLiteral("PAGES")}));
    }

    void unknown_field_fails_at_evaluation()
    {
        // The parser has no list of fields to check against, so construction succeeds and the
        // error comes from the callback in eval().
        const FilterExpression e(QStringLiteral("missing is null"));
        QVERIFY_THROWS_EXCEPTION(dbkit::Error, eval(e, rowA()));
    }
};

QTEST_APPLESS_MAIN(TestFilter)
#include "tst_filter.moc"
