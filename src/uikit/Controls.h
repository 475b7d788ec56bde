#pragma once
// Builders of the controls every window lays out: each makes one control (or
// a caption with its control) as a child of `parent`, binds it to the data
// source it is given, sets its hint and puts it where the design has it. An
// empty geometry leaves placing to a layout. Texts are the caller's, byte for
// byte; the look the windows share (hand cursors, grey look-up boxes) comes
// with the control.
//
//     auto* eName = Controls::edit(page, DM_frm->tBooks_, "NAME_BOOK", "Название книги", {8, 20, 300, 21});
//     auto [lcbYear, bAddYear] = Controls::lookupBoxWithDots(page, DM_frm->tBooks_, "CODE_YEAR",
//         {DM_frm->tYear_, "CODE_YEAR", "YEAR"}, "Год издания", {8, 60, 80, 21}, "Добавить новый год");
//     auto* nBooks = Controls::navigator(this, DM_frm->tBooks_, DbNavigator::First | DbNavigator::Last,
//                                        {}, {4, 470, 161, 25});

#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <utility>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace dbkit {
class DataSource;
}

namespace uikit {

class DbEdit;
class DbImage;
class DbLookupComboBox;
class DbMemo;

class Controls {
public:
    // The list a look-up box offers: its data source, the key stored in the
    // bound field and the field shown.
    struct List {
        dbkit::DataSource* source = nullptr;
        QString keyField;
        QString shownField;
    };

    // A caption sized to its text with its top left corner at `at`.
    static QLabel* label(QWidget* parent, const QString& text, QPoint at = {});
    // A raised panel framing a group of controls.
    static QFrame* raisedFrame(QWidget* parent, QRect geometry);
    static QPushButton* button(QWidget* parent, const QString& text, const QString& hint = {}, QRect geometry = {});
    // The 21 × 21 "..." button that opens the editor of a look-up box's list.
    static QPushButton* dots(QWidget* parent, const QString& hint, QPoint at = {});

    static DbEdit* edit(QWidget* parent, dbkit::DataSource* source, const QString& field, const QString& hint = {},
                        QRect geometry = {});
    // A caption standing just above its edit box, the way the windows label
    // their boxes.
    struct LabelledEdit {
        QLabel* label;
        DbEdit* edit;
    };
    static LabelledEdit labelledEdit(QWidget* parent, const QString& caption, dbkit::DataSource* source,
                                     const QString& field, const QString& hint, QRect geometry);
    static DbMemo* memo(QWidget* parent, dbkit::DataSource* source, const QString& field, const QString& hint = {},
                        QRect geometry = {});

    // A look-up box: the bound field holds the key of the entry chosen from `list`.
    static DbLookupComboBox* lookupBox(QWidget* parent, dbkit::DataSource* source, const QString& field,
                                       const List& list, const QString& hint = {}, QRect geometry = {});
    // The same with its "..." button just right of the box, on its line.
    struct LookupWithDots {
        DbLookupComboBox* box;
        QPushButton* dots;
    };
    static LookupWithDots lookupBoxWithDots(QWidget* parent, dbkit::DataSource* source, const QString& field,
                                            const List& list, const QString& hint, QRect geometry,
                                            const QString& dotsHint);

    // A picture box over a blob field, stretched to its frame.
    static DbImage* picture(QWidget* parent, dbkit::DataSource* source, const QString& field,
                            const QString& hint = {}, QRect geometry = {});
    // A grid with its options and columns (an empty list: every visible field).
    static DbGrid* grid(QWidget* parent, dbkit::DataSource* source, DbGrid::Options options,
                        const QList<DbGridColumn>& columns, const QString& hint = {}, QRect geometry = {});
    // The width of a grid column that shows a date and time whole
    // ("15.01.2027 10:31:00") in the font of `widget`.
    static int dateTimeWidth(const QWidget* widget);
    // `chosen` runs, guarded, whenever the librarian picks the grid's current
    // row by keyboard: Enter or Space on it, or moving to it by key (arrows,
    // PageUp/PageDown, Home/End) while the grid has the focus. A click is the
    // grid's cellClicked.
    static void onRowChosen(DbGrid* grid, std::function<void()> chosen);
    // A navigator with the buttons shown; a button keeps its default hint
    // unless `hints` gives the design's own.
    static DbNavigator* navigator(QWidget* parent, dbkit::DataSource* source, DbNavigator::Buttons buttons,
                                  const QList<std::pair<DbNavigator::Button, QString>>& hints = {},
                                  QRect geometry = {});
};

} // namespace uikit
