/*
 * Turns the text of a CQL query into a tree of CqlNode, or into one SRU diagnostic that says why
 * it was refused. parseCql checks the length, tokens splits the text, and Parser walks the token
 * list by recursive descent: query joins clauses with booleans, and clause reads a term or calls
 * query again for a parenthesis. The first failure is kept in m_error while null pointers carry it
 * back up. cqlText goes the other way, from tree to text.
 */
#include "web/Cql.h"

#include <QHash>
#include <QList>

namespace web {

QString SruDiagnostic::message() const
{
    // A code missing from the table, such as 0, falls back to the general text, so a new code
    // passed to fail() needs a row here to be described properly.
    static const QHash<int, const char*> texts = {
        {1, "General system error"},
        {4, "Unsupported operation"},
        {5, "Unsupported version"},
        {6, "Unsupported parameter value"},
        {7, "Mandatory parameter not supplied"},
        {8, "Unsupported parameter"},
        {10, "Query syntax error"},
        {13, "Invalid or unsupported use of parentheses"},
        {16, "Unsupported index"},
        {19, "Unsupported relation"},
        {20, "Unsupported relation modifier"},
        {27, "Empty term unsupported"},
        {36, "Term in invalid format for index or relation"},
        {37, "Unsupported boolean operator"},
        {38, "Too many boolean operators in query"},
        {46, "Unsupported boolean modifier"},
        {60, "Result set not created: too many matching records"},
        {61, "First record position out of range"},
        {66, "Unknown schema for retrieval"},
        {71, "Unsupported record packing"},
        {80, "Sort not supported"},
    };
    return QString::fromLatin1(texts.value(code, "General system error"));
}

namespace {

struct Token {
    enum Kind { End, LParen, RParen, Word, Quoted, Comparison, Slash };
    Kind kind = End;
    // For Quoted this is the content without its quotes, so kind alone tells a quoted "and" from
    // the boolean.
    QString text;
};

bool breaksWord(QChar c)
{
    // Each character listed here has a branch of its own in tokens(). One added without such a
    // branch would reach the Word branch, which would append empty words without ever advancing.
    return c.isSpace() || c == u'(' || c == u')' || c == u'=' || c == u'<' || c == u'>' || c == u'/' || c == u'"';
}

// Splits the query; a quoted term that never closes is the one lexical error.
std::optional<QList<Token>> tokens(const QString& s)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(') {
            out.append(Token{Token::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == u')') {
            out.append(Token{Token::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == u'/') {
            out.append(Token{Token::Slash, QStringLiteral("/")});
            ++i;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            QString op(c);
            ++i;
            // Takes a second character for ==, <=, >= and <>. The pair => is not one of them and
            // becomes two tokens.
            if (i < n && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                op += s[i];
                ++i;
            }
            out.append(Token{Token::Comparison, op});
        } else if (c == u'"') {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash that ends the whole text has nothing to escape; it is kept as it is,
                // and the term is then found unclosed.
                if (s[i] == u'\\' && i + 1 < n) {
                    // \" and \\ stand for themselves; other escapes (\*, \?)
                    // keep their backslash for the term's masking rules.
                    if (s[i + 1] != u'"' && s[i + 1] != u'\\')
                        text += s[i];
                    text += s[i + 1];
                    i += 2;
                    continue;
                }
                if (s[i] == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                return std::nullopt;
            out.append(Token{Token::Quoted, text});
        } else {
            const qsizetype start = i;
            while (i < n && !breaksWord(s[i]))
                ++i;
            out.append(Token{Token::Word, s.mid(start, i - start)});
        }
    }
    // The list always ends with End and so is never empty, which Parser::peek relies on when it
    // clamps to the last token.
    out.append(Token{Token::End, {}});
    return out;
}

std::optional<CqlIndex> indexNamed(const QString& name)
{
    static const QHash<QString, CqlIndex> names = {
        {QStringLiteral("title"), CqlIndex::Title},         {QStringLiteral("dc.title"), CqlIndex::Title},
        {QStringLiteral("bath.title"), CqlIndex::Title},    {QStringLiteral("author"), CqlIndex::Author},
        {QStringLiteral("creator"), CqlIndex::Author},      {QStringLiteral("dc.creator"), CqlIndex::Author},
        {QStringLiteral("dc.author"), CqlIndex::Author},    {QStringLiteral("bath.author"), CqlIndex::Author},
        {QStringLiteral("bath.name"), CqlIndex::Author},    {QStringLiteral("subject"), CqlIndex::Subject},
        {QStringLiteral("dc.subject"), CqlIndex::Subject},  {QStringLiteral("bath.subject"), CqlIndex::Subject},
        {QStringLiteral("isbn"), CqlIndex::Isbn},           {QStringLiteral("bath.isbn"), CqlIndex::Isbn},
        {QStringLiteral("any"), CqlIndex::Any},             {QStringLiteral("cql.serverchoice"), CqlIndex::Any},
        {QStringLiteral("cql.anywhere"), CqlIndex::Any},    {QStringLiteral("cql.keywords"), CqlIndex::Any},
        {QStringLiteral("srw.serverchoice"), CqlIndex::Any}, {QStringLiteral("anywhere"), CqlIndex::Any},
    };
    // Names are folded to lower case before the lookup, so the keys must be written in lower case:
    // "DC.Title" finds "dc.title".
    const auto it = names.constFind(name.toLower());
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

// Holds relations the parser refuses as well (within, encloses, exact), so that clause() can
// answer them with code 19 instead of taking the word before them for a bare term.
bool isRelationWord(const QString& w)
{
    static const QStringList words = {QStringLiteral("all"),      QStringLiteral("any"),
                                      QStringLiteral("adj"),      QStringLiteral("within"),
                                      QStringLiteral("encloses"), QStringLiteral("exact")};
    return words.contains(w.toLower());
}

bool isBoolean(const Token& t)
{
    // A quoted "and" is an ordinary search term. The word prox is recognised here so that query()
    // can refuse it by name.
    if (t.kind != Token::Word)
        return false;
    const QString w = t.text.toLower();
    return w == u"and" || w == u"or" || w == u"not" || w == u"prox";
}

class Parser {
public:
    explicit Parser(QList<Token> tokens) : m_t(std::move(tokens)) {}

    std::unique_ptr<CqlNode> parse()
    {
        auto q = query(0);
        // query() stops at the first token it cannot use, so anything but End is left over.
        // Unquoted, "war peace" fails here with code 10 and details "peace", because two bare
        // terms need a boolean between them.
        if (!m_error && peek().kind != Token::End) {
            if (peek().kind == Token::RParen)
                fail(13, QStringLiteral(")"));
            else if (peek().kind == Token::Word && peek().text.toLower() == u"sortby")
                fail(80, QStringLiteral("sortBy"));
            else
                fail(10, peek().text);
        }
        return m_error ? nullptr : std::move(q);
    }

    std::optional<SruDiagnostic> m_error;

private:
    // Reading past the end yields the End token again, so looking ahead needs no bounds check.
    const Token& peek(int ahead = 0) const { return m_t[std::min<qsizetype>(m_pos + ahead, m_t.size() - 1)]; }
    Token take() { return m_t[std::min<qsizetype>(m_pos++, m_t.size() - 1)]; }
    std::unique_ptr<CqlNode> fail(int code, const QString& details)
    {
        // The first failure wins. Null goes back so that a rule can fail and return in one
        // statement; a null from query() or clause() means that m_error is set.
        if (!m_error)
            m_error = SruDiagnostic{code, details};
        return nullptr;
    }

    // Groups from the left: "a or b and c" becomes ((a or b) and c). The right-hand clause keeps
    // the same depth, since depth counts parentheses and not booleans.
    std::unique_ptr<CqlNode> query(int depth)
    {
        auto left = clause(depth);
        while (left && isBoolean(peek())) {
            const QString op = take().text.toLower();
            if (op == u"prox")
                return fail(37, QStringLiteral("prox"));
            if (peek().kind == Token::Slash)
                return fail(46, op);
            auto right = clause(depth);
            if (!right)
                return nullptr;
            auto node = std::make_unique<CqlNode>();
            node->kind = op == u"and" ? CqlNode::Kind::And : op == u"or" ? CqlNode::Kind::Or : CqlNode::Kind::Not;
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
        }
        return left;
    }

    std::unique_ptr<CqlNode> clause(int depth)
    {
        // Depth starts at 0 and grows by one with each open parenthesis, so 15 nested pairs pass
        // and a sixteenth is refused. This bounds the recursion between query() and clause().
        if (depth >= kMaxDepth)
            return fail(13, QStringLiteral("nesting"));
        const Token& t = peek();
        if (t.kind == Token::LParen) {
            take();
            auto q = query(depth + 1);
            if (!q)
                return nullptr;
            // take() gives End when the text has run out, so "(a" fails here just as "(a b)" does,
            // with details "(".
            if (take().kind != Token::RParen)
                return fail(13, QStringLiteral("("));
            return q;
        }
        if (t.kind != Token::Word && t.kind != Token::Quoted)
            return fail(10, t.text.isEmpty() ? QStringLiteral("end of query") : t.text);
        if (t.kind == Token::Word && isBoolean(t))
            return fail(10, t.text);
        auto node = std::make_unique<CqlNode>();
        // One token of lookahead decides whether the current word is an index or a bare term: a
        // relation follows it in "title = x" but not in "tolstoy and x".
        const Token& next = peek(1);
        const bool hasRelation = next.kind == Token::Comparison || (next.kind == Token::Word && isRelationWord(next.text));
        if (hasRelation) {
            if (t.kind == Token::Quoted)
                return fail(10, t.text);
            // The index is judged before the relation, so "foo < x" reports foo with code 16 and
            // not the comparison with code 19.
            const std::optional<CqlIndex> index = indexNamed(t.text);
            if (!index)
                return fail(16, t.text);
            take();
            const QString rel = take().text.toLower();
            if (rel == u"=" || rel == u"==" || rel == u"adj")
                node->relation = CqlRelation::Phrase;
            else if (rel == u"all")
                node->relation = CqlRelation::All;
            else if (rel == u"any")
                node->relation = CqlRelation::AnyWord;
            else
                return fail(19, rel);
            if (peek().kind == Token::Slash)
                return fail(20, rel);
            node->index = *index;
            if (peek().kind != Token::Word && peek().kind != Token::Quoted)
                return fail(10, QStringLiteral("term expected"));
            // A boolean word has to be quoted to serve as a term, as in title = "and".
            if (peek().kind == Token::Word && isBoolean(peek()))
                return fail(10, peek().text);
        } else if (next.kind == Token::Slash) {
            return fail(10, QStringLiteral("/"));
        }
        // Both forms meet here with the term as the next token. A bare term keeps the node's
        // defaults: any index, taken as a phrase.
        node->term = take().text;
        // Trimming serves the test alone; the stored term keeps its outer spaces.
        if (node->term.trimmed().isEmpty())
            return fail(27, node->term);
        if (node->term.size() > kMaxTermLength)
            return fail(36, QStringLiteral("term longer than %1 characters").arg(kMaxTermLength));
        // Counts terms over the whole query, nested ones included: 16 pass, the seventeenth fails.
        // It also limits the height of the tree that cqlText() recurses over.
        if (++m_terms > kMaxTerms)
            return fail(38, QString::number(kMaxTerms));
        return node;
    }

    QList<Token> m_t;
    qsizetype m_pos = 0;
    int m_terms = 0;
};

QString indexName(CqlIndex i)
{
    switch (i) {
    case CqlIndex::Title:
        return QStringLiteral("title");
    case CqlIndex::Author:
        return QStringLiteral("author");
    case CqlIndex::Subject:
        return QStringLiteral("subject");
    case CqlIndex::Isbn:
        return QStringLiteral("isbn");
    case CqlIndex::Any:
        break;
    }
    return QStringLiteral("any");
}

} // namespace

CqlParse parseCql(const QString& text)
{
    CqlParse result;
    if (text.size() > kMaxQueryLength) {
        result.error = SruDiagnostic{10, QStringLiteral("query longer than %1 characters").arg(kMaxQueryLength)};
        return result;
    }
    const std::optional<QList<Token>> t = tokens(text);
    if (!t) {
        result.error = SruDiagnostic{10, QStringLiteral("unterminated quoted term")};
        return result;
    }
    // Nothing but End means the text was empty or all spaces.
    if (t->size() == 1) {
        result.error = SruDiagnostic{27, QString()};
        return result;
    }
    // Afterwards exactly one of query and error is set.
    Parser p(*t);
    result.query = p.parse();
    result.error = p.m_error;
    return result;
}

// Synonyms collapse: dc.creator adj "x" prints as author = "x". Boolean nodes must have both
// children, as query() builds them.
QString cqlText(const CqlNode& node)
{
    switch (node.kind) {
    case CqlNode::Kind::Term: {
        const char* rel = node.relation == CqlRelation::All ? "all" : node.relation == CqlRelation::AnyWord ? "any" : "=";
        return QStringLiteral("%1 %2 \"%3\"").arg(indexName(node.index), QLatin1String(rel), node.term);
    }
    case CqlNode::Kind::And:
    case CqlNode::Kind::Or:
    case CqlNode::Kind::Not:
        break;
    }
    const char* op = node.kind == CqlNode::Kind::And ? "and" : node.kind == CqlNode::Kind::Or ? "or" : "not";
    return QStringLiteral("(%1 %2 %3)").arg(cqlText(*node.left), QLatin1String(op), cqlText(*node.right));
}

} // namespace web
