// Composing the search window's filter statement. Only the fixed fragments
// below and parameter names reach the text; values travel bound.

#include "data/SearchFilter.h"
#include "data/DM.h"

#include <algorithm>

namespace data {

// Turns a reference field's mode into the values to look up; an empty list means the field does
// not restrict the search. Only kModeNone tests the pattern for emptiness. With selected {A, B}
// and list entry C, kModeAllButActive gives {A, B, C}.
QStringList referenceValues(int mode, const QStringList& selected, const QString& pattern,
                            const QString& listEntry)
{
    switch (mode) {
    case kModeNone:
        return pattern.isEmpty() ? QStringList() : QStringList{pattern};
    case kModeActive:
    case kModeAllButList:
        return {pattern};
    case kModeSelected:
        return selected;
    case kModeList:
        return {listEntry};
    case kModeAllButActive:
        return selected + QStringList{listEntry};
    case kModeAllButSelected:
        return {pattern, listEntry};
    default:
        return {};
    }
}

// The values are alternatives: a book matching one of them is enough. Without values the term
// keeps its default kind, which is expected to add nothing to the statement.
SearchTerm SearchTerm::found(int criterion, const QStringList& values)
{
    SearchTerm t;
    if (values.isEmpty())
        return t;
    t.m_kind = Kind::Found;
    t.m_criterion = criterion;
    t.m_values = values;
    return t;
}

SearchTerm SearchTerm::contains(BookColumn column, const QString& x)
{
    SearchTerm t;
    if (x.isEmpty())
        return t;
    t.m_kind = Kind::Contains;
    // The criterion field carries the column number here; add() casts it back to BookColumn.
    t.m_criterion = int(column);
    t.m_values = {x};
    return t;
}

SearchTerm SearchTerm::codeContains(const QString& x)
{
    SearchTerm t;
    if (x.isEmpty())
        return t;
    t.m_kind = Kind::CodeContains;
    t.m_values = {x};
    return t;
}

SearchTerm SearchTerm::yearContains(const QString& s)
{
    SearchTerm t;
    if (s.isEmpty())
        return t;
    t.m_kind = Kind::YearContains;
    t.m_values = {s};
    return t;
}

// Unlike the other factories this one has no empty case: a null year still makes a term, and SQL
// equality with NULL matches no row.
SearchTerm SearchTerm::yearEquals(const QVariant& year)
{
    SearchTerm t;
    t.m_kind = Kind::YearEquals;
    t.m_year = year;
    return t;
}

SearchTerm SearchTerm::yearRange(const QString& a, YearOperator p, YearConnective c, YearOperator q,
                                 const QString& b)
{
    SearchTerm t;
    if (a.isEmpty() && b.isEmpty())
        return t;
    t.m_kind = Kind::YearRange;
    // Both bounds are kept even if one is empty, because position ties them to their operators:
    // index 0 to p, index 1 to q.
    t.m_values = {a, b};
    t.m_left = p;
    t.m_connective = c;
    t.m_right = q;
    return t;
}

namespace {

// Accepts decimal int values with surrounding spaces, so " 1990 " gives 1990; "19a", an empty
// string and a number beyond the int range give nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Returns the first bound that does not parse, exactly as typed. An empty bound passes, since it
// stands for an open side of the range.
std::optional<QString> SearchTerm::notANumber() const
{
    if (m_kind != Kind::YearRange)
        return std::nullopt;
    for (const QString& v : m_values)
        if (!v.isEmpty() && !wholeNumber(v))
            return v;
    return std::nullopt;
}

// Gathers the joins, the where-terms and the values of one statement.
class SearchStatementBuilder {
public:
    // `drive`: the joined form reads its books through FIND_FILTER, the
    // rarest single-pattern term bringing them, and checks every term on
    // each book.
    SearchStatementBuilder(FoundForm form, bool drive) : m_form(form), m_drive(form == FoundForm::Joined && drive) {}

    // Runs for every statement, so m_where holds at least one term and the WHERE in finish() is
    // never empty.
    void title(const QString& title)
    {
        m_where << QStringLiteral("UPPER(B.NAME_BOOK) LIKE '%' || %1 || '%'").arg(text(title));
    }

    // A term of one pattern can bring the candidates; the patterns of one
    // term are a union, which only their own code sets give at once.
    static bool drives(const QList<SearchTerm>& terms)
    {
        return std::any_of(terms.begin(), terms.end(), [](const SearchTerm& t) {
            return t.m_kind == SearchTerm::Kind::Found && t.m_values.size() == 1;
        });
    }

