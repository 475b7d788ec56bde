#pragma once

#include "reportkit/Band.h"
#include "reportkit/ColumnHeader.h"
#include "reportkit/PageSetup.h"
#include "reportkit/Paginator.h"
#include "reportkit/PreparedBand.h"
#include "reportkit/PreparedBands.h"

#include <QDateTime>

#include <memory>

class QPainter;

namespace reportkit {

class BandLayouter;

// A report after it ran over its data: every band laid out once, the pages
// cut. Any page can then be painted on any painter (preview, printer, PDF)
// without touching the data again, and the exports read the same rows.
class PreparedReport {
public:
    PageSetup page;
    QString title;
    QDateTime printedAt;
    QFont baseFont;
    bool printIfEmpty = true;

    PreparedBand titleBand;
    PreparedBand headingBand;   // heightMm 0 when the report has none
    PreparedBand header;        // heightMm 0 when the report has none
    ColumnHeader headerModel;   // the caption grid, for exports that keep spans
    // The detail cells as columns, in the order they were defined; every
    // prepared detail band holds its cells in this order.
    struct Column {
        double leftMm = 0;
        double widthMm = 0;
        Qt::Alignment alignment;
    };
    QList<Column> columns;
    // One band per record; a long report keeps most of them packed in a
    // temporary file (see PreparedBands).
    PreparedBands details;
    Band footer;                // laid out per page: it shows the page number
    double footerHeightMm = 0;

    QList<Paginator::Page> pages;

    int pageCount() const { return int(pages.size()); }
    // The page frame the details are cut into (Paginator::Input without the
    // details): paper, title, header and footer heights.
    Paginator::Input frame() const;
    // Cuts the pages anew, e.g. after the paper changed in printer set-up.
    // The bands keep their line breaks: their widths are fixed in millimetres.
    void paginate();
    void setPageSetup(const PageSetup& setup);

    // Paints page `index` (0-based) with the paper's top-left corner at the
    // painter's origin, scaled by the device's pixels per millimetre.
    void paintPage(QPainter& painter, int index, double pixelsPerMm) const;

private:
    mutable std::shared_ptr<BandLayouter> m_footerLayouter;
};

} // namespace reportkit
