/*
 * Turns column widths and caption spans into cell rectangles in two passes over the heights.
 * Captions on one level set the level heights first, then captions over several levels stretch
 * what is still too short. Positions are summed only after that, since growing one level moves
 * every cell below it.
 */
#include "reportkit/HeaderLayout.h"

#include <algorithm>
#include <numeric>

namespace reportkit {

namespace {

// Both ends are inclusive and indexes outside the list add nothing. A range such as 0 to -1 gives
// 0, which places cells of the first column or level at the origin.
double sumRange(const QList<double>& values, int first, int last)
{
    double sum = 0;
    for (int i = std::max(first, 0); i <= last && i < values.size(); ++i)
        sum += values.at(i);
    return sum;
}

} // namespace

QList<double> HeaderLayout::spanWidths(const QList<double>& columnWidths, const QList<Span>& spans)
{
    QList<double> widths;
    widths.reserve(spans.size());
    for (const Span& s : spans)
        widths.append(sumRange(columnWidths, s.firstColumn, s.lastColumn));
    return widths;
}

HeaderLayout::Geometry HeaderLayout::layout(const QList<double>& columnWidths,
                                            const QList<Span>& spans, int levelCount,
                                            double minLevelHeight)
{
    Geometry g;
    g.levelHeights = QList<double>(std::max(levelCount, 0), minLevelHeight);
    // The inner max keeps the upper bound at 0 when there are no levels, as std::clamp needs low
    // <= high.
    auto clampLevel = [&](int level) { return std::clamp(level, 0, std::max(levelCount - 1, 0)); };

    for (const Span& s : spans) {
        const int first = clampLevel(s.firstLevel);
        if (first == clampLevel(s.lastLevel) && levelCount > 0)
            g.levelHeights[first] = std::max(g.levelHeights[first], s.neededHeight);
    }

    QList<int> deep;
    for (int i = 0; i < spans.size(); ++i)
        if (clampLevel(spans[i].lastLevel) > clampLevel(spans[i].firstLevel))
            deep.append(i);
    // Spans over fewer levels go first, so that a deeper one measures its lack against heights
    // they have already raised.
    std::stable_sort(deep.begin(), deep.end(), [&](int a, int b) {
        return spans[a].lastLevel - spans[a].firstLevel < spans[b].lastLevel - spans[b].firstLevel;
    });
    for (int i : deep) {
        const int first = clampLevel(spans[i].firstLevel);
        const int last = clampLevel(spans[i].lastLevel);
        // Two levels of 5 under a caption needing 16 lack 6, so each grows by 3 to 8.
        const double lack = spans[i].neededHeight - sumRange(g.levelHeights, first, last);
        if (lack > 0)
            for (int l = first; l <= last; ++l)
                g.levelHeights[l] += lack / (last - first + 1);
    }

    const QList<double> widths = spanWidths(columnWidths, spans);
    for (int i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        const int first = clampLevel(s.firstLevel);
        const int last = clampLevel(s.lastLevel);
        g.cellRects.append(QRectF(sumRange(columnWidths, 0, s.firstColumn - 1),
                                  sumRange(g.levelHeights, 0, first - 1), widths[i],
                                  sumRange(g.levelHeights, first, last)));
    }
    g.height = std::accumulate(g.levelHeights.begin(), g.levelHeights.end(), 0.0);
    return g;
}

} // namespace reportkit
