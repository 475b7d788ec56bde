/*
 * Turns filter text into a tree once, then tests rows against it. The text is cut into tokens, a
 * recursive descent parser builds the nodes, and evaluate() walks them, asking the caller's
 * function for field values as it meets them. Bad text throws Error during construction; a blank
 * text leaves no tree and accepts each row. Logic is two-valued: a comparison that cannot be made
 * is false, and NOT around it is true.
 */
#include "dbkit/FilterExpression.h"

#include "dbkit/Error.h"

#include <QDateTime>
#include <QList>

#include <algorithm>
#include <optional>

namespace dbkit {

// The kind decides which members count. Or, And and Compare use both children, Not uses left
// alone, and IsNull keeps the field name itself instead of a child.
struct FilterExpression::Node {
    enum Kind { Or, And, Not, IsNull, Compare, Field, Literal };
    enum Op { Eq, Ne, Lt, Gt, Le, Ge };
    Kind kind;
    // Read for Compare nodes only.
    Op op = Eq;
    // Set for IS NOT NULL; a leading NOT becomes a node of its own instead.
    bool negate = false;
    QString name;       // Field, IsNull
    QVariant literal;   // Literal
    std::unique_ptr<Node> left, right;
    int height = 1;     // levels of this node and those below it
};

namespace {

using Node = FilterExpression::Node;

// The position is the zero-based index of the token's first character in the text, an opening
// quote or bracket included.
struct Token {
    enum Type { Name, String, Number, Symbol, End } type;
    QString text;
    int position;
};

// Shows the position counted from 1. The message goes in last, so a %1 or %2 in quoted user text
// is left as it is.
QString errorAt(const QString& what, int position)
{
    return QStringLiteral("Ошибка в выражении фильтра (позиция %1): %2").arg(position + 1).arg(what);
}

// The list ends with an End token, so the parser can look at the current token without testing for
// the end of the list.
QList<Token> tokenize(const QString& text)
{
    QList<Token> tokens;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw Error(errorAt(QStringLiteral("не закрыта строка"), i));
                if (text[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote: 'it''s' gives it's.
                    if (j + 1 < n && text[j + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += text[j++];
            }
            tokens << Token{Token::String, value, i};
            i = j + 1;
        } else if (c == QLatin1Char('[')) {
            // The name runs to the first ], so a name in brackets may hold spaces but no ].
            const int end = int(text.indexOf(QLatin1Char(']'), i));
            if (end < 0)
                throw Error(errorAt(QStringLiteral("не закрыта скобка ]"), i));
            tokens << Token{Token::Name, text.mid(i + 1, end - i - 1).trimmed(), i};
            i = end + 1;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < n && text[i + 1].isDigit())) {
            int j = i + 1;
            // Several dots pass here; 1.2.3 is refused when parseOperand converts it.
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.')))
                ++j;
            tokens << Token{Token::Number, text.mid(i, j - i), i};
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('$')))
                ++j;
            tokens << Token{Token::Name, text.mid(i, j - i), i};
            i = j;
        } else {
            // The two-character signs stand before their one-character beginnings, or <= would be
            // read as < and =.
            static const QStringList symbols{QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                             QStringLiteral("!="), QStringLiteral("="), QStringLiteral("<"),
                                             QStringLiteral(">"), QStringLiteral("("), QStringLiteral(")")};
            bool found = false;
            for (const QString& symbol : symbols) {
                if (text.mid(i, symbol.size()) == symbol) {
                    tokens << Token{Token::Symbol, symbol, i};
                    i += int(symbol.size());
                    found = true;
                    break;
                }
            }
            if (!found)
                throw Error(errorAt(QStringLiteral("недопустимый символ '%1'").arg(c), i));
        }
    }
    tokens << Token{Token::End, QString(), n};
    return tokens;
}

// Evaluating and freeing a tree walk it recursively, as the parser does:
// deeper nesting than any real filter needs is refused, not a stack overflow.
constexpr int kMaxDepth = 200;

// Recursive descent, one method per precedence level: parseOr calls parseAnd, which calls
// parseNot, which calls parsePrimary. So a=1 or b=2 and c=3 becomes Or(a=1, And(b=2, c=3)), and
// not a=1 and b=2 becomes And(Not(a=1), b=2).
class Parser {
public:
    explicit Parser(const QString& text) : m_tokens(tokenize(text)) {}

