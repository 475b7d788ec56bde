#pragma once
// What one label shows: one copy of a book (a book without inventory
// numbers gets one label without one).

#include <QString>

namespace labels {

enum class LabelKind {
    Barcode,  // book code as Code 128, title cut to fit, inventory number
    Spine,    // classification index over the author sign
};

struct LabelItem {
    int code = 0;          // CODE_BOOK, the "штрих-код" of every search
    QString title;
    QString inventoryNumber;
    QString index;         // INDE_
    QString authorSign;
    bool operator==(const LabelItem&) const = default;
};

} // namespace labels
