#pragma once
// The composite filter of the search window as pure functions: the partial
// conditions a window keeps, the values a reference filter's mode takes, and
// the one statement over T_BOOKS they make. Statements are composed only from
// fixed fragments; every value (patterns, entry names, years, criterion
// numbers) is a bound parameter.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace data {

// A statement text with the values of its parameters, by name.
struct BoundStatement {
    QString sql;
    QVariantMap params;
};

// Criterion numbers of the reference filters (the quick-find criteria of the
// same kind of value).
enum SearchCriterion : int {
    kByPublisher = 1,
    kByEdition = 2,
    kByAuthor = 4,
    kByInventoryNumber = 6,
    kByHeading = 7,
    kBySeries = 8,
    kByAuthorSign = 9,
};

// Modes of a reference filter: the index of the item in its mode box.
enum ReferenceMode : int {
    kModeNone = 0,               // "нет"
    kModeActive = 1,             // "для активных"
    kModeSelected = 2,           // "для выбранных активных"
    kModeList = 3,               // "для списка"
    kModeAllButActive = 4,       // "для всех(кроме активных)"
    kModeAllButSelected = 5,     // "для всех(кроме  выбранных активных)"
    kModeAllButList = 6,         // "для всех(кроме списка)"
};

// The values whose FIND_BOOKS sets a reference filter joins with "or", by
// mode: the pattern T, the selected entries V1..Vn, the list entry L. Empty
// when the mode adds nothing (also for the blank items and no choice).
QStringList referenceValues(int mode, const QStringList& selected, const QString& pattern,
                            const QString& listEntry);

// The book columns a single box compares with "contains".
enum class BookColumn { Index, PaddingIndex, Note, Summary };

// Operators and connective of the year range, in the order of their boxes'
// items: "<=", "<", ">=", ">" and "AND", "OR".
enum class YearOperator { LessOrEqual, Less, GreaterOrEqual, Greater };
enum class YearConnective { And, Or };

// One partial condition over a book row; a default one is empty (adds nothing).
class SearchTerm {
public:
    enum class Kind { Empty, Found, Contains, CodeContains, YearContains, YearEquals, YearRange };

    SearchTerm() = default;
    // The book's code is in F(v1) or ... or F(vn), F(v) being the codes
    // FIND_BOOKS gives for `criterion` and v. Empty without values.
    static SearchTerm found(int criterion, const QStringList& values);
    // The upper-cased column contains x; empty when x is empty.
    static SearchTerm contains(BookColumn column, const QString& x);
    // The book code, read as text, contains x; empty when x is empty.
    static SearchTerm codeContains(const QString& x);
    // The book's year, read as text, contains s; empty when s is empty.
    static SearchTerm yearContains(const QString& s);
    // The book's year equals `year` (the year picked in the year list).
    static SearchTerm yearEquals(const QVariant& year);
    // The book's year satisfies "YEAR p a c YEAR q b"; a side whose value is
    // empty drops out; empty when both are.
    static SearchTerm yearRange(const QString& a, YearOperator p, YearConnective c, YearOperator q,
                                const QString& b);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    int criterion() const { return m_criterion; }
    const QStringList& values() const { return m_values; }
    bool operator==(const SearchTerm& other) const = default;

    // The first range bound that is not a whole number, as typed. A year is
    // an integer: the server would refuse the statement with a conversion
    // error, so a window asks this before it runs anything.
    std::optional<QString> notANumber() const;

private:
    Kind m_kind = Kind::Empty;
    int m_criterion = 0;                         // Found; BookColumn for Contains
    QStringList m_values;                        // the texts, as given
    QVariant m_year;                             // YearEquals
    YearOperator m_left = YearOperator::GreaterOrEqual, m_right = YearOperator::LessOrEqual;
    YearConnective m_connective = YearConnective::And;

    friend class SearchStatementBuilder;
};

// How a "code in F(v)" term is written. Joined: one derived table per term
// (its alternatives a UNION inside it) of FIND_CODES, the codes of
// FIND_BOOKS without the titles, joined on the code, so each procedure runs
// once per statement. SubSelect: "CODE_BOOK IN (SELECT
// Q_CODE_BOOK FROM FIND_BOOKS(...))", which the server runs once per book;
// it is kept to check the joined form against and to measure it.
enum class FoundForm { Joined, SubSelect };

// The statement of the book list with filters: every book whose upper-cased
// title contains `title` (always present, also for an empty title), and
// that satisfies every non-empty term, in the order given. Every text value
// is upper-cased here. No ordering.
BoundStatement searchStatement(const QString& title, const QList<SearchTerm>& terms,
                               FoundForm form = FoundForm::Joined);

// The book list without filters.
QString allBooksStatement();

} // namespace data
