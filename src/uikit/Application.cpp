#include "uikit/Application.h"

#include "dbkit/Error.h"
#include "uikit/Dialogs.h"

namespace uikit {

namespace {
QString& caption()
{
    static QString text = QStringLiteral("Ошибка");
    return text;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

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
