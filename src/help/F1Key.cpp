#include "help/F1Key.h"

#include "help/HelpTopics.h"
#include "help/HelpWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace help {

namespace {

// The widget whose window names the topic: the one the key went to (the
// focus widget), or the active child when the frame itself has the keyboard.
QWidget* subject(QWidget* receiver)
{
    QWidget* w = receiver ? receiver : QApplication::focusWidget();
    if (auto* area = qobject_cast<QMdiArea*>(w))
        if (QMdiSubWindow* sub = area->activeSubWindow())
            return sub->widget();
    return w;
}

class F1Filter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
            return false;
        // The help window's own F1 leaves it where it is.
        QWidget* w = subject(static_cast<QWidget*>(watched));
        if (w && w->window()->objectName() == QLatin1String("fHelp"))
            return true;
        HelpWindow::showPage(pageFor(w));
        return true;
    }
};

} // namespace

void installF1(QObject* owner)
{
    qApp->installEventFilter(new F1Filter(owner));
}

} // namespace help
