/*
 * Writes a prepared report as comma-separated text. ExportTable supplies the captions and rows,
 * toCsv puts each field through quoted, and write encodes the result and returns what FileWriter
 * reports.
 */
#include "reportkit/CsvExporter.h"

#include "reportkit/ExportTable.h"
#include "reportkit/FileWriter.h"
#include "reportkit/PreparedReport.h"

namespace reportkit {

QString CsvExporter::quoted(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"'))
        && !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString out = field;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString CsvExporter::toCsv(const PreparedReport& report)
{
    const ExportTable t = ExportTable::from(report);
    auto line = [](const QStringList& cells) {
        QStringList q;
        q.reserve(cells.size());
        for (const QString& c : cells)
            q.append(quoted(c));
        return q.join(QLatin1Char(',')) + QLatin1Char('\n');
    };
    // The caption line goes out even when the report has no rows.
    QString out = line(t.captions);
    for (const QStringList& row : t.rows)
        out += line(row);
    return out;
}

bool CsvExporter::write(const PreparedReport& report, const QString& path)
{
    return FileWriter::write(path, toCsv(report).toUtf8());
}

} // namespace reportkit
