#include "uikit/Look.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

namespace uikit {

namespace {

// Widens the list before it drops down: its entries change (look-up lists
// reopen), so the width is taken each time.
class DropDownWidth : public QObject {
public:
    explicit DropDownWidth(QComboBox* box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            Look::fitDropDown(static_cast<QComboBox*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void Look::fitDropDown(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
    int width = widest + 2 * view->frameWidth() + 16;
    if (box->count() > box->maxVisibleItems())
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    view->setMinimumWidth(qMax(width, box->width()));
}

QColor Look::fromTColor(quint32 value)
{
    if (value > 0x00FFFFFFu)
        return QColor();
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor Look::patternColor()
{
    return fromTColor(16777088);
}

QColor Look::scrollBarColor()
{
    return QColor(0xC8, 0xC8, 0xC8);
}

void Look::applyPatternBox(QWidget* box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, patternColor());
    box->setPalette(palette);
}

void Look::applyComboBox(QWidget* box)
{
    QPalette palette = box->palette();
    // A drop-down list paints its face with Button, an editable one with Base.
    palette.setColor(QPalette::Button, scrollBarColor());
    palette.setColor(QPalette::Base, scrollBarColor());
    box->setPalette(palette);
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        // A long list drops down a window of its own size with a scroll bar,
        // not a column reaching to the screen's edges; the style sheet turns
        // off the popup style that would ignore the limit.
        // A window that chose its own number (a criterion box showing its
        // fourteen items) keeps it.
        if (combo->maxVisibleItems() == 10)  // Qt's default
            combo->setMaxVisibleItems(kLookupRows);
        combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        // The list drops down at least as wide as its longest entry.
        new DropDownWidth(combo);
    }
}

void Look::applyHandCursor(QWidget* widget)
{
    widget->setCursor(Qt::PointingHandCursor);
}

void Look::applyWindowFont(QWidget* window)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    window->setFont(font);
}

} // namespace uikit
