#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <memory>

class QPainter;

namespace reportkit {

class CellDrawing;

// A cell with its text fixed and broken into lines; rect in millimetres from
// the band's top-left corner, font in layout units.
struct PreparedCell {
    QRectF rectMm;
    QString text;
    QStringList lines;
    QFont font;
    Qt::Alignment alignment;
    double lineSpacingMm = 0;
    bool framed = false;
    int row = 0;
    // Drawn inside the frame before the lines; the exports keep `text`.
    std::shared_ptr<const CellDrawing> drawing;
};

// A band instance ready to paint: what layout produced for one record, or for
// the title, header or footer.
struct PreparedBand {
    double heightMm = 0;
    QList<PreparedCell> cells;
    QColor background;
    bool ruleBelow = false;

    // Paints the band with its top-left corner at the given point (mm) on a
    // painter that works in layout units; widthMm is the printable width for
    // the background.
    void paint(QPainter& painter, QPointF topLeftMm, double widthMm) const;
};

} // namespace reportkit
