/*
 * Turns bands and column headers into prepared cells with wrapped lines, fonts and rectangles in
 * millimetres. Both layout methods pass each text through prepare, which measures its natural
 * height, and only then fix the final rectangles, since a cell's height depends on its neighbours.
 * Band rows are stacked here, while HeaderLayout works out the header's spanning cells. The scaled
 * fonts are kept in m_layoutFonts and reused across calls.
 */
#include "reportkit/BandLayouter.h"

#include "reportkit/HeaderLayout.h"
#include "reportkit/Units.h"

#include <algorithm>

namespace reportkit {

BandLayouter::BandLayouter(const QFont& baseFont, double contentWidthMm)
    : m_base(baseFont), m_contentWidthMm(contentWidthMm)
{
}

const QFont& BandLayouter::resolved(const std::optional<QFont>& cellFont,
                                    const std::optional<QFont>& bandFont)
{
    // The cell's own font wins over the band's, and the band's over the base font. The lookup
    // compares unscaled fonts, so each distinct font is scaled once.
    const QFont& font = cellFont ? *cellFont : bandFont ? *bandFont : m_base;
    for (const auto& [given, scaled] : m_layoutFonts)
        if (given == font)
            return scaled;
    m_layoutFonts.emplace_back(font, layoutFont(font));
    return m_layoutFonts.back().second;
}

PreparedCell BandLayouter::prepare(const QString& text, const QFont& font, double leftMm,
                                   double widthMm, Qt::Alignment alignment, bool wordWrap)
{
    PreparedCell cell;
    cell.text = text;
    cell.font = font;
    cell.alignment = alignment;
    // The floor of 0.1 mm keeps the wrapping width positive in a cell narrower than its padding.
    const double textWidth = mmToUnits(std::max(widthMm - 2 * kCellPaddingXMm, 0.1));
    cell.lines = m_measurer.lines(font, text, textWidth, wordWrap);
    // A word that fits the cell but not inside its padding may use the
    // padding rather than break.
    if (wordWrap && cell.lines.size() > 1) {
        const double word = m_measurer.widestWord(font, text);
        // Wrapping again at the width of the widest word keeps that word whole. A word wider than
        // the whole cell keeps the first wrapping.
        if (word > textWidth && word <= mmToUnits(widthMm))
            cell.lines = m_measurer.lines(font, text, word, true);
    }
    // A text on one line is kept once: a long report holds a cell per
    // record and column.
    if (cell.lines.size() == 1 && cell.lines.first() == text)
        cell.lines.first() = cell.text;
    cell.lineSpacingMm = unitsToMm(m_measurer.lineSpacing(font));
    // The top of 0 is provisional, and the height is what the text needs; the layout methods set
    // the final values.
    cell.rectMm = QRectF(leftMm, 0, widthMm,
                         cell.lines.size() * cell.lineSpacingMm + 2 * kCellPaddingYMm);
    return cell;
}

PreparedBand BandLayouter::layout(const Band& band, const CellContext& context)
{
    PreparedBand out;
    out.background = band.background;
    out.ruleBelow = band.ruleBelow;
    double y = band.paddingMm;
    for (qsizetype r = 0; r < band.rows.size(); ++r) {
        const BandRow& row = band.rows.at(r);
        // The cells of all rows go into one flat list, so this index marks where the current row
        // begins.
        const qsizetype firstCell = out.cells.size();
        double rowHeight = 0;
        for (const Cell& cell : row.cells) {
            // A cell without a width runs to the right edge of the content: with 190 mm of content
            // and a left edge at 40 it gets 150.
            const double width =
                cell.widthMm > 0 ? cell.widthMm : std::max(m_contentWidthMm - cell.leftMm, 0.0);
            PreparedCell p = prepare(cell.text(context), resolved(cell.font, band.font),
                                     cell.leftMm, width, cell.alignment, cell.wordWrap);
            p.framed = cell.hasFrame;
            p.row = int(r);
            rowHeight = std::max(rowHeight, p.rectMm.height());
            out.cells.append(std::move(p));
        }
        // A fixed height replaces the measured one whether it is larger or smaller.
        if (row.fixedHeightMm > 0)
            rowHeight = row.fixedHeightMm;
        // The row's height is known only after its last cell is measured, so a second pass gives
        // all its cells the same top and height.
        for (qsizetype i = firstCell; i < out.cells.size(); ++i) {
            out.cells[i].rectMm.moveTop(y);
            out.cells[i].rectMm.setHeight(rowHeight);
        }
        y += rowHeight;
    }
    out.heightMm = y + band.paddingMm;
    return out;
}

PreparedBand BandLayouter::layout(const ColumnHeader& header)
{
    PreparedBand out;
    out.background = header.background;
    if (header.isEmpty())
        return out;

    QFont bold = m_base;
    bold.setBold(true);
    // The bold base font stands in the band font's place, so it applies only when the header has
    // no font of its own.
    const QFont& font = resolved(header.font, bold);
    const int levels = header.levelCount();
    const QList<double> widths = header.columnWidthsMm();

    QList<HeaderLayout::Span> spans;
    const QList<HeaderCell> cells = header.cells();
    // A negative last level means down to the bottom: with 3 levels it becomes 2. The needed
    // height starts at 0 and is filled in once the text has been wrapped.
    for (const HeaderCell& c : cells)
        spans.append({c.firstColumn, c.lastColumn, c.firstLevel,
                      c.lastLevel < 0 ? levels - 1 : c.lastLevel, 0});
    // Widths come before heights because the wrapping depends on them. The cells, spans, widths
    // and prepared lists all share one index order.
    const QList<double> spanWidths = HeaderLayout::spanWidths(widths, spans);
    QList<PreparedCell> prepared;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        PreparedCell p = prepare(cells[i].lines.join(QLatin1Char('\n')), font, 0, spanWidths[i],
                                 Qt::AlignHCenter | Qt::AlignVCenter, true);
        p.framed = true;
        spans[i].neededHeight = p.rectMm.height();
        prepared.append(std::move(p));
    }
    const double oneLine = unitsToMm(m_measurer.lineSpacing(font)) + 2 * kCellPaddingYMm;
    const HeaderLayout::Geometry g = HeaderLayout::layout(widths, spans, levels, oneLine);
    for (qsizetype i = 0; i < prepared.size(); ++i) {
        // The rectangle measured by prepare is replaced by the computed one, moved right by the
        // header's left margin.
        prepared[i].rectMm = g.cellRects[i].translated(header.leftMm, 0);
        prepared[i].row = spans[i].firstLevel;
    }
    out.cells = std::move(prepared);
    out.heightMm = g.height;
    return out;
}

} // namespace reportkit
