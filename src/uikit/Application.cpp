#include "uikit/Application.h"

#include "dbkit/Error.h"
#include "uikit/Dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include <algorithm>

namespace uikit {

namespace {
QString& caption()
{
    static QString text = QStringLiteral("Ошибка");
    return text;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // Qt's own dialogs, buttons and context menus in the librarian's
    // language: "Открыть", "Отмена"...
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

namespace {

// True when a one-line box would take a key the program's menus use: its own
// line-editing keys (Ctrl+E to the end of the line, Ctrl+K to cut the rest)
// give way to the menu. The clipboard, undo and select-all keep working in
// the box (Ctrl+A opens the archive from anywhere else).
bool menuKeyInLineEdit(QObject* receiver, QKeyEvent* key)
{
    auto* edit = qobject_cast<QLineEdit*>(receiver);
    if (!edit || !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    for (QKeySequence::StandardKey kept : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                           QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll})
        if (key->matches(kept))
            return false;
    const QKeySequence pressed(key->keyCombination());
    const QList<QAction*> actions = edit->window()->findChildren<QAction*>();
    return std::any_of(actions.begin(), actions.end(), [&](const QAction* action) {
        return action->isEnabled() && action->shortcuts().contains(pressed);
    });
}

} // namespace

bool Application::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && menuKeyInLineEdit(receiver, static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return false;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

QString Application::errorCaption()
{
    return caption();
}

void Application::setErrorCaption(const QString& text)
{
    caption() = text;
}

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return QString();
    } catch (const dbkit::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

void reportError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return;
    } catch (...) {
    }
    Dialogs::instance().error(QApplication::activeWindow(), Application::errorCaption(), errorText(error));
}

bool guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

} // namespace uikit
