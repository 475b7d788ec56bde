/*
 * Turns a prepared report into one string of aligned plain text. ExportTable splits the report
 * into titles, headings, captions and rows; a first pass over the rows flattens the values and
 * finds the column widths, and a second pass pads and joins them. The widths depend on the last
 * row as much as on the first, so the flattened rows are held in memory until the table is
 * written. Saving encodes that same string as UTF-8.
 */
#include "reportkit/TextExporter.h"

#include "reportkit/ExportTable.h"
#include "reportkit/FileWriter.h"
#include "reportkit/PreparedReport.h"

#include <algorithm>

namespace reportkit {

namespace {

// Pads but never cuts: text longer than the width has room 0 and comes back whole. When centring,
// an odd blank goes to the right: "abc" in width 6 has room 3, so 1 before and 2 after.
QString placed(const QString& text, qsizetype width, Qt::Alignment alignment)
{
    const qsizetype room = std::max<qsizetype>(width - text.size(), 0);
    if (alignment & Qt::AlignHCenter)
        return QString(room / 2, QLatin1Char(' ')) + text + QString(room - room / 2, QLatin1Char(' '));
    if (alignment & Qt::AlignRight)
        return QString(room, QLatin1Char(' ')) + text;
    return text + QString(room, QLatin1Char(' '));
}

// The widths decide how many columns are written: a missing cell becomes blanks, a surplus one is
// dropped, and a missing alignment means left.
QString line(const QStringList& cells, const QList<qsizetype>& widths,
             const QList<Qt::Alignment>& alignments)
{
    QStringList parts;
    for (qsizetype i = 0; i < widths.size(); ++i)
        parts.append(placed(i < cells.size() ? cells[i] : QString(), widths[i],
                            i < alignments.size() ? alignments[i] : Qt::AlignLeft));
    QString out = parts.join(QLatin1String("  "));
    // Takes off the last column's padding and, where the last cells are empty, the separators
    // before them too; a row of empty cells ends up as a bare line break.
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out + QLatin1Char('\n');
}

} // namespace

QString TextExporter::toText(const PreparedReport& report)
{
    const ExportTable t = ExportTable::from(report);
    QString out;
    for (const QString& title : t.titleLines)
        out += ExportTable::flat(title) + QLatin1Char('\n');
    for (const QStringList& row : t.headingRows) {
        QStringList flat;
        for (const QString& s : row)
            flat.append(ExportTable::flat(s));
        out += flat.join(QLatin1Char(' ')).trimmed() + QLatin1Char('\n');
    }
    out += QLatin1Char('\n');

    const qsizetype columns = t.captions.size();
    QList<QStringList> rows;
    rows.reserve(t.rows.size());
    QList<qsizetype> widths;
    for (const QString& c : t.captions)
        widths.append(c.size());
    for (const QStringList& row : t.rows) {
        QStringList flat;
        // Brings each row to exactly one value per caption, which keeps the index into widths in
        // range.
        for (qsizetype i = 0; i < columns; ++i) {
            flat.append(ExportTable::flat(i < row.size() ? row[i] : QString()));
            // Measured on the flattened text, since that is what gets printed.
            widths[i] = std::max(widths[i], flat.last().size());
        }
        rows.append(flat);
    }
    QList<Qt::Alignment> captionAlign(columns, Qt::AlignHCenter);
    out += line(t.captions, widths, captionAlign);
    QStringList dashes;
    for (qsizetype w : widths)
        dashes.append(QString(w, QLatin1Char('-')));
    out += line(dashes, widths, captionAlign);
    for (const QStringList& row : rows)
        out += line(row, widths, t.alignments);
    return out;
}

bool TextExporter::write(const PreparedReport& report, const QString& path)
{
    return FileWriter::write(path, toText(report).toUtf8());
}

} // namespace reportkit
