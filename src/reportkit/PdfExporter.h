#pragma once

#include <QString>

namespace reportkit {

class PreparedReport;

// Writes every page to a PDF file at the report's paper size.
class PdfExporter {
public:
    static bool write(const PreparedReport& report, const QString& path);
};

} // namespace reportkit
