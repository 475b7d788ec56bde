#pragma once
// The program's default error handler. Handlers do not catch database
// errors: an exception that escapes event delivery ends up here, its text is
// shown in the standard error box, and the program goes on.

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

namespace uikit {

// Thrown to stop an operation without a message (a before-action callback
// that decides against the action, say). The error handler shows nothing.
struct Abort {};

class Application : public QApplication {
    Q_OBJECT
public:
    // Loads Qt's Russian translations (Debian's qt6-translations-l10n), so
    // the toolkit's own dialogs speak as the program does.
    Application(int& argc, char** argv);

    // Delivers the event; an escaping dbkit::Error, std::exception (or
    // anything else) is shown through Dialogs::error and the event counts as
    // not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // Caption of the error box; "Ошибка" unless set.
    static QString errorCaption();
    static void setErrorCaption(const QString& caption);
};

// Shows the error held by `error` the way the application's handler does:
// the message of a dbkit::Error unchanged, what() of another exception.
// Nothing for Abort. Usable without an Application.
void reportError(std::exception_ptr error);

// The text reportError shows ("" for Abort).
QString errorText(std::exception_ptr error);

// Runs `action` and reports an escaping error; true when none escaped. For
// code that runs outside event delivery (start-up) and for the kit's own
// controls, which must not throw through Qt's item views and signals.
bool guarded(const std::function<void()>& action);

} // namespace uikit
