/*
 * Keeps paper size as seen by the reader and derives orientation and printable area from it.
 * Conversion to and from Qt's page layout happens only at the edges.
 */
#include "reportkit/PageSetup.h"

#include <QPageSize>
#include <QRectF>

#include <algorithm>

namespace reportkit {

PageSetup::PageSetup(QSizeF pageSizeMm, QMarginsF marginsMm)
    : m_size(pageSizeMm), m_margins(marginsMm)
{
}

PageSetup PageSetup::a4Portrait(QMarginsF marginsMm) { return {QSizeF(210, 297), marginsMm}; }

PageSetup PageSetup::a4Landscape(QMarginsF marginsMm) { return {QSizeF(297, 210), marginsMm}; }

PageSetup PageSetup::custom(double widthMm, double heightMm, QMarginsF marginsMm)
{
    return {QSizeF(widthMm, heightMm), marginsMm};
}

QPageLayout::Orientation PageSetup::orientation() const
{
    // Square paper counts as portrait.
    return m_size.width() > m_size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

double PageSetup::contentWidthMm() const
{
    return m_size.width() - m_margins.left() - m_margins.right();
}

double PageSetup::contentHeightMm() const
{
    return m_size.height() - m_margins.top() - m_margins.bottom();
}

QPageLayout PageSetup::pageLayout() const
{
    // A4 landscape, 297 x 210, becomes 210 x 297 paper plus the landscape flag; passing 297 x 210
    // with that flag would turn it twice.
    const double shortSide = std::min(m_size.width(), m_size.height());
    const double longSide = std::max(m_size.width(), m_size.height());
    const QPageSize paper(QSizeF(shortSide, longSide), QPageSize::Millimeter, QString(),
                          QPageSize::ExactMatch);
    return QPageLayout(paper, orientation(), QMarginsF(), QPageLayout::Millimeter);
}

PageSetup PageSetup::fromPageLayout(const QPageLayout& layout, QMarginsF marginsMm)
{
    // fullRect() already takes the orientation into account and leaves out the layout's own
    // margins, so the size can be used as it is.
    return {layout.fullRect(QPageLayout::Millimeter).size(), marginsMm};
}

} // namespace reportkit
