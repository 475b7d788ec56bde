#pragma once
// The look the windows share: light cyan pattern boxes, grey combo and
// look-up boxes, hand cursors on buttons and navigators.

#include <QColor>

class QComboBox;
class QWidget;

namespace uikit {

class Look {
public:
    // A Delphi TColor value ($00BBGGRR) as a colour; system colours (high
    // byte set) are not supported and give an invalid colour.
    static QColor fromTColor(quint32 value);
    // The background of the boxes where a search or filter pattern is typed
    // (TColor 16777088: red 128, green 255, blue 255).
    static QColor patternColor();
    // The Windows scroll-bar colour (COLOR_SCROLLBAR of the classic scheme,
    // #C8C8C8). We use the fixed value rather than a palette role: Qt's
    // palettes have no scroll-bar role and their Button grey varies by style,
    // while the windows were designed against this grey.
    static QColor scrollBarColor();

    // Paints a pattern box's editing area light cyan.
    static void applyPatternBox(QWidget* box);
    // Rows a look-up box's list shows at most before it scrolls.
    static constexpr int kLookupRows = 15;
    // Paints a combo or look-up box in the scroll-bar grey; a combo box's
    // list drops down at most kLookupRows rows.
    static void applyComboBox(QWidget* box);
    // The drop-down list of `box` at least as wide as its longest entry
    // (applyComboBox does it each time the list is about to drop down).
    static void fitDropDown(QComboBox* box);
    static void applyHandCursor(QWidget* widget);
    // The font every window was designed in: MS Sans Serif, 8 points (the
    // desktop substitutes its nearest sans serif where it lacks it).
    static void applyWindowFont(QWidget* window);
};

} // namespace uikit
