#pragma once
// One label drawn into its cell of a label sheet. The parts scale with the
// label, so the same drawing serves a 70 × 37 sheet label and a roll label.

#include "labels/Barcode.h"
#include "labels/LabelItem.h"
#include "reportkit/CellDrawing.h"

#include <optional>

namespace labels {

class LabelDrawing : public reportkit::CellDrawing {
public:
    // Encodes the symbols at once: a value no symbol can carry throws
    // dbkit::Error before anything is printed.
    LabelDrawing(const LabelItem& item, LabelKind kind);

    void paint(QPainter& painter, const QRectF& rectUnits) const override;

    const LabelItem& item() const { return m_item; }
    // The symbols the label carries, for the exports and the tests.
    QList<Barcode> symbols() const;

    // Where a bar-code label's parts go inside its padded area: the same
    // for every label of one size.
    struct BarcodeRows {
        QRectF title, bars, digits, inventory;
        double gap = 0;
    };
    static BarcodeRows barcodeRows(const QRectF& inner);

private:
    void paintBarcodeLabel(QPainter& painter, const QRectF& inner) const;
    void paintSpineLabel(QPainter& painter, const QRectF& inner) const;

    LabelItem m_item;
    LabelKind m_kind;
    std::optional<Barcode> m_code;
    std::optional<Barcode> m_inventory;
};

} // namespace labels
