#pragma once

#include <QRectF>

class QPainter;

namespace reportkit {

// Something a cell shows besides text (a barcode, a label's layout), drawn
// by its owner with the same painter as the page: the preview, the printer
// and the PDF get the same vector drawing. The rectangle is the cell's, in
// layout units (hundredths of a millimetre).
class CellDrawing {
public:
    virtual ~CellDrawing() = default;
    virtual void paint(QPainter& painter, const QRectF& rectUnits) const = 0;
};

} // namespace reportkit
