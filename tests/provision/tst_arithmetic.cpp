// The arithmetic of книгообеспеченность, the CSV rows and the summary
// book's labels, by tables of cases.

#include "provision/ContingentCsv.h"
#include "provision/FundStates.h"
#include "provision/Provision.h"

#include <QtTest>

// Checks the pure functions of provision against figures worked out by hand, with no database and
// no window. Qt Test calls a slot ending in _data first, then runs the slot of the same name once
// for each row it added, and QFETCH copies that row's values into locals. The CSV and academic
// year tests have no table and state their cases inline. No state is shared between the tests, so
// a case can be added or dropped without touching the others.
class ArithmeticTest : public QObject {
    Q_OBJECT

private slots:
    void missingCopies_data();
    void missingCopies();
    void coefficientText_data();
    void coefficientText();
    void csvRows();
    void totalsLabels_data();
    void totalsLabels();
    void academicYear();
};

void ArithmeticTest::missingCopies_data()
{
    // The type of a column, of the value streamed into it and of its QFETCH must be the same,
    // since Qt Test does not convert between them. That is why plain integers are wrapped in
    // qint64 below.
    QTest::addColumn<double>("norm");
    QTest::addColumn<qint64>("students");
    QTest::addColumn<qint64>("copies");
    QTest::addColumn<qint64>("missing");
    // 0.5 * 40 = 20 copies needed and 20 held: meeting the norm exactly is enough.
    QTest::newRow("exactly at the norm") << 0.5 << qint64(40) << qint64(20) << qint64(0);
    // 0.5 * 41 = 20.5, which rounds up to 21 needed; less the 20 held, one is missing.
    QTest::newRow("half a copy rounds up") << 0.5 << qint64(41) << qint64(20) << qint64(1);
    // 0.25 * 8 is exactly 2, so rounding up must not add a copy to a product that is already
    // whole.
    QTest::newRow("a quarter of eight is two, not three") << 0.25 << qint64(8) << qint64(0) << qint64(2);
    // 5 are needed and 99 held; the surplus gives 0, not -94.
    QTest::newRow("more copies than needed") << 0.5 << qint64(10) << qint64(99) << qint64(0);
    QTest::newRow("nobody studies it") << 0.5 << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("norm of one per student") << 1.0 << qint64(7) << qint64(3) << qint64(4);
}

void ArithmeticTest::missingCopies()
{
    QFETCH(double, norm);
    QFETCH(qint64, students);
    QFETCH(qint64, copies);
    QFETCH(qint64, missing);
    QCOMPARE(provision::missingCopies(norm, students, copies), missing);
    // Ties the two functions together on the same rows: a subject is below the norm exactly when
    // at least one copy is missing.
    QCOMPARE(provision::belowNorm(norm, students, copies), missing > 0);
}

void ArithmeticTest::coefficientText_data()
{
    QTest::addColumn<qint64>("copies");
    QTest::addColumn<qint64>("students");
    QTest::addColumn<QString>("text");
    // 15 / 60, written with a decimal comma and two decimals.
    QTest::newRow("quarter") << qint64(15) << qint64(60) << QStringLiteral("0,25");
    QTest::newRow("over one") << qint64(9) << qint64(4) << QStringLiteral("2,25");
    // With zero students there is nothing to divide by, so words take the place of a number.
    QTest::newRow("no students") << qint64(5) << qint64(0) << QStringLiteral("нет студентов");
    // No copies for real students is still a number, which keeps it apart from the case above.
    QTest::newRow("no copies") << qint64(0) << qint64(3) << QStringLiteral("0,00");
}

void ArithmeticTest::coefficientText()
{
    QFETCH(qint64, copies);
    QFETCH(qint64, students);
    QFETCH(QString, text);
    QCOMPARE(provision::coefficientText(copies, students), text);
}

