#pragma once
// The CQL this server understands, read strictly: "index relation term",
// a bare term (any index), "and", "or", "not" (all of equal precedence, left
// to right), parentheses, quoted terms with \" and \\ inside. Anything else
// (proximity, modifiers, comparisons, sorting, unknown indexes) is refused
// with the SRU diagnostic that names it. A term never becomes statement text:
// the catalogue binds it.

#include <QString>

#include <memory>
#include <optional>

namespace web {

enum class CqlIndex { Title, Author, Subject, Isbn, Any };
// "=" and "adj" and "==" take the term as one phrase; "all" wants every
// word of it, "any" one of them.
enum class CqlRelation { Phrase, All, AnyWord };

struct CqlNode {
    enum class Kind { Term, And, Or, Not };
    Kind kind = Kind::Term;
    CqlIndex index = CqlIndex::Any;
    CqlRelation relation = CqlRelation::Phrase;
    QString term;
    std::unique_ptr<CqlNode> left, right;
};

// An SRU diagnostic (info:srw/diagnostic/1/<code>) with its details.
struct SruDiagnostic {
    int code = 0;
    QString details;
    QString message() const;  // the standard English text of the code
};

// Limits a query keeps to: its length, its terms and their nesting.
inline constexpr int kMaxQueryLength = 1000;
inline constexpr int kMaxTerms = 16;
inline constexpr int kMaxDepth = 16;
inline constexpr int kMaxTermLength = 250;

struct CqlParse {
    std::unique_ptr<CqlNode> query;
    std::optional<SruDiagnostic> error;
};
CqlParse parseCql(const QString& text);

// The tree in a canonical text, for tests and logs:
// "(title all \"x\" and (author = \"y\" or any = \"z\"))".
QString cqlText(const CqlNode& node);

} // namespace web
