#include "uikit/MdiChild.h"

#include "uikit/Application.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>

namespace uikit {

namespace {

// Follows the activation of a window that has no frame.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget* window, std::function<void()> activated)
        : QObject(window), m_activated(std::move(activated))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            guarded(m_activated);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_activated;
};

// The frame's window acts on its title-bar buttons by the button the mouse
// last moved over. A window that opens under a resting mouse (Ctrl+K) or
// whose contents took the mouse's moves has not seen it arrive: the press
// first tells it where the mouse is, so the first click on the close button
// closes.
class TitleBarPress : public QObject {
public:
    explicit TitleBarPress(QMdiSubWindow* sub) : QObject(sub) { sub->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            QMouseEvent move(QEvent::MouseMove, press->position(), press->scenePosition(),
                             press->globalPosition(), Qt::NoButton, Qt::NoButton, press->modifiers());
            QCoreApplication::sendEvent(watched, &move);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QMdiSubWindow* MdiChild::add(QWidget* window, QMdiArea* frame, Placement placement, std::function<void()> activated)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!frame) {
        if (activated)
            new ActivationWatch(window, std::move(activated));
        return nullptr;
    }
    QMdiSubWindow* sub = frame->addSubWindow(window, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                         | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                                         | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    new TitleBarPress(sub);
    // A window that closes itself (its own exit button, a test) goes; the
    // frame's window around it must go too, or an empty frame stays behind.
    // When the frame's window is itself being destroyed (its children go
    // first), only its QObject part is left: the guard stays a QObject, and
    // the posted deletion is dropped with its other events.
    QObject::connect(window, &QObject::destroyed, sub, [guard = QPointer<QObject>(sub)] {
        if (QObject* frameWindow = guard.data())
            frameWindow->deleteLater();
    });
    if (placement == Centred) {
        // The frame's window takes the window's fixed size: the user cannot
        // drag its border.
        sub->adjustSize();
        sub->setFixedSize(sub->size());
        const QRect area = frame->viewport()->rect();
        sub->move(std::max(0, (area.width() - sub->width()) / 2), std::max(0, (area.height() - sub->height()) / 2));
    }
    if (activated) {
        QObject::connect(frame, &QMdiArea::subWindowActivated, window,
                         [sub, activated = std::move(activated)](QMdiSubWindow* active) {
                             if (active == sub)
                                 guarded(activated);
                         });
    }
    return sub;
}

QMdiSubWindow* MdiChild::show(QWidget* window, QMdiArea* frame, Placement placement, std::function<void()> activated)
{
    QMdiSubWindow* sub = add(window, frame, placement, std::move(activated));
    show(window);
    return sub;
}

void MdiChild::show(QWidget* window)
{
    if (QMdiSubWindow* sub = subWindowOf(window))
        sub->show();
    else
        window->show();
}

QMdiSubWindow* MdiChild::subWindowOf(const QWidget* window)
{
    return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
}

QMdiArea* MdiChild::frameOf(const QWidget* window)
{
    for (QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QMdiArea*>(w))
            return area;
    return nullptr;
}

bool MdiChild::closeAfter(QCloseEvent* event, const std::function<void()>& post)
{
    if (!guarded(post)) {
        event->ignore();
        return false;
    }
    event->accept();
    return true;
}

} // namespace uikit
