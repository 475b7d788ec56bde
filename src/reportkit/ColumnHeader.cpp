/*
 * Stores caption cells and derives the depth of the header from them.
 */
#include "reportkit/ColumnHeader.h"

#include <algorithm>

namespace reportkit {

void ColumnHeader::addCell(int firstColumn, int lastColumn, int firstLevel, int lastLevel,
                           const QStringList& lines)
{
    m_cells.append(HeaderCell{firstColumn, lastColumn, firstLevel, lastLevel, lines});
}

int ColumnHeader::levelCount() const
{
    int levels = m_cells.isEmpty() ? 0 : 1;
    // An open lastLevel of -1 adds nothing itself: cells on levels 0 to -1 and 1 to 1 give two
    // levels.
    for (const HeaderCell& c : m_cells)
        levels = std::max({levels, c.firstLevel + 1, c.lastLevel + 1});
    return levels;
}

} // namespace reportkit
