#pragma once

#include <QList>
#include <QStringList>

namespace reportkit {

class PreparedReport;

// The rows and columns of a prepared report as plain texts, the common
// ground of the text, CSV and HTML exports: the same values the pages show,
// without page breaks, page headers and footers.
struct ExportTable {
    QStringList titleLines;
    QList<QStringList> headingRows;
    // One caption per column: the captions above it, top level first,
    // joined by blanks ("Класс. индекс осн.").
    QStringList captions;
    QList<Qt::Alignment> alignments;
    QList<QStringList> rows;

    static ExportTable from(const PreparedReport& report);
    // A value on one line: line breaks become blanks.
    static QString flat(const QString& text);
};

} // namespace reportkit
