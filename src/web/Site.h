#pragma once
// One request of the web catalogue in, one response out: the search page,
// the advanced search, a book's page, the JSON of a search and SRU. Reads
// only; GET is the one method. A request that cannot be served gets a
// Russian page (or an SRU diagnostic) and a 4xx status; internals go to
// the log only.

#include "web/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace web {

struct ResultsView;

struct Request {
    QByteArray method;  // "GET"
    QString path;       // decoded path
    QByteArray query;   // the query as it came, still percent-encoded
    QString host;       // for the explain record: how the client named us
};

struct Response {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
};

// The query's parameters in order, decoded ("+" is a blank). nullopt when a
// "%" does not start two hex digits or the bytes are not UTF-8.
std::optional<QList<std::pair<QString, QString>>> parseQuery(const QByteArray& query);

// The error responses, also for the connection layer.
Response errorResponse(int status);

class Site {
public:
    explicit Site(Catalogue& catalogue) : m_catalogue(catalogue) {}
    // Throws dbkit::Error when the catalogue fails; the caller answers 503.
    Response handle(const Request& request);

private:
    Response search(const QList<std::pair<QString, QString>>& params, bool json);
    Response advanced(const QList<std::pair<QString, QString>>& params, bool json);
    Response book(const QString& code);
    Response results(const Hits& hits, int page, const QString& link, const QString& heading, bool json,
                     const std::function<QByteArray(const ResultsView*)>& html);

    Catalogue& m_catalogue;
};

} // namespace web
