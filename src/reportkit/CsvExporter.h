#pragma once

#include <QString>

namespace reportkit {

class PreparedReport;

// Comma-separated values: one line of column captions, then one line per
// record, separator ",". A field holding a comma, a quote or a line break is
// quoted, its quotes doubled. Only the table goes out (no title, no page
// bands), so the file opens as a sheet of columns. UTF-8, lines end "\n".
class CsvExporter {
public:
    static QString toCsv(const PreparedReport& report);
    static bool write(const PreparedReport& report, const QString& path);
    static QString quoted(const QString& field);
};

} // namespace reportkit