    void add(const SearchTerm& t)
    {
        switch (t.m_kind) {
        case SearchTerm::Kind::Empty:
            return;
        case SearchTerm::Kind::Found:
            found(t.m_criterion, t.m_values);
            return;
        case SearchTerm::Kind::Contains:
            m_where << QStringLiteral("UPPER(%1) LIKE '%' || %2 || '%'")
                           .arg(column(BookColumn(t.m_criterion)), text(t.m_values.first()));
            return;
        case SearchTerm::Kind::CodeContains:
            m_where << QStringLiteral("%1 LIKE '%' || %2 || '%'")
                           .arg(integerAsText(QStringLiteral("B.CODE_BOOK")), text(t.m_values.first()));
            return;
        case SearchTerm::Kind::YearContains:
            years(QStringLiteral("%1 LIKE '%' || %2 || '%'")
                      .arg(integerAsText(QStringLiteral("Y.\"YEAR\"")), text(t.m_values.first())));
            return;
        case SearchTerm::Kind::YearEquals:
            years(QStringLiteral("Y.\"YEAR\" = %1").arg(bind(t.m_year)));
            return;
        case SearchTerm::Kind::YearRange:
            yearRange(t);
            return;
        }
    }

    BoundStatement finish()
    {
        BoundStatement s;
        if (m_drive) {
            QStringList pairs;
            for (const auto& [criterion, value] : m_driving)
                pairs << QStringLiteral("%1, %2").arg(bind(criterion), text(value));
            while (pairs.size() < kDrivingSlots)
                pairs << QStringLiteral("NULL, NULL");
            s.sql = QStringLiteral("SELECT B.* FROM FIND_FILTER(%1) K\nJOIN T_BOOKS B ON B.CODE_BOOK = K.Q_CODE_BOOK")
                        .arg(pairs.join(QStringLiteral(", ")));
        } else {
            s.sql = QStringLiteral("SELECT B.* FROM T_BOOKS B");
        }
        for (const QString& join : m_joins)
            s.sql += QLatin1Char('\n') + join;
        s.sql += QStringLiteral("\nWHERE (") + m_where.join(QStringLiteral(")\n  AND (")) + QLatin1Char(')');
        s.params = m_params;
        return s;
    }

private:
    QString bind(const QVariant& value)
    {
        const QString name = QStringLiteral("P%1").arg(m_params.size() + 1);
        m_params.insert(name, value);
        return QLatin1Char(':') + name;
    }
    // A pattern is text, whatever it is compared with, and upper-cased as the
    // workstation does.
    QString text(const QString& value)
    {
        return QStringLiteral("CAST(%1 AS VARCHAR(%2))").arg(bind(upperPattern(value))).arg(kPatternCapacity);
    }
    // The joined form only needs the codes: FIND_CODES gives them without
    // fetching each book for a title the join throws away.
    QString findBooks(int criterion, const QString& value, const char* procedure = "FIND_BOOKS")
    {
        const QString crit = bind(criterion);
        return QStringLiteral("%1(%2, %3)").arg(QLatin1String(procedure), crit, bind(upperPattern(value)));
    }

    void found(int criterion, const QStringList& values)
    {
        QStringList parts;
        if (m_drive) {
            if (values.size() == 1 && m_driving.size() < kDrivingSlots)
                m_driving.append({criterion, values.first()});
            for (const QString& v : values)
                parts << bookHas(criterion, text(v));
            m_where << parts.join(QStringLiteral(" OR "));
            return;
        }
        if (m_form == FoundForm::SubSelect) {
            for (const QString& v : values)
                parts << QStringLiteral("B.CODE_BOOK IN (SELECT Q_CODE_BOOK FROM %1)").arg(findBooks(criterion, v));
            m_where << parts.join(QStringLiteral(" OR "));
            return;
        }
        // A book a procedure lists twice (two matching authors) is still one
        // row of the list: DISTINCT for one value, UNION for several.
        const QString alias = QStringLiteral("F%1").arg(m_joins.size() + 1);
        for (const QString& v : values)
            parts << QStringLiteral("SELECT %1Q_CODE_BOOK FROM %2")
                         .arg(values.size() == 1 ? QStringLiteral("DISTINCT ") : QString(), findBooks(criterion, v, "FIND_CODES"));
        m_joins << QStringLiteral("JOIN (%1) %2 ON %2.Q_CODE_BOOK = B.CODE_BOOK")
                       .arg(parts.join(QStringLiteral(" UNION ")), alias);
    }

