/*
 * Shows the dialogs a user really sees, each blocking until it is answered. Messages, errors and
 * both confirmations end in runBox(), where they differ by icon, buttons and default; file and
 * password questions open dialogs of their own. All of them pass the caller's parent through
 * ownerFor() first, so a null parent still gets a window to sit above where one is found.
 */
#include "uikit/StandardDialogs.h"

#include "uikit/LoginDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace uikit {

namespace {

// A box without an owner goes over the active window; while a window that
// stays on top is shown (the database setup at start-up), over that one, or
// the box would open hidden underneath it.
QWidget* ownerFor(QWidget* parent)
{
    if (parent)
        return parent;
    // Hidden and minimized windows are passed over, since a box above one of them might not be
    // seen. Without such a window the active one serves, which is null when the program has no
    // focus.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint) && !w->isMinimized())
            return w;
    return QApplication::activeWindow();
}

// Buttons carry the program's own Russian texts, whatever translations of
// Qt are installed.
int runBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
           bool question, bool defaultNo = false)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, ownerFor(parent));
    if (question) {
        QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
        // The default button answers Enter, and it is the one difference between confirm() and
        // confirmNo().
        box.setDefaultButton(defaultNo ? no : yes);
        box.exec();
        // Esc or closing the box counts as no: Qt takes the only NoRole button as the escape
        // button, so anything but yes gives 0.
        return box.clickedButton() == yes ? 1 : 0;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return 1;
}

} // namespace

void StandardDialogs::message(QWidget* parent, const QString& caption, const QString& text)
{
    runBox(parent, QMessageBox::NoIcon, caption, text, false);
}

void StandardDialogs::error(QWidget* parent, const QString& caption, const QString& text)
{
    runBox(parent, QMessageBox::Critical, caption, text, false);
}

bool StandardDialogs::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    return runBox(parent, QMessageBox::Question, caption, text, true) == 1;
}

bool StandardDialogs::confirmNo(QWidget* parent, const QString& caption, const QString& text)
{
    return runBox(parent, QMessageBox::Question, caption, text, true, true) == 1;
}

QString StandardDialogs::openFile(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& directory)
{
    // A cancelled dialog gives a null string, and so it does in saveFile().
    return QFileDialog::getOpenFileName(ownerFor(parent), caption, directory,
                                        qtFileFilter(filter));
}

QString StandardDialogs::saveFile(QWidget* parent, const QString& caption, const QString& filter,
                                  const QString& directory)
{
    return QFileDialog::getSaveFileName(ownerFor(parent), caption, directory, qtFileFilter(filter));
}

std::optional<QString> StandardDialogs::password(QWidget* parent, const QString& databaseName,
                                                 const QString& userName)
{
    LoginDialog dialog(databaseName, userName, ownerFor(parent));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty password is still a value; nullopt alone means cancelled.
    return dialog.password();
}

QString qtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Descriptions and patterns are taken in pairs, so a last piece without a partner is dropped:
    // "Text|*.txt;*.log|" splits into three pieces and gives the single entry "Text (*.txt
    // *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of an entry.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace uikit
