#pragma once
// What every child window of the multiple-document frame has in common: it
// lives in the frame with a fixed border (system menu and minimize only) and
// frees itself when closed; it posts pending edits before it closes and stays
// open when that fails; some windows act each time they are activated.
//
// A window's constructor ends with
//     uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred, [this] { FormActivate(); });
// and its closeEvent with
//     uikit::MdiChild::closeAfter(event, [this] { FormClose(); });

#include <functional>

class QCloseEvent;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace uikit {

class MdiChild {
public:
    enum Placement {
        // The frame's window takes the window's size, cannot be resized and
        // stands in the centre of the frame.
        Centred,
        // The frame places it (cascading) and sizes it to its content.
        FramePlaced,
    };

    // Puts `window` into `frame` without showing it, so that it can still be
    // configured; `activated` (may be empty) runs, guarded, every time the
    // frame activates it, the first time when it is shown. Without a frame the
    // window stands alone, frees itself when closed, and `activated` follows
    // its activation as a top-level window. Returns the frame's window
    // (nullptr without a frame).
    static QMdiSubWindow* add(QWidget* window, QMdiArea* frame, Placement placement = Centred,
                              std::function<void()> activated = {});
    // add(), then shows it.
    static QMdiSubWindow* show(QWidget* window, QMdiArea* frame, Placement placement = Centred,
                               std::function<void()> activated = {});
    // Shows a window add() prepared, in the frame or alone.
    static void show(QWidget* window);

    // The frame's window holding `window` (nullptr when it stands alone).
    static QMdiSubWindow* subWindowOf(const QWidget* window);
    // The frame `window` lives in (nullptr when it stands alone).
    static QMdiArea* frameOf(const QWidget* window);

    // "Post, or stay open": runs `post` guarded; when it throws, the error is
    // shown and `event` is ignored, so the window, and the edit, stay.
    // Returns whether the window may close.
    static bool closeAfter(QCloseEvent* event, const std::function<void()>& post);
};

} // namespace uikit
