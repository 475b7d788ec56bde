/*
 * Checks the arithmetic behind a quarter's totals, with tables of rows instead of a database or a
 * window. One pair of functions covers quarterCount, which turns a quarter and a year into period
 * bounds and record labels; the other covers stateAfter, which adds receipts to the previous state
 * and takes withdrawals off. Each test runs once per row of the _data function that bears its
 * name.
 */
#include "registers/SumStatistics.h"

#include <QTest>

using registers::SumRow;

// Qt Test keeps column values in QVariant, so the type is registered here, at global scope, ahead
// of the addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(SumRow)

class TstSumStatistics : public QObject {
    Q_OBJECT
private slots:
    void quarterCount_data();
    void quarterCount();
    void stateAfter_data();
    void stateAfter();
};

void TstSumStatistics::quarterCount_data()
{
    QTest::addColumn<int>("quarter");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("receipts");
    QTest::addColumn<QString>("withdrawals");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("previous");
    // Quarter 1 has no earlier quarter in its own year, so its previous state is quarter 4 of the
    // year before: 1 and 2003 look back to 4 and 2002.
    QTest::newRow("first quarter looks back a year")
        << 1 << 2003 << "01.01.2003 00:00" << "01.04.2003 00:00" << "Поступило за 1 кв. 2003"
        << "Выбыло за 1 кв. 2003" << "Состоит на 1 кв. 2003" << "Состоит на 4 кв. 2002";
    QTest::newRow("second") << 2 << 2003 << "01.04.2003 00:00" << "01.07.2003 00:00"
                            << "Поступило за 2 кв. 2003" << "Выбыло за 2 кв. 2003"
                            << "Состоит на 2 кв. 2003" << "Состоит на 1 кв. 2003";
    QTest::newRow("third") << 3 << 2003 << "01.07.2003 00:00" << "01.10.2003 00:00"
                           << "Поступило за 3 кв. 2003" << "Выбыло за 3 кв. 2003"
                           << "Состоит на 3 кв. 2003" << "Состоит на 2 кв. 2003";
    QTest::newRow("fourth ends on 31.12") << 4 << 2003 << "01.10.2003 00:00" << "31.12.2003 00:00"
                                          << "Поступило за 4 кв. 2003" << "Выбыло за 4 кв. 2003"
                                          << "Состоит на 4 кв. 2003" << "Состоит на 3 кв. 2003";
    // Two-digit years were read in a sliding century: 70 as 2070, 49 as 2049.
    QTest::newRow("before 1950") << 1 << 1940 << "01.01.1940 00:00" << "01.04.1940 00:00"
                                 << "Поступило за 1 кв. 1940" << "Выбыло за 1 кв. 1940"
                                 << "Состоит на 1 кв. 1940" << "Состоит на 4 кв. 1939";
    QTest::newRow("1970") << 3 << 1970 << "01.07.1970 00:00" << "01.10.1970 00:00"
                          << "Поступило за 3 кв. 1970" << "Выбыло за 3 кв. 1970"
                          << "Состоит на 3 кв. 1970" << "Состоит на 2 кв. 1970";
    QTest::newRow("after 2049") << 4 << 2061 << "01.10.2061 00:00" << "31.12.2061 00:00"
                                << "Поступило за 4 кв. 2061" << "Выбыло за 4 кв. 2061"
                                << "Состоит на 4 кв. 2061" << "Состоит на 3 кв. 2061";
    QTest::newRow("turn of the century") << 1 << 2000 << "01.01.2000 00:00" << "01.04.2000 00:00"
                                         << "Поступило за 1 кв. 2000" << "Выбыло за 1 кв. 2000"
                                         << "Состоит на 1 кв. 2000" << "Состоит на 4 кв. 1999";
}

void TstSumStatistics::quarterCount()
{
    QFETCH(int, quarter);
    QFETCH(int, year);
    const registers::QuarterCount c = registers::quarterCount(quarter, year);
    // QTEST fetches the named column of the current row and compares it with the value, so each
    // name here must match an addColumn above.
    QTEST(c.periodStart, "start");
    QTEST(c.periodEnd, "end");
    QTEST(c.receiptsLabel, "receipts");
    QTEST(c.withdrawalsLabel, "withdrawals");
    QTEST(c.stateLabel, "state");
    QTEST(c.previousStateLabel, "previous");
}

namespace {

// Builds a row from pairs of index and value; cells left out stay 0, because r{} zeroes the row
// first.
SumRow row(std::initializer_list<std::pair<int, int>> cells)
{
    SumRow r{};
    for (const auto& [i, v] : cells)
        r[i] = v;
    return r;
}

} // namespace

void TstSumStatistics::stateAfter_data()
{
    QTest::addColumn<SumRow>("previous");
    QTest::addColumn<SumRow>("receipts");
    QTest::addColumn<SumRow>("withdrawals");
    QTest::addColumn<SumRow>("state");
    // Index 1 is roubles, 2 kopecks, 29..33 the withdrawal reasons.
    QTest::newRow("every 100 kopecks make a rouble")
        << row({{0, 100}, {1, 2500}, {2, 80}}) << row({{0, 10}, {1, 300}, {2, 275}}) << row({})
        << row({{0, 110}, {1, 2803}, {2, 55}});
    // 10 - 12 gives -2 roubles and 20 - 70 gives -50 kopecks. Both parts keep the minus sign; the
    // result is not -3 roubles and 50 kopecks.
    QTest::newRow("a negative amount carries likewise")
        << row({{1, 10}, {2, 20}}) << row({}) << row({{1, 12}, {2, 70}}) << row({{1, -2}, {2, -50}});
    // 10 roubles 20 kopecks less 70 kopecks is 1020 - 70 = 950, hence 9 and 50 and not 10 and -50.
    QTest::newRow("kopecks borrow from the roubles")
        << row({{1, 10}, {2, 20}}) << row({}) << row({{2, 70}}) << row({{1, 9}, {2, 50}});
    // With no roubles to borrow from, 10 - 40 stays at -30 kopecks.
    QTest::newRow("columns may go negative")
        << row({{0, 3}, {2, 10}}) << row({}) << row({{0, 5}, {2, 40}, {29, 2}})
        << row({{0, -2}, {2, -30}, {29, -2}});
    QTest::newRow("a quarter without entries keeps the state")
        << row({{0, 7}, {10, 4}, {33, 1}}) << row({}) << row({}) << row({{0, 7}, {10, 4}, {33, 1}});
    // Different figures in each column make a swapped or skipped index show: column 33 expects 330
    // + 33 - 1 = 362. Column 2 comes to 21, below 100, so no carry disturbs column 1.
    SumRow all{};
    SumRow ones{};
    SumRow expected{};
    for (int i = 0; i < 34; ++i) {
        all[i] = 10 * i;
        ones[i] = i;
        expected[i] = 10 * i + i - 1;
    }
    // Holds plus ones; stateAfter subtracts them, which is the - 1 in expected.
    SumRow minusOne;
    minusOne.fill(1);
    QTest::newRow("every column on its own") << all << ones << minusOne << expected;
}

void TstSumStatistics::stateAfter()
{
    QFETCH(SumRow, previous);
    QFETCH(SumRow, receipts);
    QFETCH(SumRow, withdrawals);
    QFETCH(SumRow, state);
    QCOMPARE(registers::stateAfter(previous, receipts, withdrawals), state);
}

QTEST_APPLESS_MAIN(TstSumStatistics)
#include "tst_sumstatistics.moc"
