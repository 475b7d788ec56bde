#pragma once

#include "reportkit/Band.h"
#include "reportkit/ColumnHeader.h"
#include "reportkit/PreparedBand.h"
#include "reportkit/TextMeasurer.h"

#include <utility>
#include <deque>

namespace reportkit {

// Turns band definitions into prepared bands: evaluates each cell's text,
// breaks it into lines and sizes the rows. One instance serves a whole run so
// font metrics are looked up once.
class BandLayouter {
public:
    BandLayouter(const QFont& baseFont, double contentWidthMm);

    PreparedBand layout(const Band& band, const CellContext& context);
    PreparedBand layout(const ColumnHeader& header);

private:
    const QFont& resolved(const std::optional<QFont>& cellFont, const std::optional<QFont>& bandFont);
    PreparedCell prepare(const QString& text, const QFont& font, double leftMm, double widthMm,
                         Qt::Alignment alignment, bool wordWrap);

    QFont m_base;
    double m_contentWidthMm;
    TextMeasurer m_measurer;
    // Few fonts per report, compared by value rather than by key strings; a
    // deque, so a font handed out stays where it is when another is added.
    std::deque<std::pair<QFont, QFont>> m_layoutFonts;
};

} // namespace reportkit
