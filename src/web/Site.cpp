/*
 * Turns one request into one response: the method and query are checked first, then the path picks
 * a handler, and a handler ends in an HTML page, JSON or an error response. Searches validate
 * their parameters, ask the catalogue for a list of book codes long enough for the wanted page,
 * and pass that list to a shared step which cuts out the page and fetches display lines for it
 * alone. The HTML and JSON forms of a search share this path and part only when the body is
 * written. No state is kept here between requests beyond the reference to the catalogue.
 */
#include "web/Site.h"

#include "web/Pages.h"
#include "web/Sru.h"

#include "data/DM.h"
#include "data/SearchFilter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

namespace web {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so a caller must test the
// sign before using the result.
int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes percent-encoding into raw bytes first and reads UTF-8 only at the end, because one letter
// may span several escapes: "%D0%90" becomes the bytes 208 (13 * 16 + 0) and 144, which together
// are one Cyrillic letter. A cut escape such as "%D" at the end, a bad digit, broken UTF-8 or a
// control character other than tab gives nullopt.
std::optional<QString> decode(const QByteArray& part)
{
    QByteArray bytes;
    bytes.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            if (i + 2 >= part.size())
                return std::nullopt;
            const int h = hex(part[i + 1]);
            const int l = hex(part[i + 2]);
            if (h < 0 || l < 0)
                return std::nullopt;
            bytes += char(h * 16 + l);
            i += 2;
        } else {
            bytes += c;
        }
    }
    // Stateless makes a sequence cut off at the end of the input an error instead of something
    // held back for a next call. The result goes into a QString before hasError is asked, since
    // the conversion runs only on that assignment.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    // Control characters have no place in a search; a NUL would cut a C string.
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 && ch != u'\t')
            return std::nullopt;
    return text;
}

// The first parameter of that name wins when it is repeated. A missing one and an empty one both
// come back empty, so callers here treat them alike.
QString value(const QList<std::pair<QString, QString>>& params, const char* name)
{
    for (const auto& [k, v] : params)
        if (k == QLatin1String(name))
            return v;
    return {};
}

// Escapes "&", "=", "+" and "%" too, so that a value put in a link comes back from parseQuery as
// one piece.
QString encoded(const QString& v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

// The 1-based page asked for; nullopt when the parameter is not a number.
std::optional<int> pageNumber(const QString& text)
{
    // No parameter means the first page; "0", "-3", "abc" and a number too large for int are all
    // refused.
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int page = text.toInt(&ok);
    if (!ok || page < 1)
        return std::nullopt;
    return page;
}

// Books a search reads for `page`: through that page, and far enough
// ahead to count a short list whole.
int wanted(int page)
{
    // The page is capped before the multiplication, so a huge page number can neither overflow the
    // product nor ask the catalogue for an unbounded read.
    return std::max(std::min(page, kMaxPage) * kPageSize, kCountAhead);
}

Response html(int status, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    return r;
}

Response tooLongPattern()
{
    return html(400, errorPage(QStringLiteral("Слишком длинный запрос"),
                               QStringLiteral("Запрос может содержать не больше %1 знаков.").arg(kPatternCapacity)));
}

// One book of the JSON answer. A year of 0 is written as null, so clients don't take it for a real
// year; the url is relative to the site's root.
QJsonObject lineJson(const BookLine& l)
{
    QJsonArray authors;
    for (const Author& a : l.authors)
        authors.append(a.name);
    return QJsonObject{{QStringLiteral("code"), l.code},
                       {QStringLiteral("title"), l.title},
                       {QStringLiteral("authors"), authors},
                       {QStringLiteral("publisher"), l.publisher},
                       {QStringLiteral("year"), l.year ? QJsonValue(l.year) : QJsonValue()},
                       {QStringLiteral("copies"), l.copies},
                       {QStringLiteral("inventoryNumbers"), QJsonArray::fromStringList(l.inventoryNumbers)},
                       {QStringLiteral("index"), l.index},
                       {QStringLiteral("authorSign"), l.sign},
                       {QStringLiteral("url"), QStringLiteral("/book/%1").arg(l.code)}};
}

} // namespace

