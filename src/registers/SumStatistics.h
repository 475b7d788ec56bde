#pragma once
// The arithmetic of the summary book's quarterly statistics: which period a
// quarter covers, how its totals records are labelled, and how the state of
// the fund follows from the previous state, the receipts and the
// withdrawals. Nothing here touches a window or the database.

#include <QString>

#include <array>

namespace registers {

// One value per counted column of the summary book (COPIES ... OTHERS).
using SumRow = std::array<int, 34>;

// A row of the quarter table.
struct Quarter {
    QString start;          // "01.04"
    QString end;            // "01.07"; the fourth quarter ends at "31.12"
    QString label;          // " 2 кв. "
    QString previousLabel;  // " 1 кв. "
    int previousYearOffset; // -1 for the first quarter, else 0
};

// Quarter 1 to 4; anything else is a programming error.
Quarter quarter(int number);

// Everything one count of a quarter needs, for a chosen year.
struct QuarterCount {
    // Period texts for SUMMA, "dd.mm.yyyy 00:00". The year keeps all its
    // digits: a two-digit year is read by the server in a sliding century
    // (70 as 2070), so 1970 would count nothing and look like success.
    QString periodStart;
    QString periodEnd;
    QString receiptsLabel;       // "Поступило за 2 кв. 2003"
    QString withdrawalsLabel;    // "Выбыло за 2 кв. 2003"
    QString stateLabel;          // "Состоит на 2 кв. 2003"
    QString previousStateLabel;  // "Состоит на 1 кв. 2003"
};

QuarterCount quarterCount(int quarterNumber, int year);

// The fixed words of the three kinds of computed record.
extern const QString kReceiptsWord;     // "Поступило за"
extern const QString kWithdrawalsWord;  // "Выбыло за"
extern const QString kStateWord;        // "Состоит на"

// Positions in a SumRow of the money columns PRISE_RUB and PRISE_KOP.
inline constexpr int kRoublesIndex = 1;
inline constexpr int kKopecksIndex = 2;

// The amount carried: every 100 kopecks make a rouble, so kopecks stay
// within -99..99 and take the sign of the whole amount (-1 руб. -50 коп.
// for minus one and a half roubles).
void carryKopecks(SumRow& row);

// The state at the end of a quarter: previous + receipts - withdrawals, each
// counted column on its own, the money then carried; any column may go
// negative.
SumRow stateAfter(const SumRow& previous, const SumRow& receipts, const SumRow& withdrawals);

} // namespace registers