    // Whether book B is among the rows FIND_BOOKS(criterion, pattern) gives:
    // its own test of the value, on the one book.
    static QString bookHas(int criterion, const QString& pattern)
    {
        const QString like = QStringLiteral(" LIKE '%' || %1 || '%'").arg(pattern);
        const auto entry = [&](const char* table, const char* key, const char* value, const char* bookKey) {
            return QStringLiteral("EXISTS (SELECT 1 FROM %1 X WHERE X.%2 = B.%4 AND %3%5)")
                .arg(QLatin1String(table), QLatin1String(key), QLatin1String(value), QLatin1String(bookKey), like);
        };
        const auto linked = [&](const char* link, const char* table, const char* key, const char* value) {
            return QStringLiteral("EXISTS (SELECT 1 FROM %1 L JOIN %2 X ON X.%3 = L.%3 "
                                  "WHERE L.CODE_BOOK = B.CODE_BOOK AND %4%5)")
                .arg(QLatin1String(link), QLatin1String(table), QLatin1String(key), QLatin1String(value), like);
        };
        switch (criterion) {
        case 0:
            return QStringLiteral("UPPER(B.NAME_BOOK)") + like;
        case 1:
            return entry("T_PUBLISHING_HOUSE", "CODE_PUBLISHING", "UPPER(X.PUBLISHING_HOUSE)", "CODE_PUBLISHING");
        case 2:
            return entry("T_ISSUE", "CODE_ISSUE", "UPPER(X.ISSUE)", "CODE_ISSUE");
        case 3:
            return entry("T_YEAR", "CODE_YEAR", "CAST(X.\"YEAR\" AS VARCHAR(11))", "CODE_YEAR");
        case 4:
            return linked("T_AUTORS_BOOK", "T_AUTORS", "CODE_AUTOR", "UPPER(X.AUTOR)");
        case 5:
            return integerAsText(QStringLiteral("B.CODE_BOOK")) + like;
        case 6:
            return QStringLiteral("EXISTS (SELECT 1 FROM T_BETW_INV_NUMBER L WHERE L.CODE_BOOK = B.CODE_BOOK "
                                  "AND UPPER(L.INV_NUMBER)%1)").arg(like);
        case 7:
            return linked("T_BETW_HEADING", "T_HEADING", "CODE_HEADING", "UPPER(X.HEADING)");
        case 8:
            return linked("T_BETW_SERIES", "T_SERIES", "CODE_SERIES", "UPPER(X.SERIES)");
        case 9:
            return entry("T_AUTORS_SIGN", "CODE_AUTORS_SIGN", "UPPER(X.AUTORS_SIGN)", "CODE_AUTOR_SIGN");
        case 10:
            return QStringLiteral("UPPER(B.INDE_)") + like;
        case 11:
            return QStringLiteral("UPPER(B.PADDING_INDEX)") + like;
        case 12:
            return QStringLiteral("UPPER(B.NOTE)") + like;
        default:
            break;
        }
        return QStringLiteral("UPPER(B.SUMMARY)") + like;
    }

    // Wraps a test on a T_YEAR row, which must use the alias Y. As a sub-select it adds no rows to
    // the result, and several year terms can reuse Y without clashing.
    void years(const QString& rowTest)
    {
        m_where << QStringLiteral("B.CODE_YEAR IN (SELECT Y.CODE_YEAR FROM T_YEAR Y WHERE %1)").arg(rowTest);
    }

    // With "1990", >=, And, <=, "2000" right after the title, the test is (Y."YEAR" >= :P2 AND
    // Y."YEAR" <= :P3). An empty bound is dropped together with the connective. At least one side
    // remains, because the factory makes no range term from two empty bounds.
    void yearRange(const SearchTerm& t)
    {
        QStringList sides;
        const std::pair<YearOperator, QString> bounds[] = {{t.m_left, t.m_values[0]}, {t.m_right, t.m_values[1]}};
        for (const auto& [op, value] : bounds) {
            if (value.isEmpty())
                continue;
            // A bound that is no number goes as typed and the server refuses
            // it; windows ask notANumber() first.
            const std::optional<int> n = wholeNumber(value);
            sides << QStringLiteral("Y.\"YEAR\" %1 %2").arg(op_(op), bind(n ? QVariant(*n) : QVariant(value)));
        }
        const QString connective = t.m_connective == YearConnective::And ? QStringLiteral(" AND ")
                                                                         : QStringLiteral(" OR ");
        years(QLatin1Char('(') + sides.join(connective) + QLatin1Char(')'));
    }

    static QString op_(YearOperator op)
    {
        switch (op) {
        case YearOperator::LessOrEqual:
            return QStringLiteral("<=");
        case YearOperator::Less:
            return QStringLiteral("<");
        case YearOperator::GreaterOrEqual:
            return QStringLiteral(">=");
        case YearOperator::Greater:
            break;
        }
        // Greater leaves the switch and ends here, which also gives the function a result on every
        // path.
        return QStringLiteral(">");
    }

    // Maps to fixed column names, so no caller text enters the statement as an identifier.
    static QString column(BookColumn c)
    {
        switch (c) {
        case BookColumn::Index:
            return QStringLiteral("B.INDE_");
        case BookColumn::PaddingIndex:
            return QStringLiteral("B.PADDING_INDEX");
        case BookColumn::Note:
            return QStringLiteral("B.NOTE");
        case BookColumn::Summary:
            break;
        }
        return QStringLiteral("B.SUMMARY");
    }

    static constexpr int kDrivingSlots = 7;  // FIND_FILTER's pairs
    FoundForm m_form;
    bool m_drive;
    QList<std::pair<int, QString>> m_driving;
    // The size also numbers the next alias, which keeps F1, F2 and so on distinct.
    QStringList m_joins;
    QStringList m_where;
    QVariantMap m_params;
};

BoundStatement searchStatement(const QString& title, const QList<SearchTerm>& terms, FoundForm form)
{
    SearchStatementBuilder b(form, SearchStatementBuilder::drives(terms));
    b.title(title);
    for (const SearchTerm& t : terms)
        b.add(t);
    return b.finish();
}

QString allBooksStatement()
{
    return QStringLiteral("SELECT * FROM T_BOOKS");
}

} // namespace data
