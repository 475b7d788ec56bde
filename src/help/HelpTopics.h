#pragma once
// Which page of the guide belongs to which window. A window is known by its
// object name ("fCatalog", "MainForm"); a widget inside it finds its topic
// through its ancestors, so F1 anywhere in a window opens that window's page.

#include <QList>
#include <QString>

class QWidget;

namespace help {

struct Topic {
    QString window; // object name of the window, or its class name
    QString page;   // page of the guide, with an optional #anchor
};

// Every window of the program with its page.
const QList<Topic>& topics();

// The page of the innermost window around `widget` that has one; the
// contents page when none has.
QString pageFor(const QWidget* widget);

// The guide's start page.
QString contentsPage();

} // namespace help
