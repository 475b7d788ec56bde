/*
 * Makes cells whose text is worked out only when asked for: the factories wrap a lambda, and
 * text() runs it with the context of the moment. Names and prefixes are captured by value, but
 * record sources and field elements as bare pointers, so these must outlive the cell. The setters
 * return the cell itself and can be chained.
 */
#include "reportkit/Cell.h"

#include "reportkit/FieldElement.h"
#include "reportkit/RecordSource.h"

#include <QStringList>

namespace reportkit {

Cell::Cell(TextProvider text) : m_text(std::move(text)) {}

Cell Cell::literal(const QString& text)
{
    return Cell([text](const CellContext&) { return text; });
}

Cell Cell::field(const QString& name)
{
    return Cell([name](const CellContext& c) {
        // The source comes from the context at each call, so one cell definition serves every
        // record.
        return c.source && !c.source->eof() ? c.source->text(name) : QString();
    });
}

Cell Cell::field(RecordSource* other, const QString& name)
{
    return Cell([other, name](const CellContext&) {
        return other && !other->eof() ? other->text(name) : QString();
    });
}

Cell Cell::joined(RecordSource* detail, const QString& name, const QString& separator)
{
    return Cell([detail, name, separator](const CellContext&) {
        QStringList values;
        if (!detail)
            return QString();
        // Each evaluation walks the detail again from its first record. Values "A" and "B" with
        // the separator ", " give "A, B"; a detail without records gives an empty text.
        for (detail->first(); !detail->eof(); detail->next())
            values.append(detail->text(name));
        return values.join(separator);
    });
}

Cell Cell::element(const FieldElement* element)
{
    return Cell([element](const CellContext&) { return element ? element->text() : QString(); });
}

Cell Cell::callback(std::function<QString()> text)
{
    return Cell([text = std::move(text)](const CellContext&) { return text ? text() : QString(); });
}

Cell Cell::reportTitle()
{
    return Cell([](const CellContext& c) { return c.title; });
}

Cell Cell::printedAt(const QString& prefix, const QString& format)
{
    return Cell([prefix, format](const CellContext& c) {
        return prefix + c.printedAt.toString(format);
    });
}

Cell Cell::pageNumber(const QString& prefix)
{
    return Cell([prefix](const CellContext& c) { return prefix + QString::number(c.page); });
}

Cell& Cell::at(double left, double width)
{
    leftMm = left;
    widthMm = width;
    return *this;
}

Cell& Cell::aligned(Qt::Alignment a)
{
    // A horizontal flag alone would leave the vertical position unset, so AlignHCenter becomes
    // AlignHCenter with AlignTop.
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignTop;
    alignment = a;
    return *this;
}

Cell& Cell::withFont(const QFont& f)
{
    font = f;
    return *this;
}

Cell& Cell::framed(bool on)
{
    hasFrame = on;
    return *this;
}

Cell& Cell::wrapped(bool on)
{
    wordWrap = on;
    return *this;
}

QString Cell::text(const CellContext& context) const
{
    // A default-constructed cell has no provider, and calling an empty std::function throws.
    return m_text ? m_text(context) : QString();
}

} // namespace reportkit
