#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>

namespace reportkit {

// Paper and margins in millimetres, as the page is seen when printed: width
// is the horizontal extent of the page whatever its orientation.
class PageSetup {
public:
    PageSetup() = default;
    PageSetup(QSizeF pageSizeMm, QMarginsF marginsMm);

    static PageSetup a4Portrait(QMarginsF marginsMm = {});
    static PageSetup a4Landscape(QMarginsF marginsMm = {});
    // A custom paper whose printed width and height are as given; landscape
    // follows from width > height.
    static PageSetup custom(double widthMm, double heightMm, QMarginsF marginsMm = {});

    QSizeF sizeMm() const { return m_size; }
    QMarginsF marginsMm() const { return m_margins; }
    void setMarginsMm(QMarginsF margins) { m_margins = margins; }
    QPageLayout::Orientation orientation() const;
    double contentWidthMm() const;
    double contentHeightMm() const;

    // The layout for a printer or PDF writer, with zero margins: the report
    // paints its own margins so every device places the content alike. Qt
    // turns a landscape page round, so the paper is handed over in portrait
    // form together with the orientation.
    QPageLayout pageLayout() const;
    // Reads a page layout chosen by the user (printer set-up).
    static PageSetup fromPageLayout(const QPageLayout& layout, QMarginsF marginsMm);

    bool operator==(const PageSetup& other) const = default;

private:
    QSizeF m_size{210, 297};
    QMarginsF m_margins;
};

} // namespace reportkit
