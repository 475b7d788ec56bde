#pragma once

#include <QFont>

namespace reportkit {

// Pages are laid out and painted in hundredths of a millimetre. Fonts are
// given a pixel size in those units, so text is measured once, independent of
// any device, and every device (screen, printer, PDF) shows the same line
// breaks: it only scales the painter.
inline constexpr double kUnitsPerMm = 100.0;

inline double mmToUnits(double mm) { return mm * kUnitsPerMm; }
inline double unitsToMm(double units) { return units / kUnitsPerMm; }

// Room between a cell's edge and its text.
inline constexpr double kCellPaddingXMm = 0.8;
inline constexpr double kCellPaddingYMm = 0.4;

// The designed fonts are given in screen pixels (96 per inch).
inline double pixelsToPoints(double px) { return px * 72.0 / 96.0; }

// A font of the given family and screen-pixel height, in printer points.
QFont fontOfPixels(const QString& family, double px, bool bold = false, bool italic = false);

// The font as used for measuring and painting in layout units.
QFont layoutFont(const QFont& font);

} // namespace reportkit
