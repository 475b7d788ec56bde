#pragma once
// The strip atop the card and archive windows: the quick-find page ("Поиск")
// and the filter page ("Фильтр", a pattern that narrows the window's book
// list), one criterion box laid over both where each page has its place
// for it. What the filter pattern does is the window's.

#include "forms/QuickFind.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace dbkit {
class DataSource;
}

namespace forms {

class FindStrip : public QObject {
    Q_OBJECT
public:
    struct Design {
        int width = 712;
        QuickFind::Design find;     // the quick-find page
        QString filterHint;         // of the filter pattern
        QStringList criteria;
        // A click on a tab takes the focus, so that leaving the filter page
        // by its tab counts as leaving it.
        bool tabsTakeFocus = false;
        bool filterFirst = false;   // the strip opens on the filter page
        // Tab goes from the shown page's pattern to the criterion box.
        bool tabToCriterion = false;
    };

    // Makes the strip at the top of `window`.
    FindStrip(QWidget* window, dbkit::DataSource* found, const Design& design);

    // Puts the criterion box on the page shown; the pages have their place
    // only once the strip is shown.
    void placeCriterionBox();

    QTabWidget* PageControl1;
    QWidget* TabSheet2;  // "Поиск"
    QuickFind* quickFind;
    QWidget* TabSheet3;  // "Фильтр"
    QLabel* Label6;
    QLineEdit* EditFilt;
    QLabel* Label7;
    QComboBox* BoxFind;

private:
    QWidget* m_window;
    bool m_tabToCriterion;
};

} // namespace forms
