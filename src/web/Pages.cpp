/*
 * Builds the HTML pages of the catalogue as UTF-8 bytes, from data the caller has already fetched.
 * The four public page functions each assemble a body and hand it to page(), which adds the
 * document frame, the style and the header. Search results go through resultsHtml, shared by the
 * simple and the advanced search, and rows of a description list go through item. Plain text is
 * escaped at the point where it enters markup, so helpers differ in whether they take or return
 * text or HTML, and mixing the two would escape twice or not at all.
 */
#include "web/Pages.h"

#include "data/Criteria.h"

#include <QStringList>

namespace web {

namespace {

// Put into every page inside a style element. The class names here are repeated in the markup of
// the functions below, so renaming one means changing both places.
const char kStyle[] = R"(
*{box-sizing:border-box}
html{font-family:"DejaVu Sans","Liberation Sans",Arial,sans-serif;font-size:100%;line-height:1.5;color:#1b1b1b;background:#fff}
body{margin:0}
header{background:#17365d;color:#fff;padding:.6rem 1rem}
header a{color:#fff;text-decoration:none;font-weight:bold;font-size:1.15rem}
main{max-width:60rem;margin:0 auto;padding:1rem}
h1{font-size:1.5rem;margin:.5rem 0 1rem}
h2{font-size:1.2rem;margin:1.5rem 0 .5rem}
h3{font-size:1.05rem;margin:0 0 .25rem}
a{color:#0b4f9c}
a:focus,input:focus,select:focus,button:focus{outline:3px solid #f0a500;outline-offset:2px}
form.search{display:flex;flex-wrap:wrap;gap:.5rem 1rem;align-items:flex-end}
form .field{display:flex;flex-direction:column;flex:1 1 14rem;min-width:0}
form .field.wide{flex:3 1 20rem}
label{font-weight:bold;margin-bottom:.2rem}
input,select,button{font:inherit;font-size:1rem;padding:.5rem;border:1px solid #555;border-radius:4px;background:#fff;color:#1b1b1b;max-width:100%}
button{background:#17365d;color:#fff;border-color:#17365d;cursor:pointer;padding:.5rem 1.2rem}
fieldset{border:1px solid #999;border-radius:4px;margin:0 0 1rem;padding:.5rem 1rem 1rem;display:flex;flex-wrap:wrap;gap:.5rem 1rem}
legend{font-weight:bold;padding:0 .3rem}
ol.results{padding-left:2rem}
ol.results>li{margin:0 0 1rem;padding-bottom:.75rem;border-bottom:1px solid #ccc}
dl{margin:.25rem 0;display:grid;grid-template-columns:max-content 1fr;gap:.1rem .75rem}
dt{color:#444}
dd{margin:0;overflow-wrap:anywhere}
.authors{margin:0;font-style:italic}
nav.pages{display:flex;flex-wrap:wrap;gap:1rem;align-items:center;margin:1rem 0}
.note{color:#444}
.problem{border-left:4px solid #b00020;padding:.5rem 1rem;background:#fff4f4}
@media (max-width:30rem){dl{grid-template-columns:minmax(6.5rem,38%) 1fr}main{padding:.6rem}ol.results{padding-left:1.6rem}}
)";

// The title is plain text and is escaped here; the body is finished HTML and goes in as it stands,
// so callers must have escaped the values inside it.
QString page(const QString& title, const QString& body)
{
    // All three values go in through one arg() call, which fills the markers in a single pass. A
    // percent sign in the CSS (100%) or in a book's text is therefore not taken for a marker, as
    // it could be with chained calls.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head>\n<body>\n"
                          "<header><a href=\"/\">Каталог библиотеки</a></header>\n"
                          "<main id=\"main\">\n%3</main>\n</body>\n</html>\n")
        .arg(htmlEscape(title), QString::fromUtf8(kStyle), body);
}

// Gives plain text; resultsHtml escapes the joined string.
QString authorNames(const QList<Author>& authors)
{
    QStringList names;
    for (const Author& a : authors)
        names << a.name;
    return names.join(QStringLiteral("; "));
}

QString item(const QString& term, const QString& value)
{
    // An empty value yields no row at all, so callers can list every field without testing each
    // one.
    if (value.isEmpty())
        return {};
    return QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(htmlEscape(term), htmlEscape(value));
}

// An absent part leaves no stray space: "84" and "T53" give "84 T53", and "84" alone stays "84".
QString shelfMark(const BookLine& l)
{
    QStringList parts;
    if (!l.index.isEmpty())
        parts << l.index;
    if (!l.sign.isEmpty())
        parts << l.sign;
    return parts.join(QStringLiteral(" "));
}

// Gives the rows without the surrounding dl, which the caller writes.
QString lineItems(const BookLine& l)
{
    QString s;
    s += item(QStringLiteral("Издательство"), l.publisher);
    // A year of 0 means unknown and is turned into an empty string, so that item() drops the row.
    // The copies row below always appears, since its text is never empty, even for 0 copies.
    s += item(QStringLiteral("Год"), l.year ? QString::number(l.year) : QString());
    s += item(QStringLiteral("В фонде"), QStringLiteral("%1 экз.").arg(l.copies));
    s += item(QStringLiteral("Инвентарные номера"), l.inventoryNumbers.join(QStringLiteral(", ")));
    s += item(QStringLiteral("Шифр"), shelfMark(l));
    return s;
}

QString resultsHtml(const ResultsView& r)
{
    QString s;
    s += QStringLiteral("<section aria-labelledby=\"found\">\n<h2 id=\"found\">%1</h2>\n").arg(htmlEscape(r.heading));
    // This early return has to close the section itself, as the closing tag at the end of the
    // function is not reached.
    if (r.found == 0) {
        s += QStringLiteral("<p>Ничего не найдено. Проверьте написание или выберите другое поле поиска.</p>\n</section>\n");
        return s;
    }
    // With more set, found is a lower bound and the number of pages is not final, so the sentence
    // says "more than" and leaves the page total out. Otherwise both are exact and are shown.
    if (r.more)
        s += QStringLiteral("<p>Найдено больше %1 книг. Страница %2.</p>\n").arg(r.found).arg(r.page);
    else
        s += QStringLiteral("<p>Найдено книг: %1. Страница %2 из %3.</p>\n").arg(r.found).arg(r.page).arg(r.pages);
    // Tells the reader why the list stops although more books match.
    if (r.more && r.page >= kMaxPage)
        s += QStringLiteral("<p class=\"note\">Дальше %1-й страницы список не продолжается: уточните запрос.</p>\n")
                 .arg(kMaxPage);
    // The start attribute lets the numbering run on across pages: with first at 21, the list
    // begins at 21 and not at 1.
    s += QStringLiteral("<ol class=\"results\" start=\"%1\">\n").arg(r.first);
    for (const BookLine& l : r.lines) {
        // The code is a number and needs no escaping. The title is filled in last, so a percent
        // sign inside it is not read as a marker. A book without a title gets a placeholder, or
        // its link would have no text to click.
        s += QStringLiteral("<li><h3><a href=\"/book/%1\">%2</a></h3>\n").arg(l.code).arg(htmlEscape(l.title.isEmpty() ? QStringLiteral("(без названия)") : l.title));
        if (!l.authors.isEmpty())
            s += QStringLiteral("<p class=\"authors\">%1</p>\n").arg(htmlEscape(authorNames(l.authors)));
        s += QStringLiteral("<dl>%1</dl></li>\n").arg(lineItems(l));
    }
    s += QStringLiteral("</ol>\n");
    // A single page gets no navigation. Otherwise the first page has no previous link and the last
    // has no next link.
    if (r.pages > 1) {
        s += QStringLiteral("<nav class=\"pages\" aria-label=\"Страницы результатов\">\n");
        if (r.page > 1)
            s += QStringLiteral("<a href=\"%1%2\" rel=\"prev\">← Предыдущая страница</a>\n")
                     .arg(htmlEscape(r.pageLink))
                     .arg(r.page - 1);
        // The total is left out here for the same reason as in the sentence above the list.
        s += r.more ? QStringLiteral("<span>Страница %1</span>\n").arg(r.page)
                    : QStringLiteral("<span>Страница %1 из %2</span>\n").arg(r.page).arg(r.pages);
        if (r.page < r.pages)
            s += QStringLiteral("<a href=\"%1%2\" rel=\"next\">Следующая страница →</a>\n")
                     .arg(htmlEscape(r.pageLink))
                     .arg(r.page + 1);
        s += QStringLiteral("</nav>\n");
    }
    s += QStringLiteral("</section>\n");
    return s;
}

// The name doubles as the id that the label points to, so it must be unique on the page. The label
// and the value are escaped here, but extra is raw attribute markup and has to begin with a space,
// because it follows the closing quote of value directly.
QString textField(const char* name, const QString& label, const QString& value, const QString& extra = {})
{
    // The fifth marker receives an empty string, so the class is plain "field".
    return QStringLiteral("<div class=\"field%5\"><label for=\"%1\">%2</label>"
                          "<input id=\"%1\" name=\"%1\" type=\"text\" maxlength=\"250\" value=\"%3\"%4></div>\n")
        .arg(QLatin1String(name), htmlEscape(label), htmlEscape(value), extra, QString());
}

} // namespace

// Makes text fit for element content and for attribute values in either kind of quotes. The input
// is read once and the output is never read again, so the ampersands it writes are not escaped in
// turn: a<b & c becomes a&lt;b &amp; c. Text that is already escaped would change again, so it
// must be applied once.
QString htmlEscape(const QString& text)
{
    QString out;
    // Leaves room for a few escapes; the string still grows if there are more.
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            // Surrogate halves pass through here one after the other, so characters outside the
            // basic plane stay whole.
            out += c;
        }
    }
    return out;
}

// A null results pointer gives the form alone, without a results section. The query is plain text
// and is put back into the input, so the reader can amend it.
QByteArray searchPage(const QString& q, int crit, const ResultsView* results)
{
    QString options;
    const QStringList items = data::criterionItems();
    // The option value is the position in criterionItems(), and that number is what the form sends
    // as crit. Reordering the list would change the meaning of links already saved. A crit outside
    // the list marks no option as selected.
    for (int i = 0; i < items.size(); ++i)
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(i)
                       .arg(i == crit ? QStringLiteral(" selected") : QString(), htmlEscape(items[i].trimmed()));
    QString body = QStringLiteral(
                       "<h1>Поиск в каталоге</h1>\n"
                       "<form class=\"search\" method=\"get\" action=\"/\" role=\"search\">\n"
                       "<div class=\"field wide\"><label for=\"q\">Что искать</label>"
                       "<input id=\"q\" name=\"q\" type=\"search\" maxlength=\"250\" value=\"%1\" "
                       "placeholder=\"например, Война и мир\"></div>\n"
                       "<div class=\"field\"><label for=\"crit\">Где искать</label>"
                       "<select id=\"crit\" name=\"crit\">%2</select></div>\n"
                       "<div><button type=\"submit\">Найти</button></div>\n</form>\n"
                       "<p><a href=\"/advanced\">Расширенный поиск</a></p>\n")
                       .arg(htmlEscape(q), options);
    if (results)
        body += resultsHtml(*results);
    // Left unescaped on purpose, since page() escapes the title.
    const QString title = q.isEmpty() ? QStringLiteral("Поиск в каталоге") : q + QStringLiteral(" — поиск в каталоге");
    return page(title, body).toUtf8();
}

// The form sends its fields by GET to the same address, and each input shows again what was typed.
// A problem text, when present, stands above the form as an alert; results and problem are
// independent of each other.
QByteArray advancedPage(const AdvancedQuery& a, const ResultsView* results, const QString& problem)
{
    QString body = QStringLiteral("<h1>Расширенный поиск</h1>\n"
                                  "<p>Заполните одно или несколько полей: найдутся книги, которые подходят под все "
                                  "условия сразу. Достаточно части слова.</p>\n");
    if (!problem.isEmpty())
        body += QStringLiteral("<p class=\"problem\" role=\"alert\">%1</p>\n").arg(htmlEscape(problem));
    body += QStringLiteral("<form method=\"get\" action=\"/advanced\" role=\"search\">\n"
                           "<fieldset><legend>Книга</legend>\n");
    // The first argument is the parameter name in the address, so changing one also changes what
    // the request handler receives.
    body += textField("title", QStringLiteral("Название"), a.title);
    body += textField("author", QStringLiteral("Автор"), a.author);
    body += textField("publisher", QStringLiteral("Издательство"), a.publisher);
    body += textField("edition", QStringLiteral("Издание"), a.edition);
    body += textField("series", QStringLiteral("Серия"), a.series);
    body += textField("heading", QStringLiteral("Рубрика"), a.heading);
    body += textField("summary", QStringLiteral("Аннотация"), a.summary);
    body += QStringLiteral("</fieldset>\n<fieldset><legend>Год издания</legend>\n");
    // inputmode merely suggests a numeric keyboard; the field still accepts any text, which is why
    // the years are kept as strings.
    body += textField("from", QStringLiteral("Год с"), a.yearFrom, QStringLiteral(" inputmode=\"numeric\""));
    body += textField("to", QStringLiteral("Год по"), a.yearTo, QStringLiteral(" inputmode=\"numeric\""));
    body += QStringLiteral("</fieldset>\n<fieldset><legend>Шифр и экземпляры</legend>\n");
    body += textField("index", QStringLiteral("Индекс"), a.index);
    body += textField("padding", QStringLiteral("Дополнительный индекс"), a.paddingIndex);
    body += textField("sign", QStringLiteral("Авторский знак"), a.sign);
    body += textField("inv", QStringLiteral("Инвентарный номер"), a.inventory);
    body += QStringLiteral("</fieldset>\n<button type=\"submit\">Найти</button>\n</form>\n"
                           "<p><a href=\"/\">Простой поиск</a></p>\n");
    if (results)
        body += resultsHtml(*results);
    return page(QStringLiteral("Расширенный поиск"), body).toUtf8();
}

// Shows one book in full. Fields without a value are left out by item(), while the lists are
// joined into one row each.
QByteArray bookPage(const BookPage& b)
{
    const BookLine& l = b.line;
    const QString title = l.title.isEmpty() ? QStringLiteral("(без названия)") : l.title;
    QString body = QStringLiteral("<h1>%1</h1>\n").arg(htmlEscape(title));
    if (!l.authors.isEmpty()) {
        body += QStringLiteral("<h2>Авторы</h2>\n<ul>\n");
        for (const Author& a : l.authors)
            body += QStringLiteral("<li>%1%2</li>\n")
                        .arg(htmlEscape(a.name),
                             a.category.isEmpty() || a.category.trimmed().compare(QStringLiteral("автор"), Qt::CaseInsensitive) == 0
                                 ? QString()
                                 : QStringLiteral(" (%1)").arg(htmlEscape(a.category)));
        body += QStringLiteral("</ul>\n");
    }
    body += QStringLiteral("<h2>Описание</h2>\n<dl>");
    body += item(QStringLiteral("Издание"), b.edition);
    body += item(QStringLiteral("Издательство"), l.publisher);
    body += item(QStringLiteral("Год"), l.year ? QString::number(l.year) : QString());
    body += item(QStringLiteral("Страниц"), b.pages ? QString::number(b.pages) : QString());
    body += item(QStringLiteral("Тома"), b.volumes);
    body += item(QStringLiteral("Серия"), b.series.join(QStringLiteral("; ")));
    body += item(QStringLiteral("ISBN"), b.isbns.join(QStringLiteral(", ")));
    body += item(QStringLiteral("Рубрики"), b.headings.join(QStringLiteral("; ")));
    body += item(QStringLiteral("Дисциплины"), b.subjects.join(QStringLiteral("; ")));
    body += item(QStringLiteral("Примечание"), b.note);
    body += QStringLiteral("</dl>\n");
    // Tested here because the heading would otherwise stand above an empty paragraph.
    if (!b.summary.isEmpty())
        body += QStringLiteral("<h2>Аннотация</h2>\n<p>%1</p>\n").arg(htmlEscape(b.summary));
    body += QStringLiteral("<h2>Где найти</h2>\n<dl>");
    // The index and the author sign have rows of their own here, where the result list joins them
    // through shelfMark().
    body += item(QStringLiteral("Индекс"), l.index);
    body += item(QStringLiteral("Дополнительный индекс"), b.paddingIndex);
    body += item(QStringLiteral("Авторский знак"), l.sign);
    body += item(QStringLiteral("Экземпляров в фонде"), QString::number(l.copies));
    body += item(QStringLiteral("Инвентарные номера"), l.inventoryNumbers.join(QStringLiteral(", ")));
    body += QStringLiteral("</dl>\n<p><a href=\"/\">Новый поиск</a></p>\n");
    return page(title, body).toUtf8();
}

// Both arguments are plain text. The heading is used twice: raw for page(), which escapes it, and
// escaped here for the h1. Just the markup is produced, so the HTTP status is up to the caller.
QByteArray errorPage(const QString& heading, const QString& sentence)
{
    return page(heading, QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n<p><a href=\"/\">К поиску в каталоге</a></p>\n")
                             .arg(htmlEscape(heading), htmlEscape(sentence)))
        .toUtf8();
}

} // namespace web
