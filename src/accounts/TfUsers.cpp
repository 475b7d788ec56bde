/*
 * Lists the server's user accounts and adds, changes or removes them over a separate administrator
 * attachment, m_admin. The constructor builds the window, asks for the password and opens that
 * attachment; without it the editing controls are disabled. Each button collects its input and
 * hands a step to change(), which commits it or rolls it back, starts the next transaction and
 * reloads the list. A transaction is thus kept open between clicks for the next step to work in.
 */
#include "accounts/TfUsers.h"

#include "accounts/Roles.h"
#include "accounts/UserAccounts.h"
#include "data/DM.h"
#include "dbkit/Database.h"
#include "dbkit/DatabaseAdmin.h"
#include "dbkit/Error.h"
#include "dbkit/Transaction.h"
#include "uikit/Dialogs.h"
#include "uikit/MdiChild.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfUsers::TfUsers(QMdiArea* frame)
    : gUsers(new QTableWidget(0, 2, this)), eName(new QLineEdit(this)), cbRole(new QComboBox(this)),
      ePassword(new QLineEdit(this)), bAdd(new QPushButton(QStringLiteral("Добавить"), this)),
      bRole(new QPushButton(QStringLiteral("Сменить роль"), this)),
      bPassword(new QPushButton(QStringLiteral("Сменить пароль"), this)),
      bRemove(new QPushButton(QStringLiteral("Удалить"), this)), bClose(new QPushButton(QStringLiteral("Закрыть"), this)),
      lResult(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Пользователи"));
    setObjectName(QStringLiteral("fUsers"));
    gUsers->setObjectName(QStringLiteral("gUsers"));
    gUsers->setHorizontalHeaderLabels({QStringLiteral("Пользователь"), QStringLiteral("Роль")});
    gUsers->horizontalHeader()->setStretchLastSection(true);
    gUsers->setSelectionBehavior(QAbstractItemView::SelectRows);
    gUsers->setSelectionMode(QAbstractItemView::SingleSelection);
    gUsers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gUsers->verticalHeader()->hide();
    eName->setObjectName(QStringLiteral("eName"));
    cbRole->setObjectName(QStringLiteral("cbRole"));
    // The caption is what is read on screen; the SQL name travels as the item's data, and
    // chosenRole() returns that.
    for (const accounts::Role& role : accounts::roles())
        cbRole->addItem(QString::fromUtf8(role.caption), QLatin1String(role.name));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    lResult->setObjectName(QStringLiteral("lResult"));
    lResult->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Имя:"), eName);
    form->addRow(QStringLiteral("Роль:"), cbRole);
    form->addRow(QStringLiteral("Пароль:"), ePassword);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bAdd, bRole, bPassword, bRemove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(bClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gUsers);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(lResult);
    setMinimumSize(520, 420);

    connect(bAdd, &QPushButton::clicked, this, [this] { bAddClick(); });
    connect(bRole, &QPushButton::clicked, this, [this] { bRoleClick(); });
    connect(bPassword, &QPushButton::clicked, this, [this] { bPasswordClick(); });
    connect(bRemove, &QPushButton::clicked, this, [this] { bRemoveClick(); });
    connect(bClose, &QPushButton::clicked, this, [this] { close(); });
    // Copies the selected account into the fields below, so that the buttons, which act on the
    // typed name and not on the selection, apply to it.
    connect(gUsers, &QTableWidget::itemSelectionChanged, this, [this] {
        const QString user = selectedUser();
        if (user.isEmpty())
            return;
        eName->setText(user);
        const int index = cbRole->findData(gUsers->item(gUsers->currentRow(), 1)->data(Qt::UserRole));
        // findData() gives -1 for an account without a role or with one not in the list; the box
        // then keeps its earlier choice.
        if (index >= 0)
            cbRole->setCurrentIndex(index);
    });

    uikit::MdiChild::show(this, frame, uikit::MdiChild::Centred);

    // Without a data module both strings are empty, and the window takes the same branch as for an
    // embedded catalogue: no password is asked for.
    const QString database = DM_frm ? DM_frm->C_DB->databaseName() : QString();
    const QString user = DM_frm ? DM_frm->C_DB->userName() : QString();
    QString refusal;
    if (database.isEmpty() || dbkit::isLocalDatabaseName(database)) {
        refusal = QStringLiteral("Учётные записи есть только у каталога на сервере: встроенный каталог "
                                 "открывается без пароля.");
    } else if (const std::optional<QString> password =
                   uikit::Dialogs::instance().password(this, database, user)) {
        try {
            m_admin = accounts::attachAsAdministrator(database, user, *password);
            reload();
        } catch (const dbkit::Error& e) {
            // reload() may fail after the attachment was made. Dropping it here makes the check
            // below treat that like a refused login.
            m_admin.reset();
            refusal = e.message();
        }
    }
    if (!m_admin) {
        // The window stays, saying why it can change nothing.
        for (QWidget* w : std::initializer_list<QWidget*>{eName, cbRole, ePassword, bAdd, bRole, bPassword, bRemove})
            w->setEnabled(false);
        // `refusal` is still empty only when the password dialog returned nothing, that is, when
        // it was cancelled.
        lResult->setText(refusal.isEmpty() ? QStringLiteral("Вход администратора отменён.") : refusal);
    }
}

