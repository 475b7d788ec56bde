#include "uikit/Application.h"

#include "dbkit/Error.h"
#include "uikit/Dialogs.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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

bool Application::notify(QObject* receiver, QEvent* event)
{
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
