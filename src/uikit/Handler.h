#pragma once
// The one way a window connects a control's signal to its handler. Handlers
// catch no database errors: what escapes one is shown by the program's error
// handler, the signal's sender goes on, and so does the window.

#include "uikit/Application.h"

#include <QObject>

#include <concepts>

namespace uikit {

// Connects `signal` of `sender` to the handler `window->*handler()`, run
// guarded; the signal's arguments are not passed on. The connection ends
// with the window.
template <typename Sender, typename Signal, typename Window>
QMetaObject::Connection on(Sender* sender, Signal signal, Window* window, void (Window::*handler)())
{
    return QObject::connect(sender, signal, window, [window, handler] { guarded([&] { (window->*handler)(); }); });
}

// The same for a handler that is not a member (a lambda of the window).
template <typename Sender, typename Signal, typename F>
    requires std::invocable<F>
QMetaObject::Connection on(Sender* sender, Signal signal, QObject* context, F handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)] { guarded(handler); });
}

} // namespace uikit
