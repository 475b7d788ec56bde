/*
 * Supplies report tests with a small book list and reads finished PDFs back as text. The rows from
 * books() carry the field names that build() binds its columns to, so a renamed field must change
 * in both. The PDF helpers run the external programs pdftotext and pdfinfo, which must be on the
 * path.
 */
#pragma once

// A three-column list with a grouped caption, the smallest report that
// exercises wrapping, spans and every band.
#include "reportkit/MemoryRecordSource.h"
#include "reportkit/Report.h"

#include <QProcess>
#include <QStringList>

namespace sample {

// Numbering starts at 1 and years repeat every 40 rows: row 1 has 1981, row 39 has 2019, row 40
// has 1980.
inline reportkit::MemoryRecordSource books(int rows)
{
    reportkit::MemoryRecordSource source({"NAME", "YEAR", "CODE"});
    for (int i = 1; i <= rows; ++i)
        source.appendRow({QStringLiteral("Книга %1").arg(i), QString::number(1980 + i % 40),
                          QStringLiteral("К%1").arg(i)});
    return source;
}

inline void build(reportkit::Report& report, reportkit::RecordSource* source)
{
    using reportkit::Cell;
    report.setTitle(QStringLiteral("Список книг"));
    report.setPageSetup(reportkit::PageSetup::a4Portrait(QMarginsF(3, 10, 3, 10)));
    report.addColumn({QStringLiteral("Название")}, 60, Cell::field("NAME"));
    report.addColumn({QStringLiteral("Год")}, 15, Cell::field("YEAR").aligned(Qt::AlignHCenter), 1);
    report.addColumn({QStringLiteral("Шифр")}, 20, Cell::field("CODE").aligned(Qt::AlignHCenter), 1);
    report.columnHeader().addCell(1, 2, 0, 0, {QStringLiteral("Выходные данные")});
    report.setSource(source);
}

// Text of one page (1-based) or of the whole file (page 0).
inline QString pdfText(const QString& path, int page = 0)
{
    QStringList args{"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    // The dash sends the text to standard output, where it is read below.
    args << path << "-";
    QProcess p;
    p.start("pdftotext", args);
    // If the program cannot start, the result is an empty string, not an error.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfInfo(const QString& path)
{
    QProcess p;
    p.start("pdfinfo", {path});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace sample
