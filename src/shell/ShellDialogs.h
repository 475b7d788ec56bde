#pragma once
// The program's real dialogs: the standard ones, with a login dialog that
// also tells the librarian when the password does not matter.

#include "uikit/StandardDialogs.h"

#include <memory>

namespace uikit {
class LoginDialog;
}

class ShellDialogs : public uikit::StandardDialogs {
public:
    std::optional<QString> password(QWidget* parent, const QString& databaseName,
                                    const QString& userName) override;
    // The same dialog with the user name editable: a librarian's own login.
    std::optional<Login> login(QWidget* parent, const QString& databaseName, const QString& userName) override;

    // The login dialog as password() (login(): `editableUser`) shows it.
    static std::unique_ptr<uikit::LoginDialog> createLoginDialog(const QString& databaseName,
                                                                 const QString& userName, QWidget* parent,
                                                                 bool editableUser = false);
    static const QString LoginHint;
};
