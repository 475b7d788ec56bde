/*
 * Asks for the password, or for user and password, in one login dialog with an added hint.
 * password() and login() both build it through createLoginDialog() and differ in whether the user
 * name can be edited. Cancelling yields nullopt, which callers can tell from an accepted but empty
 * password.
 */
#include "shell/ShellDialogs.h"

#include "uikit/LoginDialog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>

const QString ShellDialogs::LoginHint = QStringLiteral("Для локальной базы пароль не проверяется");

std::optional<QString> ShellDialogs::password(QWidget* parent, const QString& databaseName,
                                              const QString& userName)
{
    // Without a parent the active window takes its place, so the dialog opens over what the
    // librarian is using.
    const std::unique_ptr<uikit::LoginDialog> dialog =
        createLoginDialog(databaseName, userName, parent ? parent : QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog->password();
}

std::optional<uikit::Dialogs::Login> ShellDialogs::login(QWidget* parent, const QString& databaseName,
                                                         const QString& userName)
{
    const std::unique_ptr<uikit::LoginDialog> dialog =
        createLoginDialog(databaseName, userName, parent ? parent : QApplication::activeWindow(), true);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    // The name loses surrounding blanks; the password is passed on exactly as typed.
    return Login{dialog->userName().trimmed(), dialog->password()};
}

std::unique_ptr<uikit::LoginDialog> ShellDialogs::createLoginDialog(const QString& databaseName,
                                                                    const QString& userName, QWidget* parent,
                                                                    bool editableUser)
{
    auto dialog = std::make_unique<uikit::LoginDialog>(
        databaseName, userName, parent, editableUser ? uikit::LoginDialog::UserEditable : uikit::LoginDialog::UserShown);
    // The embedded engine opens a local file for anyone; only a server checks.
    auto* hint = new QLabel(LoginHint, dialog.get());
    hint->setObjectName(QStringLiteral("LoginHint"));
    hint->setWordWrap(true);
    QFont font = hint->font();
    // A tenth smaller than the dialog's text: 10 points become 9.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    hint->setFont(font);
    hint->setForegroundRole(QPalette::PlaceholderText);
    // Inserting at count - 1 places the hint just before the last entry: with four entries it gets
    // index 3 and the former last one moves to 4. Other layout kinds take it at the end.
    if (auto* layout = qobject_cast<QBoxLayout*>(dialog->layout()))
        layout->insertWidget(layout->count() - 1, hint);
    else if (dialog->layout())
        dialog->layout()->addWidget(hint);
    return dialog;
}
