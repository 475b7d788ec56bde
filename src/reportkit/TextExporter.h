#pragma once

#include <QString>

namespace reportkit {

class PreparedReport;

// Plain text: the title and heading lines, a blank line, then the table in
// aligned columns: each column as wide as its longest caption or value (in
// characters), two blanks between columns, a dashed line under the
// captions, values placed as on the page (left, centred, right), no blanks
// at line ends. A value's own line breaks become blanks. UTF-8, "\n".
class TextExporter {
public:
    static QString toText(const PreparedReport& report);
    static bool write(const PreparedReport& report, const QString& path);
};

} // namespace reportkit
