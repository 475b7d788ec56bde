#pragma once
// The fund quarter by quarter, from the summary accounting book's totals
// records: "Состоит на 1 кв. 2026" is the state after the first quarter of
// 2026, "Поступило за …" and "Выбыло за …" its receipts and withdrawals. The
// charts draw these; the parsing is pure.

#include <QList>
#include <QString>

#include <optional>

namespace dbkit {
class Database;
}

namespace provision {

enum class FigureKind { State, Receipts, Withdrawals };

struct QuarterFigures {
    FigureKind kind = FigureKind::State;
    int year = 0;
    int quarter = 0;        // 1 to 4
    qint64 copies = 0;      // COPIES
    qint64 kopecks = 0;     // PRISE_RUB × 100 + PRISE_KOP
    // The composition by kind of document.
    qint64 books = 0, journals = 0, newspapers = 0, normative = 0, theses = 0, other = 0;

    // "1 кв. 2026"
    QString label() const;
    double roubles() const { return double(kopecks) / 100.0; }
    int order() const { return year * 4 + quarter - 1; }
};

struct ParsedLabel {
    FigureKind kind;
    int year;
    int quarter;
};

// "Состоит на 1 кв. 2026" → state, 2026, 1; nothing for any other text.
std::optional<ParsedLabel> parseTotalsLabel(const QString& label);

// Every totals record of the book with a label of that form, ordered by
// quarter; of several records for one label (a quarter counted twice) the
// last written counts. Throws dbkit::Error.
QList<QuarterFigures> readFundFigures(dbkit::Database* database);

// The figures of one kind whose year lies in [fromYear, toYear], in order.
QList<QuarterFigures> figuresOf(const QList<QuarterFigures>& all, FigureKind kind, int fromYear, int toYear);

} // namespace provision