void ArithmeticTest::csvRows()
{
    const provision::ParsedContingent p = provision::parseContingentCsv(QString(QChar(0xFEFF)) + QStringLiteral(
        "Специальность;Курс;Форма;Студентов\r\n"
        "Математика;1;Очная;30\r\n"
        "\r\n"
        "\"Физика; прикладная\";2;заочная;12\r\n"
        "Математика;7;очная;5\r\n"
        "Математика;1;очная;много\r\n"
        "Математика;1;очная\r\n"
        ";1;очная;3\r\n"));
    QCOMPARE(p.lines.size(), 2);
    QCOMPARE(p.lines[0].speciality, QStringLiteral("Математика"));
    // The file says "Очная"; the form comes out in lower case.
    QCOMPARE(p.lines[0].form, QStringLiteral("очная"));
    QCOMPARE(p.lines[0].line, 2);
    // The semicolon inside the quotes belongs to the name, and the quotes themselves are dropped.
    QCOMPARE(p.lines[1].speciality, QStringLiteral("Физика; прикладная"));
    QCOMPARE(p.lines[1].students, 12);
    QCOMPARE(p.errors.size(), 4);
    QVERIFY(p.errors[0].startsWith(QStringLiteral("Строка 5: курс")));
    QVERIFY(p.errors[1].startsWith(QStringLiteral("Строка 6: число студентов")));
    QVERIFY(p.errors[2].startsWith(QStringLiteral("Строка 7: нужно четыре поля")));
    QVERIFY(p.errors[3].startsWith(QStringLiteral("Строка 8: не указана специальность")));
    // A comma-separated file without captions: the first row is data.
    const provision::ParsedContingent c = provision::parseContingentCsv(QStringLiteral("101,3,очная,25\n"));
    // Here the separator has to be recognised as a comma, and the row must not be taken for
    // captions and lost.
    QCOMPARE(c.lines.size(), 1);
    QCOMPARE(c.lines[0].course, 3);
}

void ArithmeticTest::totalsLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("kind");  // -1: not a totals label
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("quarter");
    QTest::newRow("state") << QStringLiteral("Состоит на 1 кв. 2003") << int(provision::FigureKind::State) << 2003 << 1;
    QTest::newRow("receipts") << QStringLiteral("Поступило за 4 кв. 2026") << int(provision::FigureKind::Receipts) << 2026 << 4;
    QTest::newRow("withdrawals") << QStringLiteral("Выбыло за 2 кв. 2027") << int(provision::FigureKind::Withdrawals) << 2027 << 2;
    QTest::newRow("opening balance typed with extra blanks") << QStringLiteral("Состоит на  3 кв.  2020 ")
                                                             << int(provision::FigureKind::State) << 2020 << 3;
    // The wording fits but there is no fifth quarter, so nothing is parsed. The two zeros are
    // fillers that are not compared.
    QTest::newRow("fifth quarter") << QStringLiteral("Состоит на 5 кв. 2020") << -1 << 0 << 0;
    QTest::newRow("other text") << QStringLiteral("Итого") << -1 << 0 << 0;
}

void ArithmeticTest::totalsLabels()
{
    QFETCH(QString, label);
    QFETCH(int, kind);
    QFETCH(int, year);
    QFETCH(int, quarter);
    const auto parsed = provision::parseTotalsLabel(label);
    // Works because the real kinds convert to zero or more, leaving -1 free to mean that no value
    // is expected.
    QCOMPARE(parsed.has_value(), kind >= 0);
    if (parsed) {
        QCOMPARE(int(parsed->kind), kind);
        QCOMPARE(parsed->year, year);
        QCOMPARE(parsed->quarter, quarter);
    }
}

void ArithmeticTest::academicYear()
{
    // January belongs to the year that began the autumn before, while September already opens the
    // next one.
    QCOMPARE(provision::academicYearOf(2027, 1), QStringLiteral("2026/2027"));
    QCOMPARE(provision::academicYearOf(2027, 9), QStringLiteral("2027/2028"));
}

QTEST_APPLESS_MAIN(ArithmeticTest)
#include "tst_arithmetic.moc"
