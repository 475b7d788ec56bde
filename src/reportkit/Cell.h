#pragma once

#include "reportkit/CellContext.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>

namespace reportkit {

class FieldElement;
class RecordSource;

// One rectangle of text in a band. Where the text comes from is a function
// of the context, so fixed labels, fields of the report's record, fields of
// a detail source that follows the record, and page numbers are all cells.
// Positions are millimetres from the left margin; a width of 0 reaches to the
// right margin.
class Cell {
public:
    using TextProvider = std::function<QString(const CellContext&)>;

    Cell() = default;
    explicit Cell(TextProvider text);

    static Cell literal(const QString& text);
    // A field of the report's own source.
    static Cell field(const QString& name);
    // A field of another source at its current record (empty at its end),
    // e.g. the first author of the book being printed.
    static Cell field(RecordSource* other, const QString& name);
    // The values of one field over all records of a detail source, joined;
    // the detail's cursor is left at its end.
    static Cell joined(RecordSource* detail, const QString& name, const QString& separator);
    static Cell element(const FieldElement* element);
    static Cell callback(std::function<QString()> text);
    static Cell reportTitle();
    // "<prefix><date and time of printing>" / "<prefix><page number>".
    static Cell printedAt(const QString& prefix, const QString& format);
    static Cell pageNumber(const QString& prefix);

    Cell& at(double leftMm, double widthMm);
    Cell& aligned(Qt::Alignment alignment);
    Cell& withFont(const QFont& font);
    Cell& framed(bool on = true);
    Cell& wrapped(bool on);

    QString text(const CellContext& context) const;

    double leftMm = 0;
    double widthMm = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    std::optional<QFont> font;
    bool hasFrame = false;
    bool wordWrap = true;

private:
    TextProvider m_text;
};

} // namespace reportkit
