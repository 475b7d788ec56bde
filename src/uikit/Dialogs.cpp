/*
 * Keeps a borrowed pointer to the installed dialogs and falls back to a standard set, built on
 * first use.
 */
#include "uikit/Dialogs.h"

#include "uikit/StandardDialogs.h"

namespace uikit {

namespace {
Dialogs* installed = nullptr;
}

Dialogs& Dialogs::instance()
{
    if (installed)
        return *installed;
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
