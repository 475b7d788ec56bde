/*
 * Paints the chosen pages of a prepared report onto a printer, one sheet after another.
 */
#include "reportkit/ReportPrinter.h"

#include "reportkit/PreparedReport.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace reportkit {

bool ReportPrinter::print(const PreparedReport& report, QPrinter& printer)
{
    if (report.pageCount() == 0)
        return true;
    printer.setFullPage(true);
    printer.setDocName(report.title);
    int first = 1;
    int last = report.pageCount();
    // Pages count from 1 here. Of 10 pages, a range of 8 to 20 prints 8 to 10; 12 to 20 leaves
    // nothing to print, which counts as success.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage() > 0 ? printer.toPage() : last, last);
    }
    if (first > last)
        return true;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Dots per inch to dots per mm: 600 dpi gives about 23.6.
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int page = first; page <= last; ++page) {
        // The painter begins on a fresh page, so a break before the first one would add a blank
        // sheet.
        if (page > first)
            printer.newPage();
        report.paintPage(painter, page - 1, pixelsPerMm);
    }
    return painter.end();
}

} // namespace reportkit
