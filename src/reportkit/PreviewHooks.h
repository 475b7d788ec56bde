#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace reportkit {

// Every modal question the preview asks goes through one of these, so the
// program can route them through its own dialog service and tests can
// answer them without a blocking window. The defaults show Qt's dialogs.
struct PreviewHooks {
    // Returns the chosen path, or an empty string when cancelled;
    // selectedFilter receives the filter the user picked.
    using FileChooser = std::function<QString(QWidget* parent, const QString& caption,
                                              const QString& filters, QString* selectedFilter)>;
    // Lets the user set up the printer; false when cancelled.
    using PrinterDialog = std::function<bool(QWidget* parent, QPrinter& printer)>;
    using ErrorReporter = std::function<void(QWidget* parent, const QString& message)>;

    static FileChooser saveFileChooser;
    static PrinterDialog printDialog;
    static PrinterDialog pageSetupDialog;
    static ErrorReporter errorReporter;

    // Puts the Qt dialogs back.
    static void restoreDefaults();
};

} // namespace reportkit
