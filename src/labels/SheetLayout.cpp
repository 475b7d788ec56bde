/*
 * Holds the table of label stocks and the arithmetic that maps label numbers to sheets and slots.
 * Slots count along a row first and then down, and labelRect() and place() both rely on that.
 */
#include "labels/SheetLayout.h"

#include <algorithm>

namespace labels {

// For a4-3x8, slot 4 is row 1, column 1, so its corner lies at 70 mm across and 0.5 + 37 = 37.5 mm
// down.
QRectF SheetLayout::labelRect(int slot) const
{
    const int row = slot / columns;
    const int column = slot % columns;
    return QRectF(firstMm + QPointF(column * pitchMm.width(), row * pitchMm.height()), labelMm);
}

const QList<SheetLayout>& SheetLayout::all()
{
    // Grids centred on A4 the way the stock is cut.
    static const QList<SheetLayout> layouts = {
        {QStringLiteral("a4-3x8"), QStringLiteral("A4, 3 × 8, 70 × 37 мм"), {210, 297}, 3, 8, {70, 37}, {70, 37},
         {0, 0.5}},
        {QStringLiteral("a4-4x10"), QStringLiteral("A4, 4 × 10, 48,5 × 25,4 мм"), {210, 297}, 4, 10, {48.5, 25.4},
         {48.5, 25.4}, {8, 21.5}},
        {QStringLiteral("a4-2x7"), QStringLiteral("A4, 2 × 7, 99,1 × 38,1 мм"), {210, 297}, 2, 7, {99.1, 38.1},
         {101.6, 38.1}, {4.65, 15.15}},
        {QStringLiteral("roll-58x40"), QStringLiteral("Рулон термопринтера, 58 × 40 мм"), {58, 40}, 1, 1, {58, 40},
         {58, 40}, {0, 0}},
    };
    return layouts;
}

const SheetLayout* SheetLayout::byName(const QString& name)
{
    // The pointer refers into the static list, so it stays valid after the call.
    for (const SheetLayout& l : all())
        if (l.name == name)
            return &l;
    return nullptr;
}

QList<Placement> place(const SheetLayout& layout, int count, int start)
{
    QList<Placement> out;
    const int perPage = layout.perPage();
    // An out-of-range start is pulled onto the sheet. With 24 per page, start 23 and four labels,
    // the slots are 22 and 23 on page 0, then 0 and 1 on page 1.
    const int first = std::clamp(start, 1, perPage) - 1;
    out.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        out.append({n / perPage, n % perPage});
    }
    return out;
}

} // namespace labels
