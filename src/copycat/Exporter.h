#pragma once
// Writing catalogue records as MARC: each book as it stands now, built on the
// record it was imported with when there is one of the same scheme.

#include "copycat/SqlSession.h"
#include "marc/RecordFile.h"

#include <QIODevice>

#include <functional>

namespace copycat {

struct ExportReport {
    int written = 0;
    int missing = 0;  // codes no longer in the catalogue
    bool cancelled = false;
};

// Writes the books `codes` in that order. `onProgress(done, total)` returning
// false stops after the records written so far (the file stays well formed).
ExportReport exportBooks(SqlSession& session, const QList<int>& codes, QIODevice& out, marc::Format format,
                         marc::Scheme scheme, const std::function<bool(int, int)>& onProgress = {});

// The record of one book of the catalogue, as exportBooks writes it.
std::optional<marc::Record> bookRecord(SqlSession& session, int code, marc::Scheme scheme);

} // namespace copycat
