/*
 * Sizes the widget to one sheet plus its border and paints the report's current page into it. Zoom
 * and pagination changes both go through reportChanged(), while turning a page only repaints, as
 * the paper size is the same for all pages. The report is held by reference and must outlive the
 * view.
 */
#include "reportkit/PageView.h"

#include "reportkit/PreparedReport.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace reportkit {

namespace {
constexpr int kMarginPx = 12;  // grey around the sheet
}

PageView::PageView(const PreparedReport& report, QWidget* parent)
    : QWidget(parent), m_report(report)
{
    // Qt then skips clearing the background, so paintEvent() has to fill the entire widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    reportChanged();
}

void PageView::setPage(int index)
{
    // Without pages the index stays 0; the max keeps the clamp's bounds in order.
    index = std::clamp(index, 0, std::max(m_report.pageCount() - 1, 0));
    if (index == m_page)
        return;
    m_page = index;
    update();
}

double PageView::basePixelsPerMm() const { return logicalDpiX() / 25.4; }

void PageView::setZoom(double zoom)
{
    zoom = std::clamp(zoom, 0.05, 8.0);
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    reportChanged();
}

QSize PageView::pageSizePixels() const
{
    const QSizeF mm = m_report.page.sizeMm();
    const double ppm = basePixelsPerMm() * m_zoom;
    // Rounded up so no part of a pixel is lost: 210 mm at 96 dpi and zoom 1 is 793.7, thus 794
    // pixels.
    return QSize(int(std::ceil(mm.width() * ppm)), int(std::ceil(mm.height() * ppm)));
}

void PageView::reportChanged()
{
    // A new pagination may have fewer pages than the one in view.
    m_page = std::clamp(m_page, 0, std::max(m_report.pageCount() - 1, 0));
    const QSize size = pageSizePixels() + QSize(2 * kMarginPx, 2 * kMarginPx);
    setFixedSize(size);
    updateGeometry();
    update();
}

QSize PageView::sizeHint() const { return pageSizePixels() + QSize(2 * kMarginPx, 2 * kMarginPx); }

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRect sheet(QPoint(kMarginPx, kMarginPx), pageSizePixels());
    painter.fillRect(sheet.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(sheet, Qt::white);
    painter.translate(sheet.topLeft());
    m_report.paintPage(painter, m_page, basePixelsPerMm() * m_zoom);
    painter.end();
    emit pagePainted(m_page);
}

} // namespace reportkit
