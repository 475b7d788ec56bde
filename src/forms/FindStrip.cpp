/*
 * Lays out a two-page tab strip and one criterion box that is a child of the window, not of a
 * page, so it has to be moved whenever the current page changes. The quick-find page searches by
 * that same box. No signals are connected here: the window calls placeCriterionBox once the strip
 * is shown and after a page change, and connects quickFind's handlers itself.
 */
#include "forms/FindStrip.h"

#include "uikit/Controls.h"
#include "uikit/Look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

namespace forms {

using uikit::Controls;

FindStrip::FindStrip(QWidget* window, dbkit::DataSource* found, const Design& design)
    : QObject(window), m_window(window), m_tabToCriterion(design.tabToCriterion)
{
    PageControl1 = new QTabWidget(window);
    PageControl1->setGeometry(0, 0, design.width, 116);
    if (design.tabsTakeFocus)
        PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);

    // The page is made without a parent because addTab gives it to the tab widget, which then owns
    // it.
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet2, QStringLiteral("Поиск"));
    quickFind = new QuickFind(TabSheet2, found, design.find);

    TabSheet3 = new QWidget;
    PageControl1->addTab(TabSheet3, QStringLiteral("Фильтр"));
    Label6 = Controls::label(TabSheet3, QStringLiteral("Образец"), {8, 4});
    EditFilt = new QLineEdit(TabSheet3);
    if (!design.filterHint.isEmpty())
        EditFilt->setToolTip(design.filterHint);
    EditFilt->setGeometry(8, 20, 160, 21);
    uikit::Look::applyPatternBox(EditFilt);
    Label7 = Controls::label(TabSheet3, QStringLiteral("Критерий фильтра"), {176, 4});

    // One criterion box over the strip serves both pages.
    BoxFind = new QComboBox(window);
    BoxFind->setEditable(false);
    BoxFind->setToolTip(QStringLiteral("Критерий"));
    BoxFind->addItems(design.criteria);
    // This follows addItems, since the count before it would be 0; the list then drops down
    // without scrolling.
    BoxFind->setMaxVisibleItems(BoxFind->count());
    uikit::Look::applyComboBox(BoxFind);
    BoxFind->resize(170, 21);
    quickFind->setCriterionBox(BoxFind);

    const std::pair<QObject*, const char*> names[] = {
        {PageControl1, "PageControl1"}, {TabSheet2, "TabSheet2"}, {TabSheet3, "TabSheet3"}, {Label6, "Label6"},
        {EditFilt, "EditFilt"}, {Label7, "Label7"}, {BoxFind, "BoxFind"},
    };
    for (const auto& [control, name] : names)
        control->setObjectName(QString::fromLatin1(name));

    // The page is chosen before the box is placed, because placeCriterionBox reads the current
    // page.
    if (design.filterFirst)
        PageControl1->setCurrentWidget(TabSheet3);
    placeCriterionBox();
}

void FindStrip::placeCriterionBox()
{
    const QWidget* page = PageControl1->currentWidget();
    // The point (176, 20) is below the criterion caption at (176, 4) and right of the pattern box,
    // which ends at 8 + 160 = 168. mapTo needs the window to be an ancestor of the page.
    BoxFind->move(page->mapTo(m_window, QPoint(176, 20)));
    BoxFind->raise();
    // The order is set again on each call because the box has to follow the pattern of whichever
    // page is shown.
    if (m_tabToCriterion)
        m_window->setTabOrder(page == TabSheet2 ? quickFind->EditFind : EditFilt, BoxFind);
}

} // namespace forms
