#pragma once
// Searching another library's catalogue over Z39.50 or SRU through YAZ's
// ZOOM. One call connects, searches and fetches the first records; it never
// waits longer than the server's timeout (set before connecting), and every
// way of failing (server down, timeout, a diagnostic, undecodable records)
// comes back as a message, not an exception.

#include "copycat/Server.h"
#include "marc/Record.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace copycat {

struct SearchRequest {
    enum Kind { Isbn, Title, Author };
    Kind kind = Isbn;
    QString text;
};

struct SearchResult {
    int total = 0;                 // hits the server reports
    QList<marc::Record> records;   // the first of them, decoded
    QString error;                 // why there is no result; empty on success
    QStringList problems;          // records that could not be read
};

// The query in PQF (Z39.50, bib-1 use attributes) and in CQL (SRU). User text
// reaches them only as quoted terms, stripped of quotes and backslashes.
// `truncated` asks for right truncation of ISBN terms (servers that index
// "0879832355 (pbk.) :" whole).
// `isbnUse` is the bib-1 use attribute for ISBN terms: 7 (ISBN), or
// 1007 (Identifier-standard) and 1016 (Any) for servers without an ISBN index.
QString pqfQuery(const SearchRequest& request, bool truncated = false, int isbnUse = 7);
QString cqlQuery(const SearchRequest& request);

// Connects to `server`, searches and returns at most `limit` records.
SearchResult search(const Server& server, const SearchRequest& request, int limit = 20);

} // namespace copycat
