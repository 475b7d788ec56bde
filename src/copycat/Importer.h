#pragma once
// Importing a file of MARC records into the catalogue. Records stream through
// one at a time; each lands whole (book, lists, identifiers, holdings,
// original) or not at all. A damaged record, one whose charset cannot be
// right, one that is no bibliographic record or has no title, or one the
// database refuses is reported with its number and skipped; a record the
// catalogue already holds (control number and source, ISBN, or title, first
// author and year) is a duplicate and skipped unless allowed. What was cut to
// the catalogue's widths or mended on reading is reported too. When most of
// the first records give no title the scheme is wrong: nothing is imported.

#include "copycat/SqlSession.h"
#include "marc/RecordFile.h"

#include <QIODevice>
#include <QStringList>

#include <functional>

namespace copycat {

struct ImportOptions {
    marc::Format format = marc::Format::Iso2709;
    marc::Scheme scheme = marc::Scheme::Marc21;
    marc::Charset charset = marc::Charset::Auto;
    bool allowDuplicates = false;
};

struct ImportReport {
    int records = 0;     // seen, damaged ones included
    int imported = 0;
    int duplicates = 0;
    int refused = 0;     // damaged, wrong charset, not bibliographic, untitled, or refused by the database
    bool cancelled = false;
    QString fatal;       // what ended reading early
    QList<int> codes;    // of the books created, in order
    // One line per record skipped and per note on a record imported (the
    // first thousand).
    QStringList problems;

    QString summary() const;
};

class Importer {
public:
    Importer(SqlSession& session, ImportOptions options);

    // Called with every problem line as it happens.
    std::function<void(const QString&)> onProblem;
    // Called after every record with bytes read and the total; returning
    // false stops the import after the records already landed.
    std::function<bool(qint64 done, qint64 total)> onProgress;
    // Asked once, at the first record the catalogue already holds, unless
    // duplicates are allowed: true imports it and every later one.
    std::function<bool()> askDuplicates;

    ImportReport run(QIODevice& in);

private:
    void problem(ImportReport& report, const QString& line);

    SqlSession& m_session;
    ImportOptions m_options;
};

} // namespace copycat
