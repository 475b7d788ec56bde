#pragma once
// The label stock: a sheet (or a roll's one label) of equal labels in a
// grid. Pure geometry in millimetres, tested by a table of cases.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace labels {

struct SheetLayout {
    QString name;       // for the command line: "a4-3x8"
    QString caption;    // for the dialog
    QSizeF pageMm;
    int columns = 1;
    int rows = 1;
    QSizeF labelMm;
    QSizeF pitchMm;     // from one label's corner to the next one's
    QPointF firstMm;    // the top-left label's corner on the page

    int perPage() const { return columns * rows; }
    // Slot 0 is top left; slots run along a row, then down.
    QRectF labelRect(int slot) const;

    // The common layouts, the default first.
    static const QList<SheetLayout>& all();
    // nullptr for an unknown name.
    static const SheetLayout* byName(const QString& name);
};

// Where the labels of a run go: the first sheet is partly used, so the first
// label takes slot `start - 1` (start counts from 1) and the rest follow.
struct Placement {
    int page = 0;
    int slot = 0;
    bool operator==(const Placement&) const = default;
};
QList<Placement> place(const SheetLayout& layout, int count, int start);

} // namespace labels