TfUsers::~TfUsers() = default;

// Needs m_admin to be set, as it is dereferenced without a check. The accounts are read before the
// grid is cleared, so an exception leaves the old rows in place.
void TfUsers::reload()
{
    const QList<accounts::Account> list = accounts::listAccounts(*m_admin);
    gUsers->setRowCount(0);
    for (const accounts::Account& a : list) {
        const int row = gUsers->rowCount();
        gUsers->insertRow(row);
        gUsers->setItem(row, 0, new QTableWidgetItem(a.name));
        auto* role = new QTableWidgetItem(a.role.isEmpty() ? QStringLiteral("—") : accounts::roleCaption(a.role));
        // The cell shows a caption or a dash, so the role name itself is kept beside it for the
        // selection handler to look up.
        role->setData(Qt::UserRole, a.role);
        gUsers->setItem(row, 1, role);
    }
}

// Gives an empty string when no row is current, which the selection handler takes as a reason to
// leave the fields alone.
QString TfUsers::selectedUser() const
{
    const int row = gUsers->currentRow();
    return row >= 0 && gUsers->item(row, 0) ? gUsers->item(row, 0)->text() : QString();
}

QString TfUsers::chosenRole() const
{
    return cbRole->currentData().toString();
}

// Runs one change as a transaction of its own. On success it is committed and `done` is shown; on
// a dbkit::Error it is rolled back, the label is cleared and the error is shown in a dialog.
// Either way a new transaction is started, because reload() and the next step need one. Other
// exception types are not caught here.
void TfUsers::change(const std::function<void()>& step, const QString& done)
{
    if (!m_admin)
        return;
    try {
        step();
        accounts::commit(*m_admin);
        m_admin->transaction()->start();
        lResult->setText(done);
    } catch (const dbkit::Error& e) {
        // The failure may come from the step, from the commit or from the restart after it, so a
        // transaction is not certain to be open at this point.
        if (m_admin->transaction()->active())
            m_admin->transaction()->rollback();
        m_admin->transaction()->start();
        lResult->clear();
        uikit::Dialogs::instance().error(this, QStringLiteral("Пользователи"), e.message());
    }
    // The password is cleared after a failure too, so it has to be typed again for another try.
    ePassword->clear();
    reload();
}

void TfUsers::bAddClick()
{
    // The name is trimmed but the password is taken exactly as typed, since spaces may belong to
    // it.
    const QString name = eName->text().trimmed();
    const QString password = ePassword->text();
    // The lambda can capture locals by reference because change() runs it before returning. The
    // message is composed beforehand, from the name and caption as they were at the click.
    change([&] { accounts::addAccount(*m_admin, name, chosenRole(), password); },
           QStringLiteral("Пользователь %1 добавлен: %2.").arg(name.toUpper(), cbRole->currentText()));
}

void TfUsers::bRoleClick()
{
    const QString name = eName->text().trimmed();
    // The account is the one named in the field, which may have been edited since a row was
    // selected.
    change([&] { accounts::setAccountRole(*m_admin, name, chosenRole()); },
           QStringLiteral("Роль пользователя %1: %2.").arg(name.toUpper(), cbRole->currentText()));
}

void TfUsers::bPasswordClick()
{
    const QString name = eName->text().trimmed();
    const QString password = ePassword->text();
    change([&] { accounts::setAccountPassword(*m_admin, name, password); },
           QStringLiteral("Пароль пользователя %1 изменён.").arg(name.toUpper()));
}

void TfUsers::bRemoveClick()
{
    const QString name = eName->text().trimmed();
    // An empty name ends here without a question. The confirmation shows the name in upper case,
    // as the result message does.
    if (name.isEmpty()
        || !uikit::Dialogs::instance().confirm(this, QStringLiteral("Пользователи"),
                                               QStringLiteral("Удалить пользователя %1 с сервера?").arg(name.toUpper())))
        return;
    change([&] { accounts::removeAccount(*m_admin, name); },
           QStringLiteral("Пользователь %1 удалён.").arg(name.toUpper()));
}
