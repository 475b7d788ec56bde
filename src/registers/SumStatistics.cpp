/*
 * Turns a quarter and a year into period texts and record labels, and works out the fund's next
 * state. quarterCount fills its texts from the table in quarter, while stateAfter adds up the
 * columns and leaves the money to carryKopecks. The functions keep no state between calls.
 */
#include "registers/SumStatistics.h"

#include <stdexcept>

namespace registers {

const QString kReceiptsWord = QStringLiteral("Поступило за");
const QString kWithdrawalsWord = QStringLiteral("Выбыло за");
const QString kStateWord = QStringLiteral("Состоит на");

Quarter quarter(int number)
{
    switch (number) {
    case 1: return {QStringLiteral("01.01"), QStringLiteral("01.04"), QStringLiteral(" 1 кв. "), QStringLiteral(" 4 кв. "), -1};
    case 2: return {QStringLiteral("01.04"), QStringLiteral("01.07"), QStringLiteral(" 2 кв. "), QStringLiteral(" 1 кв. "), 0};
    case 3: return {QStringLiteral("01.07"), QStringLiteral("01.10"), QStringLiteral(" 3 кв. "), QStringLiteral(" 2 кв. "), 0};
    case 4: return {QStringLiteral("01.10"), QStringLiteral("31.12"), QStringLiteral(" 4 кв. "), QStringLiteral(" 3 кв. "), 0};
    }
    throw std::invalid_argument("quarter out of range");
}

QuarterCount quarterCount(int quarterNumber, int year)
{
    const Quarter q = quarter(quarterNumber);
    // Labels take the year unpadded: year 70 gives "70" here but "0070" in the period.
    const QString yearText = QString::number(year);
    // The period always spells four digits, so the server never guesses the
    // century.
    const QString periodYear = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    // For quarter 1 of 2003 the offset of -1 gives 2002, matching the label " 4 кв. ".
    const QString previousYear = QString::number(year + q.previousYearOffset);
    const auto period = [&](const QString& dayMonth) {
        return dayMonth + QLatin1Char('.') + periodYear + QStringLiteral(" 00:00");
    };
    return {
        period(q.start),
        period(q.end),
        kReceiptsWord + q.label + yearText,
        kWithdrawalsWord + q.label + yearText,
        kStateWord + q.label + yearText,
        kStateWord + q.previousLabel + previousYear,
    };
}

void carryKopecks(SumRow& row)
{
    // The 64-bit total keeps the multiplication by 100 from overflowing an int. Division truncates
    // toward zero, so -150 kopecks split into -1 and -50.
    const qint64 total = qint64(row[kRoublesIndex]) * 100 + row[kKopecksIndex];
    row[kRoublesIndex] = int(total / 100);
    row[kKopecksIndex] = int(total % 100);
}

SumRow stateAfter(const SumRow& previous, const SumRow& receipts, const SumRow& withdrawals)
{
    SumRow state{};
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] = previous[i] + receipts[i] - withdrawals[i];
    // Columns are subtracted separately, so 12 roubles and -20 kopecks can arise here; carrying
    // makes them 11 and 80.
    carryKopecks(state);
    return state;
}

} // namespace registers
