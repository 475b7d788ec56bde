#pragma once
// Book-cover pictures for the demo: the PHOTO column holds the bytes of a
// Windows bitmap file, the format the catalogue card shows.

#include <QByteArray>
#include <QColor>
#include <QString>

namespace admin {

// A small cover with the title and the author on a coloured ground, as BMP.
QByteArray coverBitmap(const QString& title, const QString& author, const QColor& colour);

} // namespace admin