    std::unique_ptr<Node> parse()
    {
        auto root = parseOr();
        // parseOr stops at the first token it cannot use; text left there, as in a=1 b=2, would
        // otherwise be ignored silently.
        if (peek().type != Token::End)
            throw Error(errorAt(QStringLiteral("лишний текст '%1'").arg(peek().text), peek().position));
        return root;
    }

private:
    const Token& peek() const { return m_tokens[m_pos]; }
    // Returns a copy and steps on. The End token is taken only by parseOperand, which then throws,
    // so peek() does not run past the list.
    Token take() { return m_tokens[m_pos++]; }
    bool keyword(const char* word) const
    {
        return peek().type == Token::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool symbol(const char* s) const { return peek().type == Token::Symbol && peek().text == QLatin1String(s); }

    void checkDepth(int depth) const
    {
        if (depth > kMaxDepth)
            throw Error(errorAt(QStringLiteral("выражение вложено глубже %1 уровней").arg(kMaxDepth), peek().position));
    }
    // Recursion of the parser itself (parentheses, not).
    struct Nested {
        // Parentheses leave no node in the tree, so the height would not notice them. This counts
        // the parentheses and NOTs open at once and refuses the 201st.
        explicit Nested(Parser& p) : parser(p) { parser.checkDepth(++parser.m_nesting); }
        // Lowered when the scope ends, so groups standing side by side do not add up.
        ~Nested() { --parser.m_nesting; }
        Parser& parser;
    };

    std::unique_ptr<Node> binary(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r) const
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        // Chains of AND and OR grow in a loop, not by nesting, so the height is checked as well:
        // 199 comparisons joined by OR give height 200, and one more is refused.
        node->height = 1 + std::max(l ? l->height : 0, r ? r->height : 0);
        checkDepth(node->height);
        node->left = std::move(l);
        node->right = std::move(r);
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        auto node = parseAnd();
        // The tree so far becomes the left child: three conditions group as (a or b) or c.
        while (keyword("or")) {
            take();
            node = binary(Node::Or, std::move(node), parseAnd());
        }
        return node;
    }
    std::unique_ptr<Node> parseAnd()
    {
        auto node = parseNot();
        while (keyword("and")) {
            take();
            node = binary(Node::And, std::move(node), parseNot());
        }
        return node;
    }
    std::unique_ptr<Node> parseNot()
    {
        if (keyword("not")) {
            take();
            const Nested nested(*this);
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            // Calling itself accepts NOT NOT; not going up to parseAnd keeps a following AND
            // outside the negation.
            node->left = parseNot();
            node->height = 1 + node->left->height;
            checkDepth(node->height);
            return node;
        }
        return parsePrimary();
    }
    std::unique_ptr<Node> parsePrimary()
    {
        // A parenthesis opens a whole condition, not an operand: (a) = 1 is refused, since a
        // comparison is expected before the closing one.
        if (symbol("(")) {
            take();
            const Nested nested(*this);
            auto node = parseOr();
            if (!symbol(")"))
                throw Error(errorAt(QStringLiteral("ожидается )"), peek().position));
            take();
            return node;
        }
        auto left = parseOperand();
        if (keyword("is")) {
            take();
            if (left->kind != Node::Field)
                throw Error(errorAt(QStringLiteral("слева от IS должно быть имя поля"), peek().position));
            auto node = std::make_unique<Node>();
            node->kind = Node::IsNull;
            node->name = left->name;
            if (keyword("not")) {
                take();
                node->negate = true;
            }
            if (!keyword("null"))
                throw Error(errorAt(QStringLiteral("ожидается NULL"), peek().position));
            take();
            return node;
        }
        static const QList<QPair<QString, Node::Op>> ops{
            {QStringLiteral("="), Node::Eq},  {QStringLiteral("<>"), Node::Ne}, {QStringLiteral("!="), Node::Ne},
            {QStringLiteral("<"), Node::Lt},  {QStringLiteral(">"), Node::Gt},  {QStringLiteral("<="), Node::Le},
            {QStringLiteral(">="), Node::Ge}};
        // A field or value alone is no condition: without IS or a comparison sign it ends in the
        // error below.
        if (peek().type == Token::Symbol) {
            for (const auto& [text, op] : ops) {
                if (peek().text == text) {
                    take();
                    // Either side may be a field or a literal, so 5 < a is accepted.
                    auto node = binary(Node::Compare, std::move(left), parseOperand());
                    node->op = op;
                    return node;
                }
            }
        }
        throw Error(errorAt(QStringLiteral("ожидается сравнение или IS NULL"), peek().position));
    }
    std::unique_ptr<Node> parseOperand()
    {
        const Token token = take();
        auto node = std::make_unique<Node>();
        switch (token.type) {
        case Token::Name:
            if (token.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
                // The literal stays an invalid QVariant, so a = null is false for each row; IS
                // NULL is the test for nulls.
                node->kind = Node::Literal;
                return node;
            }
            static const QStringList reserved{QStringLiteral("and"), QStringLiteral("or"), QStringLiteral("not"),
                                              QStringLiteral("is")};
            // A keyword here means an operand was left out, as in a = and b = 1; it would
            // otherwise be taken for a field name.
            if (reserved.contains(token.text, Qt::CaseInsensitive))
                throw Error(errorAt(QStringLiteral("ожидается имя поля или значение"), token.position));
            node->kind = Node::Field;
            // Upper case makes Name and NAME one field, both for the resolver and in fieldNames().
            node->name = token.text.toUpper();
            return node;
        case Token::String:
            node->kind = Node::Literal;
            node->literal = token.text;
            return node;
        case Token::Number: {
            node->kind = Node::Literal;
            bool ok = false;
            // A dot makes a double, otherwise the value is a 64-bit integer; a whole number too
            // large for that is reported as a bad number.
            if (token.text.contains(QLatin1Char('.')))
                node->literal = token.text.toDouble(&ok);
            else
                node->literal = token.text.toLongLong(&ok);
            if (!ok)
                throw Error(errorAt(QStringLiteral("неверное число %1").arg(token.text), token.position));
            return node;
        }
        default:
            throw Error(errorAt(QStringLiteral("ожидается имя поля или значение"), token.position));
        }
    }

