/*
 * Builds a modal-style login form and hands back what was typed; it opens no connection itself. OK
 * and Cancel only set the dialog's result, so the caller checks that result first and then reads
 * userName() and password() while the dialog still exists. Empty input is accepted too.
 */
#include "uikit/LoginDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace uikit {

LoginDialog::LoginDialog(const QString& databaseName, const QString& userName, QWidget* parent, UserField user)
    : QDialog(parent), m_user(new QLineEdit(userName, this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Вход в базу данных"));
    auto* database = new QLabel(databaseName, this);
    database->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Where the user name belongs to the connection parameters the dialog
    // only shows it; a librarian logging in types their own.
    m_user->setReadOnly(user == UserShown);
    // The edits are private, so these object names are how findChild can reach them from outside;
    // renaming one breaks such lookups.
    m_user->setObjectName(QStringLiteral("userName"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setObjectName(QStringLiteral("password"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("База данных:"), database);
    form->addRow(QStringLiteral("Пользователь:"), m_user);
    form->addRow(QStringLiteral("Пароль:"), m_password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Set explicitly, since the standard captions would otherwise follow Qt's loaded translation
    // and could differ in language from the labels.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // A remembered name needs only the password; no name, the name first.
    if (user == UserEditable && userName.isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}

// Returned exactly as it stands in the box, with no trimming; when read-only, it is the name given
// to the constructor.
QString LoginDialog::userName() const
{
    return m_user->text();
}

QString LoginDialog::password() const
{
    return m_password->text();
}

} // namespace uikit