// Splits on "&" and "=" before decoding, so an escaped "%26" or "%3D" stays inside its value.
// Empty parts, as in "a=1&&b=2", are skipped, and one bad part refuses the whole query.
std::optional<QList<std::pair<QString, QString>>> parseQuery(const QByteArray& query)
{
    QList<std::pair<QString, QString>> params;
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty())
            continue;
        // Only the first "=" divides: "q=a=b" gives the value "a=b", and "q" alone gives an empty
        // value.
        const qsizetype eq = part.indexOf('=');
        const std::optional<QString> key = decode(eq < 0 ? part : part.left(eq));
        const std::optional<QString> val = decode(eq < 0 ? QByteArray() : part.mid(eq + 1));
        if (!key || !val)
            return std::nullopt;
        params.append({*key, *val});
    }
    return params;
}

// A status without a case of its own is answered as 500, whatever number was passed in.
Response errorResponse(int status)
{
    switch (status) {
    case 400:
        return html(400, errorPage(QStringLiteral("Неверный запрос"),
                                   QStringLiteral("Адрес страницы искажён. Начните поиск заново.")));
    case 404:
        return html(404, errorPage(QStringLiteral("Страница не найдена"),
                                   QStringLiteral("Такой страницы или книги в каталоге нет.")));
    case 405:
        return html(405, errorPage(QStringLiteral("Действие недоступно"),
                                   QStringLiteral("Каталог открыт только для просмотра.")));
    case 413:
        return html(413, errorPage(QStringLiteral("Слишком большой запрос"),
                                   QStringLiteral("Запрос превышает допустимый размер.")));
    case 429:
        return html(429, errorPage(QStringLiteral("Слишком много запросов"),
                                   QStringLiteral("С вашего адреса приходит слишком много запросов. Подождите "
                                                  "немного и повторите поиск.")));
    case 503:
        return html(503, errorPage(QStringLiteral("Каталог временно недоступен"),
                                   QStringLiteral("Повторите поиск через несколько минут.")));
    default:
        break;
    }
    return html(500, errorPage(QStringLiteral("Ошибка"), QStringLiteral("Запрос не выполнен. Повторите его позже.")));
}

Response Site::handle(const Request& request)
{
    if (request.method != "GET" && request.method != "HEAD")
        return errorResponse(405);
    const std::optional<QList<std::pair<QString, QString>>> params = parseQuery(request.query);
    if (!params)
        return errorResponse(400);
    Response r;
    // On /json a non-empty q chooses the quick search; without it the same address takes the
    // advanced fields.
    if (request.path == QLatin1String("/"))
        r = search(*params, false);
    else if (request.path == QLatin1String("/json"))
        r = value(*params, "q").isEmpty() ? advanced(*params, true) : search(*params, true);
    else if (request.path == QLatin1String("/advanced"))
        r = advanced(*params, false);
    else if (request.path.startsWith(QLatin1String("/book/")))
        r = book(request.path.mid(6));
    else if (request.path == QLatin1String("/sru"))
        r = sru(m_catalogue, *params, request.host);
    else
        r = errorResponse(404);
    m_catalogue.endRequest();
    return r;
}

// Shared end of both searches. The list in hits may run beyond the page or stop short of it, so
// the page number is fitted to what was found before anything is cut; htmlPage is called only when
// HTML is wanted, with a view that lives just for the call.
Response Site::results(const Hits& hits, int page, const QString& link, const QString& heading, bool json,
                       const std::function<QByteArray(const ResultsView*)>& htmlPage)
{
    ResultsView v;
    v.heading = heading;
    v.found = int(hits.codes.size());
    v.more = hits.more;
    // Rounds up, and keeps at least one page for an empty result. With a page size of 20, 41 codes
    // would give (41 + 19) / 20 = 3 pages.
    v.pages = std::max(1, int((hits.codes.size() + kPageSize - 1) / kPageSize));
    // A page past the end shows the last one; past what was read, the
    // pages go on as long as books do.
    if (hits.more && v.pages < kMaxPage)
        v.pages = std::max(v.pages, page + 1);
    v.page = std::min(page, v.pages);
    // The same offset, (page - 1) * kPageSize, serves the printed number and the cut below, with 1
    // added for the reader; change both together or the numbering drifts from the lines.
    v.first = (v.page - 1) * kPageSize + 1;
    v.lines = m_catalogue.lines(hits.codes.mid((v.page - 1) * kPageSize, kPageSize));
    v.pageLink = link;
    if (!json)
        return html(200, htmlPage(&v));
    QJsonArray books;
    for (const BookLine& l : v.lines)
        books.append(lineJson(l));
    Response r;
    r.contentType = "application/json; charset=utf-8";
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("found"), v.found},
                                       {QStringLiteral("more"), v.more},
                                       {QStringLiteral("page"), v.page},
                                       {QStringLiteral("pages"), v.pages},
                                       {QStringLiteral("next"), v.page < v.pages},
                                       {QStringLiteral("pageSize"), kPageSize},
                                       {QStringLiteral("books"), books}})
                 .toJson(QJsonDocument::Compact);
    return r;
}

