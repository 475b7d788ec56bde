#pragma once
// The reader's pages as HTML: plain markup with one small style sheet, no
// script, in Russian. Pure: values in, text out; every value is escaped here.

#include "web/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace web {

QString htmlEscape(const QString& text);

// A page of results under the search form or the advanced form.
struct ResultsView {
    QString heading;           // what was searched, in words
    int found = 0;             // books found so far
    bool more = false;         // and there are more than that
    int page = 1, pages = 1;   // pages known so far (the last one when !more)
    int first = 1;             // the number of the page's first line
    QList<BookLine> lines;
    QString pageLink;          // the link of this search without its page, "?...&page="
};

// The home page: the form (pattern `q`, criterion `crit`), and the results
// when there was a search.
QByteArray searchPage(const QString& q, int crit, const ResultsView* results);
QByteArray advancedPage(const AdvancedQuery& query, const ResultsView* results, const QString& problem = {});
QByteArray bookPage(const BookPage& book);
// An error page: the status's heading and one sentence for the reader.
QByteArray errorPage(const QString& heading, const QString& sentence);

} // namespace web
