#pragma once
// What the web reads from the catalogue, over one attachment of its own: the
// quick find through FIND_BOOKS, the search window's composite filter, the
// lines of a page of results, a book's page, and the books a CQL query
// names, with their MARC records. Reads only; every value from a request is
// a bound parameter. One per thread: an attachment is not shared.

#include "web/Cql.h"

#include "marc/BookDescription.h"
#include "marc/Codec.h"
#include "marc/Record.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace dbkit {
class Database;
class Transaction;
} // namespace dbkit

namespace copycat {
class DbkitSession;
}

namespace web {

class HitCache;

// Where and as whom to attach.
struct Connection {
    QString database;   // a file (embedded) or "host:path"
    QString user;       // empty: SYSDBA, as the embedded engine takes it
    QString password;
    // The read-only role the catalogue grants readers, asked for at attach.
    QString role = QStringLiteral("SW_READER");
};

// Books on one page of results.
inline constexpr int kPageSize = 20;
// A search reads its books as far as the page asked for, and counts at
// least this far ahead: a common word is "more than 100" at the cost of
// 101 rows, not of every book it names.
inline constexpr int kCountAhead = 100;
// The last page a search goes to.
inline constexpr int kMaxPage = 50;
// A CQL term may find at most this many books before the search is refused.
inline constexpr int kMaxTermHits = 200000;

struct Hits {
    QList<int> codes;   // in the order the catalogue gives them, each once
    bool more = false;  // the search found more books than `codes`
};

struct Author {
    QString name;
    QString category;
};

// A line of the results.
struct BookLine {
    int code = 0;
    QString title;
    QList<Author> authors;
    QString publisher;
    int year = 0;
    int copies = 0;
    QStringList inventoryNumbers;
    QString index;  // INDE_, the classification index
    QString sign;   // the author sign
};

// A book's own page: the line and everything else a card shows a reader.
struct BookPage {
    BookLine line;
    QString edition;
    int pages = 0;
    QString volumes;
    QStringList series;
    QStringList headings;
    QStringList subjects;  // the disciplines the book serves
    QString paddingIndex;
    QString summary;
    QString note;
    QStringList isbns;
};

// The composite filter of the search window as the web form fills it.
struct AdvancedQuery {
    QString title, author, publisher, edition, heading, series, sign, inventory, index, paddingIndex, summary;
    QString yearFrom, yearTo;
    bool isEmpty() const;
};

class Catalogue {
public:
    // `shared`: the gate and the answers the workers share (none: every
    // search asks the catalogue, as many at once as ask).
    explicit Catalogue(const Connection& connection, HitCache* shared = nullptr);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Attaches (again, after a lost attachment). Throws dbkit::Error.
    void connect();
    bool connected() const;
    // Whether the attachment holds the read-only role (false on a
    // catalogue that has none, as an embedded one may).
    bool readerRole() const { return m_readerRole; }
    // Ends the request's reads: a transaction older than a second ends and
    // another starts, so no old record versions stay pinned for long.
    void endRequest();

    // Quick find: FIND_BOOKS(criterion, pattern upper-cased), its first
    // `wanted` books (the desk's quick find lists them in the same order).
    Hits quickFind(int criterion, const QString& pattern, int wanted);
    // The search window's filter statement over the same catalogue.
    Hits advanced(const AdvancedQuery& query, int wanted);
    // The lines of `codes` (at most kPageSize), in that order; codes no
    // longer in the catalogue are left out.
    QList<BookLine> lines(const QList<int>& codes);
    std::optional<BookPage> book(int code);

    // The books the query names, ascending by code, or the diagnostic that
    // refuses it.
    std::variant<QList<int>, SruDiagnostic> books(const CqlNode& query);
    std::optional<marc::Record> record(int code, marc::Scheme scheme);
    // The codes among `codes` that still exist, for records in order.
    std::optional<marc::BookDescription> description(int code);

private:
    using Rows = QList<QList<QVariant>>;
    Rows select(const QString& sql, const QList<QVariant>& values, int limit = -1);
    QHash<int, BookLine> readLines(const QList<int>& codes);
    QList<int> termCodes(CqlIndex index, const QString& pattern, bool* tooMany);
    std::variant<QList<int>, SruDiagnostic> evaluate(const CqlNode& node);

    Connection m_connection;
    HitCache* m_shared;
    std::unique_ptr<dbkit::Database> m_db;
    dbkit::Transaction* m_tr = nullptr;
    std::unique_ptr<copycat::DbkitSession> m_session;
    bool m_readerRole = false;
    QElapsedTimer m_since;  // since the transaction started
    static constexpr int kTransactionMs = 1000;
};

} // namespace web