Response Site::search(const QList<std::pair<QString, QString>>& params, bool json)
{
    const QString q = value(params, "q");
    const QString critText = value(params, "crit");
    bool ok = true;
    const int crit = critText.isEmpty() ? 0 : critText.toInt(&ok);
    const std::optional<int> page = pageNumber(value(params, "page"));
    // The criterion must lie in 0 to 13, and a missing one counts as 0. The range is checked here,
    // before the number reaches the catalogue.
    if (!ok || crit < 0 || crit >= 14 || !page)
        return errorResponse(400);
    if (q.size() > kPatternCapacity)
        return tooLongPattern();
    // A blank pattern is the plain home page for a browser, but a bad request for a JSON client,
    // which has no form to show.
    if (q.trimmed().isEmpty()) {
        if (json)
            return errorResponse(400);
        return html(200, searchPage(q, crit, nullptr));
    }
    const Hits hits = m_catalogue.quickFind(crit, q.trimmed(), wanted(*page));
    const QString link = QStringLiteral("/?q=%1&crit=%2&page=").arg(encoded(q)).arg(crit);
    const QString heading = QStringLiteral("Результаты поиска «%1»").arg(q.trimmed());
    return results(hits, *page, link, heading, json,
                   [&](const ResultsView* v) { return searchPage(q, crit, v); });
}

Response Site::advanced(const QList<std::pair<QString, QString>>& params, bool json)
{
    AdvancedQuery a;
    // Ties each parameter name to the member it fills, so a new field needs one row here; the loop
    // below then reads it, checks its length and adds it to the link.
    const std::pair<const char*, QString*> fields[] = {
        {"title", &a.title},     {"author", &a.author},       {"publisher", &a.publisher}, {"edition", &a.edition},
        {"heading", &a.heading}, {"series", &a.series},       {"sign", &a.sign},           {"inv", &a.inventory},
        {"index", &a.index},     {"padding", &a.paddingIndex}, {"summary", &a.summary},    {"from", &a.yearFrom},
        {"to", &a.yearTo},
    };
    QString link = json ? QStringLiteral("/json?") : QStringLiteral("/advanced?");
    for (const auto& [name, field] : fields) {
        *field = value(params, name);
        if (field->size() > kPatternCapacity)
            return tooLongPattern();
        if (!field->isEmpty())
            link += QStringLiteral("%1=%2&").arg(QLatin1String(name), encoded(*field));
    }
    link += QStringLiteral("page=");
    const std::optional<int> page = pageNumber(value(params, "page"));
    if (!page)
        return errorResponse(400);
    if (a.isEmpty()) {
        if (json)
            return errorResponse(400);
        return html(200, advancedPage(a, nullptr));
    }
    // A blank year is no limit and passes. On a bad one the HTML reader gets the form back with
    // the fields as typed and the problem named, while a JSON client gets the error page.
    for (const QString* year : {&a.yearFrom, &a.yearTo}) {
        bool ok = true;
        if (!year->trimmed().isEmpty())
            year->trimmed().toInt(&ok);
        if (!ok) {
            const QString problem = QStringLiteral("Год записывается цифрами, например 1998.");
            if (json)
                return html(400, errorPage(QStringLiteral("Неверный год"), problem));
            return html(400, advancedPage(a, nullptr, problem));
        }
    }
    const Hits hits = m_catalogue.advanced(a, wanted(*page));
    return results(hits, *page, link, QStringLiteral("Результаты расширенного поиска"), json,
                   [&](const ResultsView* v) { return advancedPage(a, v); });
}

Response Site::book(const QString& code)
{
    bool ok = false;
    const int c = code.toInt(&ok);
    // toInt would accept a leading plus, so it is refused by hand: "/book/+5" is a 404 and not a
    // second address of book 5.
    if (!ok || c <= 0 || code.startsWith(QLatin1Char('+')))
        return errorResponse(404);
    const std::optional<BookPage> b = m_catalogue.book(c);
    if (!b)
        return errorResponse(404);
    return html(200, bookPage(*b));
}

} // namespace web
