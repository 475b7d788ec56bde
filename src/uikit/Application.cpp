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
#include <clocale>

namespace uikit {

namespace {
QString& caption()
{
    static QString text = QStringLiteral("Ошибка");
    return text;
}
} // namespace

namespace {

// What the system's locale was told before the toolkit read it.
struct SystemLocale {
    bool had = false;
    QByteArray value;
};

SystemLocale& saved()
{
    static SystemLocale locale;
    return locale;
}

// Runs before the toolkit starts: the toolkit reads the system's locale
// once, and the file dialog writes its dates and sizes by it.
int& russianBeforeStart(int& argc)
{
    saved().had = qEnvironmentVariableIsSet("LC_ALL");
    saved().value = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    return argc;
}

// Qt's file-kind words ("Folder", "Drive") moved to a context of their own
// that Debian's Russian catalogue does not have yet; the file dialog's
// context holds the same words.
class FileKindWords : public QTranslator {
public:
    FileKindWords(const QTranslator* qt, QObject* parent) : QTranslator(parent), m_qt(qt) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return {};
        return m_qt->translate("QFileDialog", source, disambiguation, n);
    }

private:
    const QTranslator* m_qt;
};

} // namespace

Application::Application(int& argc, char** argv) : QApplication(russianBeforeStart(argc), argv)
{
    // The program speaks Russian whatever the system's locale: dates, numbers
    // and sizes ("95 354", "03.01.2027"), and the file dialog's own words,
    // dates and file kinds. The processes it starts (the word processor, the
    // PDF tools) get the environment as it was, and the C library keeps
    // reading and writing numbers with a point.
    if (saved().had)
        qputenv("LC_ALL", saved().value);
    else
        qunsetenv("LC_ALL");
    std::setlocale(LC_NUMERIC, "C");
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    // Qt's own dialogs, buttons and context menus in the librarian's
    // language: "Открыть", "Отмена"...
    auto* qt = new QTranslator(this);
    if (qt->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(qt);
        installTranslator(new FileKindWords(qt, this));
    } else {
        delete qt;
    }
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
