/*
 * Binds each hook to a function showing Qt's own dialog, and can bind them again. The hooks are
 * static, so a replacement reaches every preview window in the process until restoreDefaults()
 * runs.
 */
#include "reportkit/PreviewHooks.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace reportkit {

namespace {

QString chooseFile(QWidget* parent, const QString& caption, const QString& filters,
                   QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, caption, QString(), filters, selectedFilter);
}

bool showPrintDialog(QWidget* parent, QPrinter& printer)
{
    // The dialog works on the caller's printer itself, so the accepted settings are still there
    // when the same object is printed to afterwards.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool showPageSetup(QWidget* parent, QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void showError(QWidget* parent, const QString& message)
{
    QMessageBox::critical(parent, QStringLiteral("Ошибка"), message);
}

} // namespace

PreviewHooks::FileChooser PreviewHooks::saveFileChooser = chooseFile;
PreviewHooks::PrinterDialog PreviewHooks::printDialog = showPrintDialog;
PreviewHooks::PrinterDialog PreviewHooks::pageSetupDialog = showPageSetup;
PreviewHooks::ErrorReporter PreviewHooks::errorReporter = showError;

void PreviewHooks::restoreDefaults()
{
    saveFileChooser = chooseFile;
    printDialog = showPrintDialog;
    pageSetupDialog = showPageSetup;
    errorReporter = showError;
}

} // namespace reportkit
