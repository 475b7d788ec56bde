/*
 * Cuts the laid-out bands into pages and paints one page at a time. frame() supplies the room and
 * the fixed band heights, paginate() adds the detail heights and stores the page ranges, and
 * paintPage() walks one range down from the top margin. The ranges are a snapshot, so paginate()
 * has to follow a change of paper, margins or band heights.
 */
#include "reportkit/PreparedReport.h"

#include "reportkit/BandLayouter.h"
#include "reportkit/Units.h"

#include <QPainter>

namespace reportkit {

Paginator::Input PreparedReport::frame() const
{
    Paginator::Input in;
    in.contentHeight = page.contentHeightMm();
    in.title = titleBand.heightMm;
    in.afterTitle = headingBand.heightMm;
    in.header = header.heightMm;
    in.footer = footerHeightMm;
    in.printIfEmpty = printIfEmpty;
    return in;
}

void PreparedReport::paginate()
{
    Paginator::Input in = frame();
    in.details.reserve(details.size());
    for (int i = 0; i < details.size(); ++i)
        in.details.append(details.heightMm(i));
    pages = Paginator::paginate(in);
}

void PreparedReport::setPageSetup(const PageSetup& setup)
{
    page = setup;
    // The cached layouter was built for the old content width; dropping it makes the next
    // paintPage() build another.
    m_footerLayouter.reset();
    paginate();
}

void PreparedReport::paintPage(QPainter& painter, int index, double pixelsPerMm) const
{
    if (index < 0 || index >= pages.size())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on painting is in layout units; at 4 pixels per millimetre and 100 units per
    // millimetre the factor is 0.04.
    painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);

    const QMarginsF m = page.marginsMm();
    const double width = page.contentWidthMm();
    double y = m.top();
    if (index == 0) {
        titleBand.paint(painter, QPointF(m.left(), y), width);
        y += titleBand.heightMm;
        if (headingBand.heightMm > 0) {
            headingBand.paint(painter, QPointF(m.left(), y), width);
            y += headingBand.heightMm;
        }
    }
    if (header.heightMm > 0) {
        header.paint(painter, QPointF(m.left(), y), width);
        y += header.heightMm;
    }
    const Paginator::Page& p = pages.at(index);
    for (int i = p.firstDetail; i < p.firstDetail + p.detailCount; ++i) {
        const PreparedBand d = details.at(i);
        d.paint(painter, QPointF(m.left(), y), width);
        y += d.heightMm;
    }
    if (!footer.isEmpty()) {
        if (!m_footerLayouter)
            m_footerLayouter = std::make_shared<BandLayouter>(baseFont, width);
        CellContext context;
        context.title = title;
        context.printedAt = printedAt;
        context.page = index + 1;
        context.pageCount = pageCount();
        const PreparedBand f = m_footerLayouter->layout(footer, context);
        // Placed from the paper's bottom edge, not after the last detail: height 297, bottom
        // margin 10 and footer 8 give 279.
        f.paint(painter, QPointF(m.left(), page.sizeMm().height() - m.bottom() - footerHeightMm),
                width);
    }
    painter.restore();
}

} // namespace reportkit
