#pragma once
// The database login dialog: the database name as information, the user
// name offered, the password asked for.

#include <QDialog>

class QLineEdit;

namespace uikit {

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const QString& databaseName, const QString& userName, QWidget* parent = nullptr);

    QString userName() const;
    QString password() const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
};

} // namespace uikit
