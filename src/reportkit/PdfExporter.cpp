/*
 * Paints the report's pages one after another through paintPage() onto a PDF writer. Paper and
 * resolution are set before painting begins, because the first page opens with the painter.
 */
#include "reportkit/PdfExporter.h"

#include "reportkit/PreparedReport.h"

#include <QPainter>
#include <QPdfWriter>

namespace reportkit {

bool PdfExporter::write(const PreparedReport& report, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("Shelfwise"));
    writer.setPageLayout(report.page.pageLayout());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double pixelsPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < report.pageCount(); ++i) {
        // The first page is already open; a break before it would leave a blank sheet.
        if (i > 0)
            writer.newPage();
        report.paintPage(painter, i, pixelsPerMm);
    }
    return painter.end();
}

} // namespace reportkit
