#include "reportkit/Paginator.h"

namespace reportkit {

QList<Paginator::Page> Paginator::paginate(const Input& in)
{
    QList<Page> pages;
    if (in.details.isEmpty()) {
        if (in.printIfEmpty)
            pages.append(Page{0, 0});
        return pages;
    }
    // Tolerates the rounding of heights summed in floating point.
    constexpr double slack = 1e-6;
    const double firstRoom = in.contentHeight - in.footer - in.title - in.afterTitle - in.header;
    const double otherRoom = in.contentHeight - in.footer - in.header;

    Page page{0, 0};
    double room = firstRoom;
    for (int i = 0; i < in.details.size(); ++i) {
        const double h = in.details.at(i);
        if (h > room + slack && (page.detailCount > 0 || h <= otherRoom + slack)) {
            // Either the page has rows already, or the first page is too short
            // for a band a later page could hold: go on to a fresh page.
            pages.append(page);
            page = Page{i, 0};
            room = otherRoom;
        }
        ++page.detailCount;
        room -= h;
    }
    pages.append(page);
    return pages;
}

} // namespace reportkit
