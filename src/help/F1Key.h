#pragma once
// F1 anywhere in the program opens the guide at the page of the window that
// has the keyboard: a filter on the application, so that no window has to
// know about help, modal dialogs included.

class QObject;

namespace help {

// Installs the filter on the application; it lives as long as `owner`.
void installF1(QObject* owner);

} // namespace help
