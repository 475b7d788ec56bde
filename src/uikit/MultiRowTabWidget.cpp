/*
 * Shows one page at a time under a block of tab buttons that wraps onto several rows. A page's
 * index in the stacked widget, its button's id in the group and the button's position in m_buttons
 * are the same number, and addTab keeps the three in step. Clicks, keys and callers go through
 * setCurrentIndex, which checks the button, switches the page, recomputes the rows and then emits
 * currentChanged. relayout places the children by hand, without a QLayout, so it has to run after
 * a change of size, tabs or current page.
 */
#include "uikit/MultiRowTabWidget.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QToolButton>

namespace uikit {

namespace {
constexpr int kTabHeight = 20;
// Added to the caption width in both passes of relayout; the two must measure alike, or the
// stretching would start from a wrong sum.
constexpr int kTabPadding = 12;
} // namespace

MultiRowTabWidget::MultiRowTabWidget(QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_pages(new QStackedWidget(this))
{
    m_group->setExclusive(true);
    m_pages->setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::TabFocus);
    // idClicked comes from user clicks and not from setChecked, so the setChecked call in
    // setCurrentIndex does not loop back here.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { setCurrentIndex(id); });
}

int MultiRowTabWidget::addTab(QWidget* page, const QString& caption)
{
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    const int index = m_pages->addWidget(page);
    m_group->addButton(b, index);
    m_buttons << b;
    // The stacked widget makes its first page current by itself, so only the button has to follow;
    // currentChanged is not emitted for it.
    if (index == 0)
        b->setChecked(true);
    relayout();
    return index;
}

int MultiRowTabWidget::count() const { return m_pages->count(); }
QWidget* MultiRowTabWidget::widget(int index) const { return m_pages->widget(index); }
int MultiRowTabWidget::indexOf(QWidget* page) const { return m_pages->indexOf(page); }
QString MultiRowTabWidget::tabText(int index) const { return m_buttons.value(index) ? m_buttons[index]->text() : QString(); }
QToolButton* MultiRowTabWidget::tabButton(int index) const { return m_buttons.value(index); }
int MultiRowTabWidget::currentIndex() const { return m_pages->currentIndex(); }
QWidget* MultiRowTabWidget::currentWidget() const { return m_pages->currentWidget(); }

void MultiRowTabWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_buttons[index]->setChecked(true);
    if (index == m_pages->currentIndex())
        return;
    m_pages->setCurrentIndex(index);
    relayout();
    emit currentChanged(index);
}

void MultiRowTabWidget::setCurrentWidget(QWidget* page)
{
    setCurrentIndex(indexOf(page));
}

void MultiRowTabWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MultiRowTabWidget::showEvent(QShowEvent* event)
{
    // A hidden widget gets its resize event only now.
    QWidget::showEvent(event);
    relayout();
}

void MultiRowTabWidget::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab walk the pages, as in any page control.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Tab) {
            setCurrentIndex((currentIndex() + 1) % count());
            return;
        }
        if (event->key() == Qt::Key_Backtab) {
            setCurrentIndex((currentIndex() + count() - 1) % count());
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MultiRowTabWidget::relayout()
{
    // Tabs fill rows in order; the last row of a page control is the one
    // touching the pages, so the row with the current tab moves there.
    m_rows.clear();
    const int w = std::max(1, width());
    int used = 0;
    for (int i = 0; i < int(m_buttons.size()); ++i) {
        const int tabWidth = m_buttons[i]->fontMetrics().horizontalAdvance(m_buttons[i]->text()) + kTabPadding;
        // With w = 100, tabs of 40 and 50 share a row (90) and a third of 30 would reach 120, so
        // it opens the next one.
        if (m_rows.isEmpty() || (used + tabWidth > w && used > 0)) {
            m_rows.append(QList<int>());
            used = 0;
        }
        m_rows.last() << i;
        used += tabWidth;
    }
    const int current = currentIndex();
    for (int r = 0; r < int(m_rows.size()); ++r)
        if (m_rows[r].contains(current)) {
            // m_rows holds display order: rows A, B, C with the current tab in A become B, C, A.
            // The indices shift here, hence the break.
            m_rows.move(r, m_rows.size() - 1);
            break;
        }
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const QList<int>& row = m_rows[r];
        int natural = 0;
        for (int i : row)
            natural += m_buttons[i]->fontMetrics().horizontalAdvance(m_buttons[i]->text()) + kTabPadding;
        // Every row but a lone one stretches to the full width.
        const int extra = m_rows.size() > 1 ? (w - natural) / std::max<int>(1, int(row.size())) : 0;
        int x = 0;
        for (int k = 0; k < int(row.size()); ++k) {
            QToolButton* b = m_buttons[row[k]];
            int bw = b->fontMetrics().horizontalAdvance(b->text()) + kTabPadding + extra;
            // The last tab takes what the integer division drops: at w = 200 three tabs of 180
            // together get 6 extra each, and the last one 2 more.
            if (m_rows.size() > 1 && k == int(row.size()) - 1)
                bw = w - x;
            b->setGeometry(x, r * kTabHeight, bw, kTabHeight);
            x += bw;
        }
    }
    const int top = int(m_rows.size()) * kTabHeight;
    m_pages->setGeometry(0, top, width(), std::max(0, height() - top));
}

} // namespace uikit
