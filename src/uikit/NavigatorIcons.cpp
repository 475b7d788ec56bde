/*
 * Paints the glyph of a navigator button with QPainter and packs it into a QIcon at two
 * resolutions. icon() prepares a transparent pixmap for each scale and hands a painter to draw(),
 * which picks the shape by button. Coordinates are on a 16 by 16 logical grid, so a shape is
 * described once and comes out sharp at both scales.
 */
#include "uikit/NavigatorIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace uikit {

namespace {

constexpr int Size = 16;

// The side of the tip sets the direction: tip 4.5 with base 11 points left, tip 11.5 with base 5
// points right. The colour comes from the painter's pen, so the pen must be set first.
void triangle(QPainter& p, double tipX, double baseX, bool fill = true)
{
    QPainterPath path;
    path.moveTo(baseX, 3.5);
    path.lineTo(tipX, 8);
    path.lineTo(baseX, 12.5);
    path.closeSubpath();
    if (fill)
        p.fillPath(path, p.pen().color());
}

void draw(QPainter& p, DbNavigator::Button button)
{
    const QColor ink(0x20, 0x20, 0x20);
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (button) {
    case DbNavigator::First:
        p.fillRect(QRectF(3, 3.5, 2, 9), ink);
        triangle(p, 5.5, 12);
        break;
    case DbNavigator::Prior:
        triangle(p, 4.5, 11);
        break;
    case DbNavigator::Next:
        triangle(p, 11.5, 5);
        break;
    case DbNavigator::Last:
        triangle(p, 10.5, 4);
        p.fillRect(QRectF(11, 3.5, 2, 9), ink);
        break;
    case DbNavigator::Insert:
        p.fillRect(QRectF(3, 7, 10, 2), ink);
        p.fillRect(QRectF(7, 3, 2, 10), ink);
        break;
    case DbNavigator::Delete:
        p.fillRect(QRectF(3, 7, 10, 2), ink);
        break;
    case DbNavigator::Edit: {
        QPainterPath path;
        path.moveTo(3.5, 11.5);
        path.lineTo(8, 4.5);
        path.lineTo(12.5, 11.5);
        path.closeSubpath();
        p.fillPath(path, ink);
        break;
    }
    case DbNavigator::Post:
        p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    case DbNavigator::Cancel:
        p.setPen(QPen(QColor(0xA0, 0x10, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case DbNavigator::Refresh: {
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::FlatCap));
        // QPainter counts angles in sixteenths of a degree, counterclockwise from three o'clock.
        // The arc starts at 60 degrees and sweeps 280, which leaves an 80 degree gap beside the
        // arrow head.
        p.drawArc(QRectF(3.5, 3.5, 9, 9), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(9.0, 1.5);
        head.lineTo(12.8, 4.2);
        head.lineTo(8.6, 6.2);
        head.closeSubpath();
        p.fillPath(head, ink);
        break;
    }
    }
}

} // namespace

QIcon NavigatorIcons::icon(DbNavigator::Button button)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(Size * scale, Size * scale);
        // Set before the painter opens, so the 32 pixel pixmap still takes coordinates from 0 to
        // 16.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, button);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace uikit
