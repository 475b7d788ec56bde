#pragma once

#include <QString>

namespace reportkit {

class PreparedReport;

// An HTML page in UTF-8: the title as a heading, the heading lines as
// paragraphs, and one table whose head repeats the caption grid (spans kept
// as colspan/rowspan) and whose body has one row per record. Text is
// escaped; a value's line breaks become <br>. Each table row is one line.
class HtmlExporter {
public:
    static QString toHtml(const PreparedReport& report);
    static bool write(const PreparedReport& report, const QString& path);
};

} // namespace reportkit
