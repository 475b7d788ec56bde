/*
 * Answers the web's searches from the catalogue database in two steps: a search yields book codes,
 * and lines() or book() turns codes into what a reader sees. connect() has to succeed first, since
 * the reads use the attachment, and the MARC ones the session built on it. quickFind() and lines()
 * ask the shared cache before the database, when there is one; advanced() and book() read afresh.
 * A CQL query is walked as a tree, with sorted code lists combined at each node. endRequest()
 * closes a request by renewing a transaction that has grown old.
 */
#include "web/Catalogue.h"

#include "web/HitCache.h"

#include "copycat/CatalogueStore.h"
#include "copycat/DbkitSession.h"
#include "copycat/Exporter.h"
#include "data/DM.h"
#include "data/SearchFilter.h"
#include "dbkit/Database.h"
#include "dbkit/Error.h"
#include "dbkit/ParsedSql.h"
#include "dbkit/SqlExec.h"
#include "dbkit/Transaction.h"
#include "marc/Isbn.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace web {

namespace {

// The fixed IN list of a page's lines: one prepared statement whatever the
// page holds; unused places hold a code no book has.
QString codeList()
{
    QStringList marks;
    for (int i = 0; i < kPageSize; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Gives exactly as many values as codeList() has marks. Codes {5, 9} become 5, 9 and eighteen
// times -1; codes past kPageSize are dropped without notice, so callers pass one page at most.
QList<QVariant> codeValues(const QList<int>& codes)
{
    QList<QVariant> values;
    for (int i = 0; i < kPageSize; ++i)
        values << (i < codes.size() ? codes[i] : -1);
    return values;
}

// NULL and blank columns both come out as an empty string, which callers test to skip a row. In
// quickFind() the parameter of the same name hides this helper.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().trimmed();
}

const QString kFind = QStringLiteral("SELECT Q_CODE_BOOK, Q_NAME_BOOK FROM FIND_BOOKS(?, ?)");
// The codes alone, for the CQL terms whose every book is read.
const QString kFindCodes = QStringLiteral("SELECT Q_CODE_BOOK FROM FIND_CODES(?, ?)");

// A CQL term as a FIND_BOOKS pattern: "*" masks any run, "?" one character,
// and a backslash takes either literally.
QString pattern(const QString& term)
{
    QString p;
    // The term wor*d? becomes wor%d_. A backslash at the very end has nothing to escape and stays
    // as itself.
    for (qsizetype i = 0; i < term.size(); ++i) {
        const QChar c = term[i];
        if (c == u'\\' && i + 1 < term.size()) {
            p += term[++i];
        } else if (c == u'*') {
            p += u'%';
        } else if (c == u'?') {
            p += u'_';
        } else {
            p += c;
        }
    }
    return p.simplified();
}

// Both lists must be sorted ascending, here and in the two functions below; the result is sorted
// too and can be fed to the next step. {3, 7, 9} and {7, 9, 12} give {7, 9}.
QList<int> intersect(const QList<int>& a, const QList<int>& b)
{
    QList<int> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

QList<int> unite(const QList<int>& a, const QList<int>& b)
{
    QList<int> out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

QList<int> subtract(const QList<int>& a, const QList<int>& b)
{
    QList<int> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

} // namespace

// A form of blanks alone counts as empty. A field added to the struct has to be added to this list
// as well, or a search by it alone would be taken for no search.
bool AdvancedQuery::isEmpty() const
{
    for (const QString* s : {&title, &author, &publisher, &edition, &heading, &series, &sign, &inventory, &index,
                             &paddingIndex, &summary, &yearFrom, &yearTo})
        if (!s->trimmed().isEmpty())
            return false;
    return true;
}

// Only keeps the settings; nothing is attached until connect(). The cache is not owned and has to
// outlive this object.
Catalogue::Catalogue(const Connection& connection, HitCache* shared)
    : m_connection(connection), m_shared(shared)
{
}

Catalogue::~Catalogue()
{
    m_session.reset();
    if (m_db && m_db->connected()) {
        // An exception leaving a destructor would end the program, so a failed close is swallowed.
        try {
            m_db->close();
        } catch (const dbkit::Error&) {
        }
    }
}

void Catalogue::connect()
{
    // The old session was built on the old database and must be gone before that is replaced.
    m_session.reset();
    m_db = std::make_unique<dbkit::Database>();
    m_db->setDatabaseName(m_connection.database);
    QStringList params;
    if (!m_connection.user.isEmpty())
        params << QStringLiteral("user_name=") + m_connection.user;
    if (!m_connection.password.isEmpty())
        params << QStringLiteral("password=") + m_connection.password;
    if (!m_connection.role.isEmpty())
        params << QStringLiteral("sql_role_name=") + m_connection.role;
    m_db->setParams(params);
    m_db->setLoginPrompt(false);
    m_tr = new dbkit::Transaction(m_db.get(), m_db.get());
    m_db->connect();
    m_tr->start();
    m_since.start();
    // Asks the server which role is really in force, since naming one at attach does not prove it
    // was granted. Names are compared without regard to case, and an empty requested role never
    // counts as the reader's.
    const Rows role = select(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE"), {});
    m_readerRole = !role.isEmpty() && text(role.first().value(0)).compare(m_connection.role, Qt::CaseInsensitive) == 0
        && !m_connection.role.isEmpty();
    m_session = std::make_unique<copycat::DbkitSession>(*m_db);
}

bool Catalogue::connected() const
{
    // m_db is tested first, so this can be asked before the first connect(). An attachment without
    // an active transaction counts as not connected.
    return m_db && m_db->connected() && m_tr && m_tr->active();
}

void Catalogue::endRequest()
{
    // A transaction per request would cost a commit (a forced write of the
    // transaction inventory) per search and serialize the workers on it; one
    // kept for a second at most still frees old record versions at once for
    // any garbage collection that matters.
    if (m_tr && m_tr->active() && m_since.elapsed() >= kTransactionMs) {
        m_tr->commitRetaining();
        m_since.restart();
    }
}

Catalogue::Rows Catalogue::select(const QString& sql, const QList<QVariant>& values, int limit)
{
    Rows rows;
    std::unique_ptr<dbkit::sqlexec::Result> r = dbkit::sqlexec::run(m_db.get(), sql, values);
    while ((limit < 0 || rows.size() < limit) && r->next())
        rows << r->row();
    return rows;
}

Hits Catalogue::quickFind(int criterion, const QString& text, int wanted)
{
    const QString fin = upperPattern(text);
    // Criteria run from 0 to 13; anything else, or a pattern with nothing in it, finds nothing
    // without touching the database.
    if (fin.isEmpty() || criterion < 0 || criterion >= 14)
        return {};
    // A book found twice (two matching authors) is one line; one more book
    // than wanted says whether there are more.
    Hits hits;
    // The key includes wanted, because the same search cut at another length is another answer.
    // The pattern goes in last: it may hold percent signs, and a later arg() would take something
    // like %1 in it for a place to fill.
    const QString key = QStringLiteral("%1 %2 %3").arg(criterion).arg(wanted).arg(fin);
    if (m_shared) {
        if (const auto kept = m_shared->find(key)) {
            hits.codes = kept->first;
            hits.more = kept->second;
            return hits;
        }
    }
    // Taken only once the cache has no answer. It is declared before the query result and so
    // released after it, on an exception as well.
    HitCache::Pass pass(m_shared);
    QSet<int> seen;
    std::unique_ptr<dbkit::sqlexec::Result> r = dbkit::sqlexec::run(m_db.get(), kFind, {criterion, fin});
    while (r->next()) {
        const int code = r->row().value(0).toInt();
        if (seen.contains(code))
            continue;
        // With wanted 2 and rows 5, 5, 9, 12 the second 5 is skipped, 5 and 9 are kept, and 12
        // only sets more. Reading stops there.
        if (hits.codes.size() == wanted) {
            hits.more = true;
            break;
        }
        seen.insert(code);
        hits.codes << code;
    }
    r.reset();
    if (m_shared)
        m_shared->store(key, hits.codes, hits.more);
    return hits;
}

Hits Catalogue::advanced(const AdvancedQuery& q, int wanted)
{
    using data::SearchTerm;
    auto found = [](int criterion, const QString& v) {
        const QString t = v.trimmed();
        return SearchTerm::found(criterion, t.isEmpty() ? QStringList() : QStringList{t});
    };
    QList<SearchTerm> terms = {
        found(data::kByAuthor, q.author),
        found(data::kByPublisher, q.publisher),
        found(data::kByEdition, q.edition),
        found(data::kByHeading, q.heading),
        found(data::kBySeries, q.series),
        found(data::kByAuthorSign, q.sign),
        found(data::kByInventoryNumber, q.inventory),
        SearchTerm::contains(data::BookColumn::Index, q.index.trimmed()),
        SearchTerm::contains(data::BookColumn::PaddingIndex, q.paddingIndex.trimmed()),
        SearchTerm::contains(data::BookColumn::Summary, q.summary.trimmed()),
        SearchTerm::yearRange(q.yearFrom.trimmed(), data::YearOperator::GreaterOrEqual, data::YearConnective::And,
                              data::YearOperator::LessOrEqual, q.yearTo.trimmed()),
    };
    const data::BoundStatement s = data::searchStatement(q.title.trimmed(), terms);
    // The statement comes with named parameters while select() takes values by position, so the
    // values are laid out in the order bindOrder() gives the names.
    const dbkit::ParsedSql parsed(QStringLiteral("SELECT S.CODE_BOOK FROM (") + s.sql + QStringLiteral(") S"));
    QList<QVariant> values;
    for (const QString& name : parsed.bindOrder())
        values << s.params.value(name);
    Hits hits;
    // One row more than wanted shows whether there are more: at wanted 100, a 101st row sets more
    // and is then dropped.
    for (const QList<QVariant>& row : select(parsed.positional(), values, wanted + 1))
        hits.codes << row.value(0).toInt();
    hits.more = hits.codes.size() > wanted;
    if (hits.more)
        hits.codes.removeLast();
    return hits;
}

QList<BookLine> Catalogue::lines(const QList<int>& codes)
{
    const QList<int> page = codes.mid(0, kPageSize);
    if (page.isEmpty())
        return {};
    QHash<int, BookLine> kept;
    QList<int> missing;
    for (int code : page) {
        if (const std::optional<BookLine> l = m_shared ? m_shared->line(code) : std::nullopt)
            kept.insert(code, *l);
        else
            missing << code;
    }
    QHash<int, BookLine> byCode = missing.isEmpty() ? QHash<int, BookLine>() : readLines(missing);
    if (m_shared)
        for (const BookLine& l : std::as_const(byCode))
            m_shared->storeLine(l);
    // The cached lines join after the store loop, so they are not written back to the cache they
    // came from.
    byCode.insert(kept);
    QList<BookLine> out;
    // A hash has no order, so the page's own order is restored here; a code with no line is
    // skipped, and the page comes out shorter.
    for (int code : page)
        if (byCode.contains(code))
            out << byCode.value(code);
    return out;
}

QHash<int, BookLine> Catalogue::readLines(const QList<int>& page)
{
    const QList<QVariant> values = codeValues(page);
    QHash<int, BookLine> byCode;
    for (const QList<QVariant>& r : select(
             QStringLiteral("SELECT B.CODE_BOOK, B.NAME_BOOK, P.PUBLISHING_HOUSE, Y.\"YEAR\", B.AMOUNT_COPIES, B.INDE_, "
                            "S.AUTORS_SIGN FROM T_BOOKS B "
                            "LEFT JOIN T_PUBLISHING_HOUSE P ON P.CODE_PUBLISHING = B.CODE_PUBLISHING "
                            "LEFT JOIN T_YEAR Y ON Y.CODE_YEAR = B.CODE_YEAR "
                            "LEFT JOIN T_AUTORS_SIGN S ON S.CODE_AUTORS_SIGN = B.CODE_AUTOR_SIGN "
                            "WHERE B.CODE_BOOK IN ")
                 + codeList(),
             values)) {
        BookLine l;
        l.code = r.value(0).toInt();
        l.title = text(r.value(1));
        l.publisher = text(r.value(2));
        l.year = r.value(3).toInt();
        l.copies = r.value(4).toInt();
        l.index = text(r.value(5));
        l.sign = text(r.value(6));
        byCode.insert(l.code, l);
    }
    // Authors come in a query of their own: joined to the first, a book with three authors would
    // come back as three rows.
    for (const QList<QVariant>& r : select(
             QStringLiteral("SELECT L.CODE_BOOK, A.AUTOR, C.CATEGORY_AUT FROM T_AUTORS_BOOK L "
                            "JOIN T_AUTORS A ON A.CODE_AUTOR = L.CODE_AUTOR "
                            "LEFT JOIN T_CATEGORY_AUT C ON C.CODE_CATEGORY_AUT = L.CODE_CATEGORY_AUT "
                            "WHERE L.CODE_BOOK IN ")
                 + codeList(),
             values)) {
        const auto it = byCode.find(r.value(0).toInt());
        if (it != byCode.end() && !text(r.value(1)).isEmpty())
            it->authors.append({text(r.value(1)), text(r.value(2))});
    }
    for (const QList<QVariant>& r :
         // By book first: ordered by the number alone the server walks the
         // whole index of numbers (every copy in the catalogue) to give the
         // few of the page in order, 18 ms a page at 10^6 books.
         select(QStringLiteral("SELECT CODE_BOOK, INV_NUMBER FROM T_BETW_INV_NUMBER WHERE CODE_BOOK IN ") + codeList()
                    + QStringLiteral(" ORDER BY CODE_BOOK, INV_NUMBER"),
                values)) {
        const auto it = byCode.find(r.value(0).toInt());
        if (it != byCode.end() && !text(r.value(1)).isEmpty())
            it->inventoryNumbers << text(r.value(1));
    }
    return byCode;
}

std::optional<BookPage> Catalogue::book(int code)
{
    // A book's own page is always read afresh.
    const QHash<int, BookLine> read = readLines({code});
    const QList<BookLine> line = read.values();
    if (line.isEmpty())
        return std::nullopt;
    BookPage p;
    p.line = line.first();
    const Rows own = select(QStringLiteral("SELECT I.ISSUE, B.AMOUNT_PAGES, B.AMOUNT_VOLUMES, B.PADDING_INDEX, "
                                           "B.SUMMARY, B.NOTE FROM T_BOOKS B "
                                           "LEFT JOIN T_ISSUE I ON I.CODE_ISSUE = B.CODE_ISSUE WHERE B.CODE_BOOK = ?"),
                            {code});
    if (own.isEmpty())
        return std::nullopt;
    const QList<QVariant>& r = own.first();
    p.edition = text(r.value(0));
    p.pages = r.value(1).toInt();
    p.volumes = text(r.value(2));
    p.paddingIndex = text(r.value(3));
    p.summary = text(r.value(4));
    p.note = text(r.value(5));
    auto list = [&](const QString& sql) {
        QStringList values;
        for (const QList<QVariant>& row : select(sql, {code}))
            if (!text(row.value(0)).isEmpty())
                values << text(row.value(0));
        return values;
    };
    p.series = list(QStringLiteral("SELECT S.SERIES FROM T_BETW_SERIES L JOIN T_SERIES S ON S.CODE_SERIES = "
                                   "L.CODE_SERIES WHERE L.CODE_BOOK = ?"));
    p.headings = list(QStringLiteral("SELECT H.HEADING FROM T_BETW_HEADING L JOIN T_HEADING H ON H.CODE_HEADING = "
                                     "L.CODE_HEADING WHERE L.CODE_BOOK = ?"));
    p.subjects = list(QStringLiteral("SELECT P.PREDMET FROM T_BETW_PREDMET L JOIN T_PREDMET P ON P.CODE_PREDMET = "
                                     "L.CODE_PREDMET WHERE L.CODE_BOOK = ?"));
    p.isbns = list(QStringLiteral("SELECT ISBN FROM T_BOOK_ISBN WHERE CODE_BOOK = ?"));
    return p;
}

// Gives the codes sorted ascending, as evaluate() needs for its set operations. tooMany is only
// ever set to true here, so the caller clears it beforehand.
QList<int> Catalogue::termCodes(CqlIndex index, const QString& term, bool* tooMany)
{
    QList<int> codes;
    if (index == CqlIndex::Isbn) {
        // The number is brought to its thirteen-digit form to match the ISBN13 column. What cannot
        // be converted finds no book and is no error.
        const QString isbn13 = marc::isbn::toIsbn13(marc::isbn::clean(term));
        if (isbn13.isEmpty())
            return codes;
        for (const QList<QVariant>& r :
             select(QStringLiteral("SELECT DISTINCT I.CODE_BOOK FROM T_BOOK_ISBN I JOIN T_BOOKS B ON B.CODE_BOOK = "
                                   "I.CODE_BOOK WHERE I.ISBN13 = ?"),
                    {isbn13}))
            codes << r.value(0).toInt();
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    QList<int> criteria;
    switch (index) {
    case CqlIndex::Title:
        criteria = {0};
        break;
    case CqlIndex::Author:
        criteria = {4};
        break;
    case CqlIndex::Subject:
        criteria = {7};
        break;
    case CqlIndex::Any:
    case CqlIndex::Isbn:
        criteria = {0, 4, 1, 8, 7};
        break;
    }
    const QString fin = upperPattern(pattern(term));
    // A bare mask would match every book, so it is refused before the query runs, as is a term
    // with nothing in it.
    if (fin.isEmpty() || fin == QStringLiteral("%")) {
        *tooMany = true;
        return codes;
    }
    HitCache::Pass pass(m_shared);
    QSet<int> seen;
    // The criteria share one set, so a book found by title and by author counts once toward the
    // limit. The 200001st distinct code gives the whole term up.
    for (int c : criteria) {
        std::unique_ptr<dbkit::sqlexec::Result> r = dbkit::sqlexec::run(m_db.get(), kFindCodes, {c, fin});
        while (r->next()) {
            seen.insert(r->row().value(0).toInt());
            if (seen.size() > kMaxTermHits) {
                *tooMany = true;
                return {};
            }
        }
    }
    codes = QList<int>(seen.begin(), seen.end());
    std::sort(codes.begin(), codes.end());
    return codes;
}

std::variant<QList<int>, SruDiagnostic> Catalogue::evaluate(const CqlNode& node)
{
    if (node.kind == CqlNode::Kind::Term) {
        // A phrase is searched as one pattern; otherwise each word is looked up by itself. Under
        // All the words are intersected, under the other relations united.
        QStringList parts = {node.term};
        if (node.relation != CqlRelation::Phrase)
            parts = node.term.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QList<int> result;
        bool first = true;
        for (const QString& part : parts) {
            bool tooMany = false;
            const QList<int> codes = termCodes(node.index, part, &tooMany);
            // One word over the limit refuses the whole query, even where another would have
            // narrowed it, since the lists are built in full before they are combined.
            if (tooMany)
                return SruDiagnostic{60, QString::number(kMaxTermHits)};
            // The flag is needed because an empty result proves nothing: when the first word of an
            // All search finds no book, the next must not start the list anew.
            result = first ? codes : node.relation == CqlRelation::All ? intersect(result, codes) : unite(result, codes);
            first = false;
        }
        return result;
    }
    auto left = evaluate(*node.left);
    if (std::holds_alternative<SruDiagnostic>(left))
        return left;
    auto right = evaluate(*node.right);
    if (std::holds_alternative<SruDiagnostic>(right))
        return right;
    const QList<int>& a = std::get<QList<int>>(left);
    const QList<int>& b = std::get<QList<int>>(right);
    switch (node.kind) {
    case CqlNode::Kind::And:
        return intersect(a, b);
    case CqlNode::Kind::Or:
        return unite(a, b);
    // A term has returned above, so what leaves the switch is Not, the books of a without those of
    // b: {3, 7, 9} and {7, 9, 12} leave {3}.
    case CqlNode::Kind::Not:
    case CqlNode::Kind::Term:
        break;
    }
    return subtract(a, b);
}

std::variant<QList<int>, SruDiagnostic> Catalogue::books(const CqlNode& query)
{
    return evaluate(query);
}

std::optional<marc::Record> Catalogue::record(int code, marc::Scheme scheme)
{
    // The session exists only after a successful connect(), which has to come first here and in
    // description().
    return copycat::bookRecord(*m_session, code, scheme);
}

std::optional<marc::BookDescription> Catalogue::description(int code)
{
    copycat::CatalogueStore store(*m_session);
    const std::optional<copycat::CatalogueStore::Stored> s = store.read(code);
    if (!s)
        return std::nullopt;
    return s->book;
}

} // namespace web
