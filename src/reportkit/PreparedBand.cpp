/*
 * Paints a laid-out band in layers: background, then each cell's frame, drawing and text, and last
 * the rule underneath. Positions are worked out in millimetres and converted to layout units just
 * before each drawing call. Nothing is measured or wrapped here, as the cells bring their lines
 * and spacing with them.
 */
#include "reportkit/PreparedBand.h"

#include "reportkit/CellDrawing.h"
#include "reportkit/Units.h"

#include <QPainter>

#include <algorithm>

namespace reportkit {

namespace {

constexpr double kPaddingXMm = kCellPaddingXMm;
constexpr double kPaddingYMm = kCellPaddingYMm;
constexpr double kFrameMm = 0.2;
constexpr double kRuleMm = 0.1;

QRectF toUnits(const QRectF& mm)
{
    return QRectF(mmToUnits(mm.x()), mmToUnits(mm.y()), mmToUnits(mm.width()),
                  mmToUnits(mm.height()));
}

} // namespace

void PreparedBand::paint(QPainter& painter, QPointF topLeftMm, double widthMm) const
{
    if (background.isValid())
        painter.fillRect(toUnits(QRectF(topLeftMm, QSizeF(widthMm, heightMm))), background);

    // The rule runs from the leftmost to the rightmost cell edge, not over the full printable
    // width. Cells without text count as well, so this is gathered before they are skipped.
    double ruleLeft = 0;
    double ruleRight = 0;
    bool anyCell = false;
    for (const PreparedCell& cell : cells) {
        const QRectF rect = cell.rectMm.translated(topLeftMm);
        if (!anyCell || rect.left() < ruleLeft)
            ruleLeft = rect.left();
        if (!anyCell || rect.right() > ruleRight)
            ruleRight = rect.right();
        anyCell = true;

        if (cell.framed) {
            painter.setPen(QPen(Qt::black, mmToUnits(kFrameMm)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toUnits(rect));
        }
        if (cell.drawing) {
            // Saving the state keeps pens, fonts or transforms set by the drawing from reaching
            // the text and the cells that follow.
            painter.save();
            cell.drawing->paint(painter, toUnits(rect));
            painter.restore();
        }
        if (cell.lines.isEmpty())
            continue;
        painter.setFont(cell.font);
        painter.setPen(Qt::black);
        const double inner = rect.height() - 2 * kPaddingYMm;
        const double textHeight = cell.lines.size() * cell.lineSpacingMm;
        double y = rect.top() + kPaddingYMm;
        // With 10 mm inside the padding and 4 mm of text, centring moves the text down 3 mm and
        // bottom alignment 6 mm. Text taller than the cell gets no negative shift and starts at
        // the top padding.
        if (cell.alignment & Qt::AlignVCenter)
            y += std::max(0.0, (inner - textHeight) / 2);
        else if (cell.alignment & Qt::AlignBottom)
            y += std::max(0.0, inner - textHeight);
        const Qt::Alignment h = cell.alignment & Qt::AlignHorizontal_Mask;
        const QRectF lineBox(rect.left() + kPaddingXMm, 0, rect.width() - 2 * kPaddingXMm,
                             cell.lineSpacingMm);
        for (qsizetype i = 0; i < cell.lines.size(); ++i) {
            // A fixed-height cell shows the lines that fit, but always its first.
            if (i > 0 && y + cell.lineSpacingMm > rect.bottom() + 1e-6)
                break;
            // Each line is centred in a box one line spacing high. TextDontClip lets a line wider
            // than the cell run on instead of being cut, and TextSingleLine prevents further
            // breaking.
            painter.drawText(toUnits(lineBox.translated(0, y)),
                             int(h | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine),
                             cell.lines.at(i));
            y += cell.lineSpacingMm;
        }
    }
    // A band without cells has no extent to underline, so it gets no rule.
    if (ruleBelow && anyCell) {
        painter.setPen(QPen(Qt::black, mmToUnits(kRuleMm)));
        const double y = mmToUnits(topLeftMm.y() + heightMm);
        painter.drawLine(QPointF(mmToUnits(ruleLeft), y), QPointF(mmToUnits(ruleRight), y));
    }
}

} // namespace reportkit
