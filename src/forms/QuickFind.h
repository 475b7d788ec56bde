#pragma once
// The quick-find page of the card, archive and search windows: a pattern, a
// criterion, "Найти", when searching starts (on every key, or on the
// button), and the titles found. The found list holds the books whose
// criterion matches the pattern; a title picked in it takes the window's
// book list to that book (a book the list's filter leaves out: nothing
// moves). Where the keyboard is given the page, Enter in the pattern
// searches when the button would and takes a scanned bar code to its book,
// and moving in the found list by key picks a title as a click does.
//
// The controls keep the names the windows were designed with (Label1,
// EditFind, ..., GridFind); a window holds them as its own members.
//
//     quickFind = new forms::QuickFind(TabSheet2, DM_frm->qBooks_Find_, design);
//     quickFind->setCriterionBox(BoxFind);   // or design.criterion on the page
//     ... later, with the window's other handlers:
//     quickFind->connectHandlers();

#include "uikit/DbGrid.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace dbkit {
class DataSource;
}

namespace forms {

class QuickFind : public QObject {
    Q_OBJECT
public:
    // Where the controls stand on the page and what the page does; the
    // places by default are those of the card's and the archive's strip.
    struct Design {
        bool archive = false;   // finds archived books
        bool keyboard = true;   // Enter in the pattern, keys in the found list
        QString patternHint;
        QPoint patternLabel{8, 4};
        QRect pattern{8, 20, 160, 21};
        QPoint criterionLabel{176, 4};
        // The criterion box on the page, between its caption and "Найти";
        // empty: the window's own box (setCriterionBox).
        QRect criterion;
        QStringList criteria;   // its items
        QRect findButton{354, 18, 64, 25};
        bool findIsDefault = false;  // Enter presses the focused button
        QRect bevel{8, 46, 410, 40};
        QPoint startLabel{16, 58};
        QRect startOnKey{118, 48, 290, 18};
        QRect startOnButton{118, 66, 290, 18};
        uikit::DbGrid::Options foundOptions = uikit::DbGrid::ColumnResize | uikit::DbGrid::GridLines;
        QRect found{426, 4, 278, 82};
        int foundWidth = 250;
    };

    // Makes the controls on `page`; `found` is the data source of the found
    // titles.
    QuickFind(QWidget* page, dbkit::DataSource* found, const Design& design);

    QComboBox* criterionBox() const { return m_criterion; }
    void setCriterionBox(QComboBox* box) { m_criterion = box; }

    // Connects the controls to what they do.
    void connectHandlers();

    // Finds the books matching the pattern by the criterion. An empty
    // pattern empties the found list: the list of an earlier pattern (or
    // criterion) answers a question nobody asks.
    void find();

    QLabel* Label1;
    QLineEdit* EditFind;
    QLabel* Label2;
    QPushButton* bFind;
    QFrame* Bevel1;
    QLabel* Label3;
    QRadioButton* rbFind1;
    QRadioButton* rbFind2;
    uikit::DbGrid* GridFind;

private:
    void patternChanged();
    void patternEntered();
    void foundChosen();

    QComboBox* m_criterion = nullptr;
    bool m_archive;
    bool m_keyboard;
};

} // namespace forms
