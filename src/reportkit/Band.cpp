/*
 * Collects cells into the rows of a band.
 */
#include "reportkit/Band.h"

namespace reportkit {

BandRow& Band::addRow(double fixedHeightMm)
{
    rows.append(BandRow{{}, fixedHeightMm});
    // The reference points into rows, so adding another row can invalidate it.
    return rows.last();
}

Band& Band::add(const Cell& cell)
{
    if (rows.isEmpty())
        addRow();
    rows.last().cells.append(cell);
    return *this;
}

bool Band::isEmpty() const
{
    // Rows without cells do not count, even with a fixed height.
    for (const BandRow& row : rows)
        if (!row.cells.isEmpty())
            return false;
    return true;
}

} // namespace reportkit
