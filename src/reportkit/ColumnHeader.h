#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>

#include <optional>

namespace reportkit {

// A caption cell of the column header: it covers columns firstColumn to
// lastColumn and header levels firstLevel to lastLevel (0 is the top). A
// lastLevel of -1 reaches to the bottom level, whatever the depth turns out
// to be. Several lines show one under another in one frame.
struct HeaderCell {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstLevel = 0;
    int lastLevel = -1;
    QStringList lines;
};

// The framed caption grid printed at the top of every page.
class ColumnHeader {
public:
    void appendColumn(double widthMm) { m_widths.append(widthMm); }
    void setColumnWidths(const QList<double>& widthsMm) { m_widths = widthsMm; }
    QList<double> columnWidthsMm() const { return m_widths; }

    void addCell(int firstColumn, int lastColumn, int firstLevel, int lastLevel,
                 const QStringList& lines);
    QList<HeaderCell> cells() const { return m_cells; }
    int levelCount() const;
    bool isEmpty() const { return m_cells.isEmpty(); }

    double leftMm = 0;
    std::optional<QFont> font;  // default: the base font in bold
    QColor background;

private:
    QList<double> m_widths;
    QList<HeaderCell> m_cells;
};

} // namespace reportkit
