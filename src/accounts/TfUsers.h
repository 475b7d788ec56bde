#pragma once
// "Пользователи": the librarians' accounts of the open catalogue on its
// server, for an administrator. The window attaches once more as the
// administrator (the password is asked again: the program keeps none), with
// the rights user management needs, and commits each change by itself.

#include "accounts/UserAccounts.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTableWidget;

namespace dbkit {
class Database;
}

class TfUsers : public QWidget {
    Q_OBJECT
public:
    // Asks for the administrator's password; without it (cancel), on a
    // refusal or for an embedded catalogue the window shows why and offers
    // no change.
    explicit TfUsers(QMdiArea* frame = nullptr);
    ~TfUsers() override;

    QTableWidget* gUsers;
    QLineEdit* eName;
    QComboBox* cbRole;
    QLineEdit* ePassword;
    QPushButton* bAdd;
    QPushButton* bRole;
    QPushButton* bPassword;
    QPushButton* bRemove;
    QPushButton* bClose;
    QLabel* lResult;

    void bAddClick();
    void bRoleClick();
    void bPasswordClick();
    void bRemoveClick();

    // Whether the administrator's attachment is open (false after a cancel).
    bool attached() const { return m_admin != nullptr; }

private:
    void reload();
    QString selectedUser() const;
    QString chosenRole() const;
    // Runs a change and commits it; a refusal rolls it back and is shown.
    void change(const std::function<void()>& step, const QString& done);

    accounts::AdminDatabase m_admin;
};
