#pragma once
// Catalogue records in the database, as the exchange writes and reads them:
// a book with its reference entries (found by name or created, never
// doubled), its authors, headings and series, and the identifiers and the
// original record it came with (T_BOOK_MARC, T_BOOK_ISBN).

#include "copycat/CodesByKey.h"
#include "copycat/SqlSession.h"
#include "marc/BookDescription.h"
#include "marc/Record.h"

#include <QByteArray>
#include <QHash>

#include <optional>

namespace copycat {

class CatalogueStore {
public:
    explicit CatalogueStore(SqlSession& session);

    // The code of a book of the current catalogue that has one of `isbns`
    // (ISBN-10 and ISBN-13 count as one), or 0.
    int findByIsbn(const QStringList& isbns);

    // The book of the current catalogue that `record` describes too, and
    // why it is taken for the same: the control number with its source
    // (001 and 003), else the ISBN, else title, first author and year.
    struct Duplicate {
        int code = 0;
        QString reason;  // "контрольный номер 73090924 (DLC)", "ISBN 0879832355", ...
    };
    Duplicate findDuplicate(const marc::BookDescription& book, const marc::Record& record, marc::Scheme scheme);

    // Writes the book and everything it names; returns its new code. Runs
    // inside the caller's record scope: when that is rolled back, call
    // forgetRecord() so entries created in it are not used again; when it
    // lands, keepRecord().
    // Inventory numbers the catalogue already holds are left out, each
    // named in `notes`.
    int add(const marc::BookDescription& book, const QByteArray& originalIso2709, marc::Scheme scheme,
            QStringList* notes = nullptr);
    void keepRecord();
    void forgetRecord();

    struct Stored {
        marc::BookDescription book;
        std::optional<marc::Record> original;
        marc::Scheme scheme = marc::Scheme::Marc21;
    };
    // A book of the current catalogue as it stands now; nullopt if none.
    std::optional<Stored> read(int code);

    // Every book of the current catalogue, by code.
    QList<int> allCodes();

private:
    enum List { Publisher, Issue, Year, Author, Category, Sign, Heading, Series, Subject, ListCount };
    int reference(List list, const QString& value);
    int year(int value);
    void load(List list);

    SqlSession& m_session;
    QHash<QString, int> m_codes[ListCount];
    bool m_loaded[ListCount] = {};
    QList<std::pair<List, QString>> m_created;  // by the record being written
    // Control numbers of the catalogue's books, read once per import, as
    // fingerprints: a million of them fit in a few dozen megabytes.
    CodesByKey m_controls;
    bool m_controlsLoaded = false;
    QList<std::pair<std::uint64_t, int>> m_addedControls;  // by the records being written
};

} // namespace copycat
