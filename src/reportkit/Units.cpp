#include "reportkit/Units.h"

#include <cmath>

namespace reportkit {

QFont fontOfPixels(const QString& family, double px, bool bold, bool italic)
{
    QFont font(family);
    font.setPointSizeF(pixelsToPoints(px));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont layoutFont(const QFont& font)
{
    QFont scaled(font);
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    scaled.setPixelSize(int(std::lround(points * 25.4 / 72.0 * kUnitsPerMm)));
    // Hinting would snap glyphs to a grid that exists on no real device.
    scaled.setHintingPreference(QFont::PreferNoHinting);
    scaled.setStyleStrategy(QFont::ForceOutline);
    return scaled;
}

} // namespace reportkit
