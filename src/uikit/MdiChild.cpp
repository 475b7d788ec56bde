#include "uikit/MdiChild.h"

#include "uikit/Application.h"
#include "uikit/DbEdit.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbMemo.h"
#include "uikit/MultiRowTabWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTabWidget>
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

// Marks the windows this helper put up, so the keys below act on them only.
const char* const kChildProperty = "uikitMdiChild";

QWidget* childWindowOf(QObject* object)
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
        if (w->property(kChildProperty).toBool())
            return w;
    return nullptr;
}

// The next page (step 1) or the previous one (-1) of the page control
// nearest to `from`, within `window`; false when there is none.
template <class Pages>
bool turnPage(Pages* pages, int step)
{
    if (pages->count() < 2)
        return false;
    pages->setCurrentIndex((pages->currentIndex() + step + pages->count()) % pages->count());
    return true;
}

bool turnPage(QWidget* from, QWidget* window, int step)
{
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return turnPage(tabs, step);
        if (auto* tabs = qobject_cast<MultiRowTabWidget*>(w))
            return turnPage(tabs, step);
        if (w == window)
            break;
    }
    if (auto* tabs = window->findChild<QTabWidget*>())
        return turnPage(tabs, step);
    if (auto* tabs = window->findChild<MultiRowTabWidget*>())
        return turnPage(tabs, step);
    return false;
}

// An edit box, memo or look-up box whose row holds changes: Esc there is
// not "close".
bool editOpen(QWidget* focus)
{
    dbkit::DataSource* source = nullptr;
    if (auto* edit = qobject_cast<DbEdit*>(focus))
        source = edit->dataSource();
    else if (auto* memo = qobject_cast<DbMemo*>(focus))
        source = memo->dataSource();
    else if (auto* box = qobject_cast<DbLookupComboBox*>(focus))
        source = box->dataSource();
    if (qobject_cast<QAbstractItemView*>(focus ? focus->parentWidget() : nullptr))
        return true;  // a grid's cell editor
    // An edit that has changed nothing yet (the typing taken back) is none.
    return source && source->dataset() && source->dataset()->editing() && source->dataset()->modified();
}

// The frame's keys, the same in every child window: Ctrl+F4 closes it,
// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous window,
// Ctrl+PageDown and Ctrl+PageUp turn its pages. They come first, before the
// control with the focus (a grid would scroll, a page control would take
// Ctrl+Tab for its pages).
class FrameKeys : public QObject {
public:
    static void install()
    {
        static FrameKeys* keys = nullptr;
        if (!keys && qApp) {
            keys = new FrameKeys;
            keys->setParent(qApp);
            qApp->installEventFilter(keys);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool ctrl = mods == Qt::ControlModifier;
        const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
        const int k = key->key();
        const bool ours = (ctrl && (k == Qt::Key_F4 || k == Qt::Key_Tab || k == Qt::Key_PageDown || k == Qt::Key_PageUp))
            || (ctrlShift && (k == Qt::Key_Backtab || k == Qt::Key_Tab));
        if (!ours)
            return false;
        QWidget* window = childWindowOf(watched);
        if (!window || watched != QApplication::focusWidget())
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            // Ours, not a menu shortcut's or the control's.
            event->accept();
            return true;
        }
        QMdiArea* frame = MdiChild::frameOf(window);
        if (k == Qt::Key_F4) {
            if (QMdiSubWindow* sub = MdiChild::subWindowOf(window))
                sub->close();
            else
                window->close();
        } else if (k == Qt::Key_Tab && ctrl) {
            if (!frame)
                return false;
            frame->activateNextSubWindow();
        } else if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
            if (!frame)
                return false;
            frame->activatePreviousSubWindow();
        } else if (!turnPage(qobject_cast<QWidget*>(watched), window, k == Qt::Key_PageDown ? 1 : -1)) {
            return false;
        }
        return true;
    }
};

// Esc that no control wanted (no edit open) closes the window, as the
// frame's close button does, or presses the window's own Esc button.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
                && !editOpen(QApplication::focusWidget())) {
                auto* window = static_cast<QWidget*>(watched);
                // A window with a cancel button of its own (a search that
                // can be given up on) lets Esc press it while it is enabled.
                for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                    if (b->isEnabled() && b->isVisible() && b->shortcut() == QKeySequence(Qt::Key_Escape)) {
                        b->click();
                        return true;
                    }
                }
                QMetaObject::invokeMethod(window, [w = QPointer<QWidget>(window)] {
                    if (!w)
                        return;
                    if (QMdiSubWindow* sub = MdiChild::subWindowOf(w))
                        sub->close();
                    else
                        w->close();
                }, Qt::QueuedConnection);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QMdiSubWindow* MdiChild::add(QWidget* window, QMdiArea* frame, Placement placement, std::function<void()> activated)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProperty(kChildProperty, true);
    FrameKeys::install();
    new EscapeCloses(window);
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
