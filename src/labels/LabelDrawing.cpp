#include "labels/LabelDrawing.h"

#include "reportkit/Units.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace labels {

namespace {

using reportkit::mmToUnits;

const QString kFamily = QStringLiteral("DejaVu Sans");
// The widest bar module a hand scanner still reads comfortably.
const double kMaxModule = mmToUnits(0.5);

QFont fontOfHeight(double heightUnits, bool bold = false)
{
    QFont f(kFamily);
    f.setPixelSize(std::max(1, int(heightUnits)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// One line of text in `box`, cut with an ellipsis where it is too wide.
void line(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, Qt::Alignment align)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.drawText(box, int(align | Qt::AlignVCenter | Qt::TextSingleLine),
                     metrics.elidedText(text.simplified(), Qt::ElideRight, box.width()));
}

// The largest font, up to `maxHeight`, at which `text` fits `width`.
QFont fitting(const QString& text, double width, double maxHeight, bool bold)
{
    QFont f = fontOfHeight(maxHeight, bold);
    const double w = QFontMetricsF(f).horizontalAdvance(text);
    if (w > width && w > 0)
        f = fontOfHeight(maxHeight * width / w, bold);
    return f;
}

} // namespace

LabelDrawing::LabelDrawing(const LabelItem& item, LabelKind kind) : m_item(item), m_kind(kind)
{
    if (kind == LabelKind::Barcode) {
        m_code = Barcode::code128(QString::number(item.code));
        if (!item.inventoryNumber.isEmpty())
            m_inventory = Barcode::forText(item.inventoryNumber);
    }
}

QList<Barcode> LabelDrawing::symbols() const
{
    QList<Barcode> out;
    if (m_code)
        out.append(*m_code);
    if (m_inventory)
        out.append(*m_inventory);
    return out;
}

void LabelDrawing::paint(QPainter& painter, const QRectF& rect) const
{
    // Label stock is die-cut with some play: nothing goes near the edge.
    const double pad = std::min(mmToUnits(2), rect.height() * 0.06);
    const QRectF inner = rect.adjusted(pad, pad, -pad, -pad);
    painter.setPen(Qt::black);
    if (m_kind == LabelKind::Barcode)
        paintBarcodeLabel(painter, inner);
    else
        paintSpineLabel(painter, inner);
}

LabelDrawing::BarcodeRows LabelDrawing::barcodeRows(const QRectF& inner)
{
    const double h = inner.height();
    BarcodeRows rows;
    const double titleH = std::clamp(h * 0.13, mmToUnits(2.2), mmToUnits(3.6));
    const double digitsH = std::clamp(h * 0.11, mmToUnits(2), mmToUnits(3.2));
    // The inventory row is kept on every label, with or without a number
    // and whatever code carries it, so the book code's bars stand the same
    // height on all labels of a sheet. A 2-D code needs the height to stay
    // scannable on the smallest stock.
    const double inventoryH = h * 0.40;
    const double gap = h * 0.03;
    rows.title = QRectF(inner.left(), inner.top(), inner.width(), titleH);
    const double barsTop = rows.title.bottom() + gap;
    const double barsH = inner.bottom() - barsTop - digitsH - inventoryH - gap;
    rows.bars = QRectF(inner.left(), barsTop, inner.width(), barsH);
    rows.digits = QRectF(inner.left(), rows.bars.bottom(), inner.width(), digitsH);
    rows.inventory = QRectF(inner.left(), rows.digits.bottom() + gap, inner.width(),
                            inner.bottom() - rows.digits.bottom() - gap);
    rows.gap = gap;
    return rows;
}

void LabelDrawing::paintBarcodeLabel(QPainter& painter, const QRectF& inner) const
{
    const BarcodeRows rows = barcodeRows(inner);
    const double titleH = rows.title.height();
    line(painter, rows.title, m_item.title, fontOfHeight(titleH * 0.8), Qt::AlignLeft);
    m_code->paint(painter, rows.bars, kMaxModule);
    line(painter, rows.digits, m_code->text(), fontOfHeight(rows.digits.height() * 0.85), Qt::AlignHCenter);

    if (!m_inventory)
        return;
    // One caption for every number, Latin or Cyrillic; only the code that
    // carries it differs (bars read by every scanner, or a 2-D code for
    // letters Code 128 cannot hold).
    const QRectF& row = rows.inventory;
    const QString caption = QStringLiteral("Инв. № ") + m_item.inventoryNumber;
    const double codeW = m_inventory->isMatrix() ? row.height() : row.width() * 0.5;
    m_inventory->paint(painter, QRectF(row.left(), row.top(), codeW, row.height()),
                       m_inventory->isMatrix() ? 0 : kMaxModule);
    const QRectF text = row.adjusted(codeW + rows.gap, 0, 0, 0);
    line(painter, text, caption, fitting(caption, text.width(), std::min(row.height() * 0.4, titleH), true),
         Qt::AlignLeft);
}

void LabelDrawing::paintSpineLabel(QPainter& painter, const QRectF& inner) const
{
    // Read from across the room: the index large, the author sign under a rule.
    const double half = inner.height() / 2;
    const QRectF top(inner.left(), inner.top(), inner.width(), half);
    const QRectF bottom(inner.left(), inner.top() + half, inner.width(), half);
    const double maxH = std::min(half * 0.7, mmToUnits(9));
    line(painter, top, m_item.index, fitting(m_item.index, top.width(), maxH, true), Qt::AlignHCenter);
    line(painter, bottom, m_item.authorSign, fitting(m_item.authorSign, bottom.width(), maxH, true),
         Qt::AlignHCenter);
    painter.setPen(QPen(Qt::black, mmToUnits(0.3)));
    const double x = inner.width() * 0.2;
    painter.drawLine(QPointF(inner.left() + x, inner.top() + half), QPointF(inner.right() - x, inner.top() + half));
}

} // namespace labels
