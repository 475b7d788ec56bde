/*
 * Builds the whole page as one string and hands it to FileWriter as bytes. Titles, heading lines
 * and body rows come from ExportTable, while the table head comes from the report's header model,
 * because only that still knows which captions span columns or levels. Where the model doesn't fit
 * the exported columns, the flat captions form a single head row instead.
 */
#include "reportkit/HtmlExporter.h"

#include "reportkit/ExportTable.h"
#include "reportkit/FileWriter.h"
#include "reportkit/PreparedReport.h"

#include <algorithm>

namespace reportkit {

namespace {

// Escaping must come first, or the inserted <br> tags would be escaped too. The pair \r\n is
// replaced before the lone \n so that it gives one break and leaves no stray \r.
QString escaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return out;
}

// Left alignment yields no attribute, as body cells are left-aligned by default in HTML. Vertical
// flags are ignored here.
QString alignStyle(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral(" style=\"text-align:center\"");
    if (a & Qt::AlignRight)
        return QStringLiteral(" style=\"text-align:right\"");
    return {};
}

// The caption grid as table rows, when its columns are the table's columns.
QStringList gridRows(const ColumnHeader& header, qsizetype columnCount)
{
    // An empty result tells toHtml() to fall back on the flat captions.
    const int levels = header.levelCount();
    if (header.columnWidthsMm().size() != columnCount || levels == 0)
        return {};
    QList<HeaderCell> cells = header.cells();
    // HTML places cells in source order, filling each row from the left around cells that reach
    // down from above, so within a level they must be written by column.
    std::stable_sort(cells.begin(), cells.end(), [](const HeaderCell& a, const HeaderCell& b) {
        return a.firstLevel != b.firstLevel ? a.firstLevel < b.firstLevel
                                            : a.firstColumn < b.firstColumn;
    });
    QStringList rows;
    for (int level = 0; level < levels; ++level) {
        QString row = QStringLiteral("<tr>");
        for (const HeaderCell& c : cells) {
            if (c.firstLevel != level)
                continue;
            // A negative lastLevel reaches down to the lowest level: with 3 levels, a cell
            // starting at level 1 ends at level 2 and gets rowspan 2.
            const int last = c.lastLevel < 0 ? levels - 1 : c.lastLevel;
            row += QStringLiteral("<th");
            if (c.lastColumn > c.firstColumn)
                row += QStringLiteral(" colspan=\"%1\"").arg(c.lastColumn - c.firstColumn + 1);
            if (last > level)
                row += QStringLiteral(" rowspan=\"%1\"").arg(last - level + 1);
            row += QLatin1Char('>') + escaped(c.lines.join(QLatin1Char('\n')))
                   + QStringLiteral("</th>");
        }
        rows.append(row + QStringLiteral("</tr>"));
    }
    return rows;
}

} // namespace

QString HtmlExporter::toHtml(const PreparedReport& report)
{
    const ExportTable t = ExportTable::from(report);
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    out += QStringLiteral("<title>") + escaped(report.title) + QStringLiteral("</title>\n");
    out += QStringLiteral("<style>table{border-collapse:collapse}"
                          "th,td{border:1px solid #000;padding:2px 4px;vertical-align:top}"
                          "th{vertical-align:middle}</style>\n</head>\n<body>\n");
    for (const QString& line : t.titleLines)
        out += QStringLiteral("<h1>") + escaped(line) + QStringLiteral("</h1>\n");
    for (const QStringList& row : t.headingRows)
        out += QStringLiteral("<p>") + escaped(row.join(QLatin1Char(' '))) + QStringLiteral("</p>\n");
    out += QStringLiteral("<table>\n<thead>\n");
    QStringList head = gridRows(report.headerModel, t.captions.size());
    if (head.isEmpty()) {
        QString row = QStringLiteral("<tr>");
        for (const QString& c : t.captions)
            row += QStringLiteral("<th>") + escaped(c) + QStringLiteral("</th>");
        head.append(row + QStringLiteral("</tr>"));
    }
    out += head.join(QLatin1Char('\n')) + QStringLiteral("\n</thead>\n<tbody>\n");
    for (const QStringList& row : t.rows) {
        out += QStringLiteral("<tr>");
        // value() returns empty flags for a column without an alignment, so a row longer than the
        // list still gets plain cells.
        for (qsizetype i = 0; i < row.size(); ++i)
            out += QStringLiteral("<td") + alignStyle(t.alignments.value(i)) + QLatin1Char('>')
                   + escaped(row[i]) + QStringLiteral("</td>");
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    return out;
}

bool HtmlExporter::write(const PreparedReport& report, const QString& path)
{
    // The encoding has to match the charset declared in the page's head.
    return FileWriter::write(path, toHtml(report).toUtf8());
}

} // namespace reportkit
