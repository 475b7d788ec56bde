#pragma once

#include "reportkit/Cell.h"

#include <QColor>
#include <QList>

#include <optional>

namespace reportkit {

// A line of cells side by side. It is as tall as its tallest wrapped cell,
// unless it is given a fixed height (then longer text is cut off).
struct BandRow {
    QList<Cell> cells;
    double fixedHeightMm = 0;
};

// A horizontal strip of the page: rows of cells stacked top to bottom.
class Band {
public:
    BandRow& addRow(double fixedHeightMm = 0);
    // Adds the cell to the last row, opening the first row if needed.
    Band& add(const Cell& cell);
    bool isEmpty() const;

    QList<BandRow> rows;
    QColor background;          // invalid: none
    bool ruleBelow = false;     // thin rule under the band, across its cells
    double paddingMm = 0;       // above the first and below the last row
    std::optional<QFont> font;  // default for its cells
};

} // namespace reportkit
