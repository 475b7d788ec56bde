/*
 * Hands out the dialogs in use, an installed object before the shared standard one, and builds a
 * login from the password question.
 */
#include "uikit/Dialogs.h"

#include "uikit/StandardDialogs.h"

namespace uikit {

namespace {
Dialogs* installed = nullptr;
}

std::optional<Dialogs::Login> Dialogs::login(QWidget* parent, const QString& databaseName, const QString& userName)
{
    const std::optional<QString> answer = password(parent, databaseName, userName);
    if (!answer)
        return std::nullopt;
    return Login{userName, *answer};
}

Dialogs& Dialogs::instance()
{
    if (installed)
        return *installed;
    // Built on the first call that finds nothing installed, then kept.
    static StandardDialogs standard;
    return standard;
}

Dialogs* Dialogs::setInstance(Dialogs* dialogs)
{
    Dialogs* previous = installed;
    installed = dialogs;
    return previous;
}

} // namespace uikit
