/*
 * Reads the totals records of T_SUM_BOOK1 and gives them back as figures per quarter.
 * readFundFigures passes each record's label through parseTotalsLabel, skips those that do not
 * parse, and keeps one record per quarter and kind in a map. figuresOf then narrows that list to
 * one kind and a span of years without going back to the database.
 */
#include "provision/FundStates.h"

#include "dbkit/Field.h"
#include "dbkit/Query.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

namespace provision {

QString QuarterFigures::label() const
{
    return QStringLiteral("%1 кв. %2").arg(quarter).arg(year);
}

std::optional<ParsedLabel> parseTotalsLabel(const QString& label)
{
    // Compiled once and shared by later calls. The anchors refuse extra text, and [1-4] refuses a
    // label such as "5 кв.".
    static const QRegularExpression form(
        QStringLiteral("^\\s*(Состоит на|Поступило за|Выбыло за)\\s*([1-4])\\s*кв\\.\\s*(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(label);
    if (!m.hasMatch())
        return std::nullopt;
    const QString word = m.captured(1);
    // The pattern admits just three wordings, so what is neither of the first two is a withdrawal.
    const FigureKind kind = word.startsWith(QStringLiteral("Состоит")) ? FigureKind::State
                            : word.startsWith(QStringLiteral("Поступило")) ? FigureKind::Receipts
                                                                           : FigureKind::Withdrawals;
    // The label has the quarter before the year, the struct the year before the quarter, hence
    // group 3 ahead of group 2.
    return ParsedLabel{kind, m.captured(3).toInt(), m.captured(2).toInt()};
}

QList<QuarterFigures> readFundFigures(dbkit::Database* database)
{
    dbkit::Query q;
    q.setDatabase(database);
    // In the order written, so that a recount's record replaces the first.
    q.setSql(QStringLiteral("SELECT STATISTIKA, COPIES, PRISE_RUB, PRISE_KOP, BOOKS, JOURNALS, NEWSPAPERS,"
                            " NORM_TEXN_DOC, THESISES, OTHER FROM T_SUM_BOOK1 WHERE STATISTIKA IS NOT NULL"
                            " ORDER BY DATA NULLS FIRST"));
    q.open();
    QMap<std::pair<int, int>, QuarterFigures> byLabel;
    auto number = [&q](const char* name) { return q.field(QString::fromLatin1(name))->value().toLongLong(); };
    for (; !q.eof(); q.next()) {
        const std::optional<ParsedLabel> parsed = parseTotalsLabel(q.field(QStringLiteral("STATISTIKA"))->asString());
        if (!parsed)
            continue;
        QuarterFigures f;
        f.kind = parsed->kind;
        f.year = parsed->year;
        f.quarter = parsed->quarter;
        f.copies = number("COPIES");
        // One whole number of kopecks avoids fractions: 12 roubles 50 kopecks become 1250.
        f.kopecks = number("PRISE_RUB") * 100 + number("PRISE_KOP");
        f.books = number("BOOKS");
        f.journals = number("JOURNALS");
        f.newspapers = number("NEWSPAPERS");
        f.normative = number("NORM_TEXN_DOC");
        f.theses = number("THESISES");
        f.other = number("OTHER");
        // insert() replaces an equal key, so the ORDER BY above decides which of two records for
        // one label survives: the one with the later DATA.
        byLabel.insert({f.order(), int(f.kind)}, f);
    }
    q.close();
    QList<QuarterFigures> result = byLabel.values();
    // Being stable, the sort leaves the kinds of one quarter in the map's order: state, receipts,
    // withdrawals.
    std::stable_sort(result.begin(), result.end(),
                     [](const QuarterFigures& a, const QuarterFigures& b) { return a.order() < b.order(); });
    return result;
}

// Both years are included and the order of `all` is kept; fromYear above toYear gives an empty
// list.
QList<QuarterFigures> figuresOf(const QList<QuarterFigures>& all, FigureKind kind, int fromYear, int toYear)
{
    QList<QuarterFigures> result;
    for (const QuarterFigures& f : all)
        if (f.kind == kind && f.year >= fromYear && f.year <= toYear)
            result << f;
    return result;
}

} // namespace provision
