#include "reportkit/Paginator.h"

namespace reportkit {

namespace {
// Tolerates the rounding of heights summed in floating point.
constexpr double kSlack = 1e-6;
}

QList<Paginator::Page> Paginator::paginate(const Input& in)
{
    QList<Page> pages;
    Cutter cutter(in);
    for (const double h : in.details)
        if (const std::optional<Page> closed = cutter.add(h))
            pages.append(*closed);
    if (const std::optional<Page> last = cutter.finish())
        pages.append(*last);
    return pages;
}

Paginator::Cutter::Cutter(const Input& in)
    : m_firstRoom(in.contentHeight - in.footer - in.title - in.afterTitle - in.header),
      m_otherRoom(in.contentHeight - in.footer - in.header),
      m_room(m_firstRoom),
      m_printIfEmpty(in.printIfEmpty)
{
}

std::optional<Paginator::Page> Paginator::Cutter::add(double h)
{
    std::optional<Page> closed;
    if (h > m_room + kSlack && (m_page.detailCount > 0 || h <= m_otherRoom + kSlack)) {
        // Either the page has rows already, or the first page is too short
        // for a band a later page could hold: go on to a fresh page.
        closed = m_page;
        m_page = Page{m_added, 0};
        m_room = m_otherRoom;
    }
    ++m_page.detailCount;
    m_room -= h;
    ++m_added;
    return closed;
}

std::optional<Paginator::Page> Paginator::Cutter::finish() const
{
    if (m_added == 0 && !m_printIfEmpty)
        return std::nullopt;
    return m_page;
}

} // namespace reportkit
