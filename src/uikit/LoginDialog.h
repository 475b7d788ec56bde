#pragma once
// The database login dialog: the database name as information, the user
// name offered (editable for a librarian's own login), the password asked for.

#include <QDialog>

class QLineEdit;

namespace uikit {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    enum UserField { UserShown, UserEditable };
    LoginDialog(const QString& databaseName, const QString& userName, QWidget* parent = nullptr,
                UserField user = UserShown);

    QString userName() const;
    QString password() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
};

} // namespace uikit
