/*
 * Reduces a prepared report to plain lists of strings: title lines, heading rows, captions and one
 * row per detail band. from() copies the cell texts as they are, while captionsOf() has to work
 * out each column's caption from the header grid by position.
 */
#include "reportkit/ExportTable.h"

#include "reportkit/PreparedReport.h"

#include <algorithm>

namespace reportkit {

namespace {

QStringList captionsOf(const PreparedReport& report)
{
    const ColumnHeader& header = report.headerModel;
    const QList<double> widths = header.columnWidthsMm();
    QList<double> lefts;
    double x = header.leftMm;
    for (double w : widths) {
        lefts.append(x);
        x += w;
    }
    QList<HeaderCell> cells = header.cells();
    // Upper levels come first in a joined caption; the stable sort keeps cells of one level in the
    // order they were added.
    std::stable_sort(cells.begin(), cells.end(), [](const HeaderCell& a, const HeaderCell& b) {
        return a.firstLevel < b.firstLevel;
    });

    QStringList captions;
    for (const PreparedReport::Column& column : report.columns) {
        // The centre decides which header cells lie over a column. A column at 20 with width 30
        // has its centre at 35, so a group cell from 10 to 60 and a caption from 20 to 50 both
        // match and are joined, group first.
        const double centre = column.leftMm + column.widthMm / 2;
        QStringList parts;
        for (const HeaderCell& cell : cells) {
            // The column numbers index lefts and widths below, so a cell reaching outside the grid
            // is left out.
            if (cell.firstColumn < 0 || cell.lastColumn >= widths.size())
                continue;
            const double left = lefts[cell.firstColumn];
            const double right = lefts[cell.lastColumn] + widths[cell.lastColumn];
            if (centre >= left && centre < right)
                parts.append(cell.lines.join(QLatin1Char(' ')).simplified());
        }
        captions.append(parts.join(QLatin1Char(' ')));
    }
    return captions;
}

} // namespace

QString ExportTable::flat(const QString& text)
{
    QString out = text;
    // The pair must go first, or "\r\n" would turn into two spaces instead of one.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

ExportTable ExportTable::from(const PreparedReport& report)
{
    ExportTable t;
    for (const PreparedCell& cell : report.titleBand.cells)
        t.titleLines.append(cell.text);
    for (const PreparedCell& cell : report.headingBand.cells) {
        // Rows are opened up to the cell's number, so a skipped row stays as an empty list and the
        // numbering holds.
        while (t.headingRows.size() <= cell.row)
            t.headingRows.append(QStringList());
        t.headingRows[cell.row].append(cell.text);
    }
    t.captions = captionsOf(report);
    for (const PreparedReport::Column& column : report.columns)
        t.alignments.append(column.alignment);
    t.rows.reserve(report.details.size());
    for (const PreparedBand& band : report.details) {
        QStringList row;
        row.reserve(band.cells.size());
        for (const PreparedCell& cell : band.cells)
            row.append(cell.text);
        t.rows.append(row);
    }
    return t;
}

} // namespace reportkit