    QList<Token> m_tokens;
    int m_pos = 0;
    int m_nesting = 0;
};

// Decides whether compareValues works in numbers. Bool counts, so a true value equals 1.
bool isNumber(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isTemporal(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

// Brings both sides of a comparison to one type. A date becomes the start of its day, so a field
// holding 05.03.2024 14:00 is greater than '05.03.2024', not equal to it.
QDateTime toDateTime(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    // The day is the same for each time, so two times compare by time of day.
    case QMetaType::QTime: return QDateTime(QDate(2000, 1, 1), v.toTime());
    default: break;
    }
    const QString text = v.toString().trimmed();
    // A format must match the whole text, so 05.03.2024 fails the first two and is read by the
    // third.
    for (const char* format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy"}) {
        const QDateTime value = QDateTime::fromString(text, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    // The result may be invalid; compareValues then gives no answer.
    return QDateTime::fromString(text, Qt::ISODate);
}

// Gives -1, 0 or 1, or nothing when the two cannot be compared. One number is enough to compare as
// numbers: a numeric 10 against '9' gives 1, while the texts '10' and '9' give -1. Text comparison
// is case-sensitive.
std::optional<int> compareValues(const QVariant& a, const QVariant& b)
{
    if (isNumber(a) || isNumber(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        // Text that is no number, such as 'abc' against 5, gives no answer; using the failed
        // conversion's zero would make it equal to 0.
        if (!okA || !okB)
            return std::nullopt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isTemporal(a) || isTemporal(b)) {
        const QDateTime x = toDateTime(a), y = toDateTime(b);
        if (!x.isValid() || !y.isValid())
            return std::nullopt;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVariant operandValue(const Node& node, const FilterExpression::Resolver& valueOf)
{
    return node.kind == Node::Field ? valueOf(node.name) : node.literal;
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The right side of AND and OR is evaluated only if it can still change the answer, so a field
// there may not be asked for at all.
bool evaluateNode(const Node& node, const FilterExpression::Resolver& valueOf)
{
    switch (node.kind) {
    case Node::Or:
        return evaluateNode(*node.left, valueOf) || evaluateNode(*node.right, valueOf);
    case Node::And:
        return evaluateNode(*node.left, valueOf) && evaluateNode(*node.right, valueOf);
    case Node::Not:
        return !evaluateNode(*node.left, valueOf);
    case Node::IsNull: {
        const bool null = isNullValue(valueOf(node.name));
        return node.negate ? !null : null;
    }
    case Node::Compare: {
        const QVariant a = operandValue(*node.left, valueOf);
        const QVariant b = operandValue(*node.right, valueOf);
        // This holds for <> too: with a null, a <> 5 is false, yet not (a = 5) is true.
        if (isNullValue(a) || isNullValue(b))
            return false;
        const std::optional<int> c = compareValues(a, b);
        // No order means false for each operator, <> included.
        if (!c)
            return false;
        switch (node.op) {
        case Node::Eq: return *c == 0;
        case Node::Ne: return *c != 0;
        case Node::Lt: return *c < 0;
        case Node::Gt: return *c > 0;
        case Node::Le: return *c <= 0;
        case Node::Ge: return *c >= 0;
        }
        return false;
    }
    default:
        return !isNullValue(operandValue(node, valueOf));
    }
}

// Visits the node, then left, then right, so names come in the order they were written, without
// repeats. The exact comparison is enough because parseOperand upper-cased them.
void collectNames(const Node* node, QStringList& names)
{
    if (!node)
        return;
    if ((node->kind == Node::Field || node->kind == Node::IsNull) && !names.contains(node->name))
        names << node->name;
    collectNames(node->left.get(), names);
    collectNames(node->right.get(), names);
}

} // namespace

FilterExpression::FilterExpression(const QString& text)
{
    // Blank text would fail in the parser for lack of an operand, so it is kept from it and m_root
    // stays null.
    if (!text.trimmed().isEmpty())
        m_root = Parser(text).parse();
}

// Defaulted here and not in the header, since unique_ptr can delete a Node only where its type is
// complete.
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression&&) noexcept = default;
FilterExpression& FilterExpression::operator=(FilterExpression&&) noexcept = default;

bool FilterExpression::evaluate(const Resolver& valueOf) const
{
    return !m_root || evaluateNode(*m_root, valueOf);
}

QStringList FilterExpression::fieldNames() const
{
    QStringList names;
    collectNames(m_root.get(), names);
    return names;
}

} // namespace dbkit
