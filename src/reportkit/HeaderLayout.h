#pragma once

#include <QList>
#include <QRectF>

namespace reportkit {

// Where the cells of a multi-level column header go. Pure arithmetic, so the
// grid can be checked without fonts: widths come from the columns a cell
// spans, heights from what its caption needs.
class HeaderLayout {
public:
    struct Span {
        int firstColumn = 0;
        int lastColumn = 0;
        int firstLevel = 0;
        int lastLevel = 0;      // already resolved: no -1 here
        double neededHeight = 0;
    };

    struct Geometry {
        QList<double> levelHeights;
        QList<QRectF> cellRects;  // one per span, same order
        double height = 0;
    };

    // Width of each span: the sum of the columns it covers (columns outside
    // the list count as zero).
    static QList<double> spanWidths(const QList<double>& columnWidths, const QList<Span>& spans);

    // Every level is at least minLevelHeight and as tall as the tallest
    // single-level caption in it; a caption over several levels that still
    // lacks room spreads the lack evenly over its levels, narrowest spans
    // first, so a deep caption never forces one level alone to grow.
    static Geometry layout(const QList<double>& columnWidths, const QList<Span>& spans,
                           int levelCount, double minLevelHeight);
};

} // namespace reportkit
