/*
 * Paints a 120 by 170 pixel cover in memory, from spine strip and frame to title and author, and
 * returns it encoded as BMP bytes.
 */
#include "admin/DemoCover.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace admin {

QByteArray coverBitmap(const QString& title, const QString& author, const QColor& colour)
{
    QImage image(120, 170, QImage::Format_RGB32);
    image.fill(colour);
    {
        // The inner block ends the painter before save() reads the image, so no drawing is still
        // pending when the bytes are written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRect(0, 0, 12, image.height()), colour.darker(160));
        p.setPen(QPen(QColor(230, 200, 120), 2));
        p.drawRect(QRect(18, 8, image.width() - 26, image.height() - 16));
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        // Long titles wrap within 86 pixels, which leaves 4 pixels to the frame on either side.
        p.drawText(QRect(22, 20, image.width() - 34, 100), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                   title);
        font.setPixelSize(10);
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(22, 128, image.width() - 34, 30), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   author);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace admin
