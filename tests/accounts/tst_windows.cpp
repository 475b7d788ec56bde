// The windows of accounts and history, driven by their controls on real
// catalogues: "Пользователи" adds, changes and removes a server account;
// "История изменений" shows and filters the history, and the administrator
// exports and prunes it; and a librarian of a read-only role finds the
// commands of other roles disabled and the navigators without editing.

#include "AccountsTest.h"
#include "WindowFixture.h"
#include "accounts/Login.h"
#include "accounts/TfHistory.h"
#include "accounts/TfUsers.h"
#include "accounts/UserAccounts.h"
#include "catalog/Catalog.h"
#include "shell/Main.h"
#include "uikit/DbNavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Each statement leaves one T_HISTORY row: three in all, two of them for book 2. The row counts in
// the history test rest on this.
const QStringList kSeed = {
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (1, 'Оптика')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (2, 'Акустика')",
    "update T_BOOKS set NOTE = 'новое' where CODE_BOOK = 2",
};

// Searches by object name, so captions may change freely, and only among the menu's own actions,
// not in submenus. Callers use the result at once, so the name must exist.
QAction* action(QMenu* menu, const QString& name)
{
    for (QAction* a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

} // namespace

// Each test builds its own catalogue, but DM_frm and the current rights belong to the whole
// process and must be put back by a test that changes them.
class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    void usersWindowManagesAccounts();
    void historyWindowFiltersAndPrunes();
    void aReaderIsOfferedNoChanges();
};

// Drives the window through its controls and checks the outcome over a second connection, so a
// table that merely looks right does not pass.
void WindowsTest::usersWindowManagesAccounts()
{
    WindowFixture<TfUsers> f(kSeed);
    if (!TestDatabase::onServer()) {
        // An embedded catalogue has no accounts: the window says so and offers nothing.
        TfUsers* w = f.openInFrame();
        QVERIFY(!w->attached());
        QVERIFY(!w->bAdd->isEnabled());
        QVERIFY2(w->lResult->text().contains("на сервере"), qPrintable(w->lResult->text()));
        // With no accounts to manage, the window must not even ask for a password.
        QCOMPARE(f.dialogs.count(uikit::ScriptedDialogs::Kind::Password), 0);
        return;
    }
    TestAccounts guard(f.db.catalogue.name);
    const QString name = QStringLiteral("SWT_W_%1").arg(QRandomGenerator::global()->bounded(1u << 30), 0, 36).toUpper();
    guard.names << name;  // dropped at the end whatever happens here
    // Queued before the window opens, since it is expected to be attached as soon as openInFrame
    // returns.
    f.dialogs.answerPassword(TestDatabase::password());
    TfUsers* w = f.openInFrame();
    QVERIFY(w->attached());

    // Typed in lower case and looked for in upper case below: the window has to show the name as
    // the server keeps it.
    QTest::keyClicks(w->eName, name.toLower());
    // The role name is the item's data, so the choice does not depend on the caption shown.
    w->cbRole->setCurrentIndex(w->cbRole->findData("SW_READER"));
    QTest::keyClicks(w->ePassword, "secret'1");
    QTest::mouseClick(w->bAdd, Qt::LeftButton);
    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join("\n")));
    QVERIFY(w->ePassword->text().isEmpty());
    QCOMPARE(w->gUsers->findItems(name, Qt::MatchExactly).size(), 1);
    auto admin = accounts::attachAsAdministrator(f.db.catalogue.name, "SYSDBA", TestDatabase::password());
    QCOMPARE(accounts::grantedRole(*admin, name), QString("SW_READER"));
    // Ends the transaction that read the role; the one started after the next click can then see
    // what the window committed meanwhile.
    accounts::commit(*admin);

    // Selecting a row fills the name field, which the role button then works on.
    w->gUsers->setCurrentItem(w->gUsers->findItems(name, Qt::MatchExactly).first());
    QCOMPARE(w->eName->text(), name);
    w->cbRole->setCurrentIndex(w->cbRole->findData("SW_CATALOGUER"));
    QTest::mouseClick(w->bRole, Qt::LeftButton);
    admin->transaction()->start();
    QCOMPARE(accounts::grantedRole(*admin, name), QString("SW_CATALOGUER"));
    accounts::commit(*admin);

    // A name that is no identifier is refused before any statement.
    w->eName->setText("x; drop user SYSDBA");
    QTest::mouseClick(w->bRole, Qt::LeftButton);
    // There were no errors before this click, so the one counted here is its refusal.
    QCOMPARE(f.errors().size(), 1);

    // The field still holds the refused text; the removal needs the real name back.
    w->eName->setText(name);
    f.dialogs.answerConfirm(true);
    QTest::mouseClick(w->bRemove, Qt::LeftButton);
    QVERIFY(w->gUsers->findItems(name, Qt::MatchExactly).isEmpty());
    // The window has removed the account, so the guard has nothing left to drop.
    guard.names.clear();
}

// Narrows the list step by step, prunes it, then opens it for one book.
void WindowsTest::historyWindowFiltersAndPrunes()
{
    WindowFixture<TfHistory> f(kSeed);
    TfHistory* w = f.openInFrame();
    QTest::mouseClick(w->bShow, Qt::LeftButton);
    QCOMPARE(w->gHistory->rowCount(), 3);
    QTest::keyClicks(w->eBook, "2");
    QTest::mouseClick(w->bShow, Qt::LeftButton);
    // Book 2 has its insert and its update. The rows run from oldest to newest, so the update is
    // row 1.
    QCOMPARE(w->gHistory->rowCount(), 2);
    // Column 5 is the action, 6 the changed field and 8 the new value.
    QCOMPARE(w->gHistory->item(1, 5)->text(), QString("изменение"));
    QCOMPARE(w->gHistory->item(1, 6)->text(), QString("NOTE"));
    QCOMPARE(w->gHistory->item(1, 8)->text(), QString("новое"));
    QTest::keyClicks(w->eUser, "someone");
    QTest::mouseClick(w->bShow, Qt::LeftButton);
    // The filters add up: the book is still 2, and no row of it belongs to this user.
    QCOMPARE(w->gHistory->rowCount(), 0);

    // The administrator writes what is older than the date to a file, then it goes.
    w->eUser->clear();
    w->eBook->clear();
    w->cbUntil->setChecked(true);
    // A day ahead, so that the three rows written a moment ago count as older than the date.
    w->dUntil->setDateTime(QDateTime::currentDateTime().addDays(1));
    const QString file = f.db.catalogue.dir.filePath("history.txt");
    // Both answers must wait in the script before the click, which asks for the file and the
    // confirmation.
    f.dialogs.answerSaveFile(file);
    f.dialogs.answerConfirm(true);
    QVERIFY(w->bPrune->isEnabled());
    QTest::mouseClick(w->bPrune, Qt::LeftButton);
    QVERIFY2(f.errors().isEmpty(), qPrintable(f.errors().join("\n")));
    QCOMPARE(f.db.count("select count(*) from T_HISTORY"), 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A heading line and the three pruned rows.
    QCOMPARE(written.readAll().count('\n'), 1 + 3);

    // The history of the card's current book, from the Сервис menu.
    f.dm->Query->close();
    f.dm->Query->setSql("update T_BOOKS set NOTE = 'ещё' where CODE_BOOK = 1");
    f.dm->Query->execSql();
    TfHistory* book = TfHistory::forBook(f.mdiArea(), 1);
    // forBook opened this window without the fixture, so it is put on the fixture's list by hand.
    f.windows << book;
    // Only the update just made: the insert of book 1 went with the pruning. The rows are there
    // without pressing the show button.
    QCOMPARE(book->gHistory->rowCount(), 1);
}

// Logs in as SW_READER and looks at what the main window and the catalogue window then offer. The
// order matters: rights first, then DM_frm, then the main window.
void WindowsTest::aReaderIsOfferedNoChanges()
{
    if (!TestDatabase::onServer())
        QSKIP("accounts need the Firebird server (SHELFWISE_TEST_SERVER)");
    DataModuleFixture cat(kSeed);
    TestAccounts users(cat.catalogue.name);
    const QString reader = users.add("SW_READER");
    TDM_frm& dm = cat.create();
    dm.login = [&](const QString& database, const QString&) -> std::optional<QString> {
        const QStringList params = accounts::loginParams(database, reader, users.passwords[reader]);
        dm.C_DB->setParams(params);
        // The window goes by the current rights, not by the connection, so the callback has to set
        // them as well.
        accounts::setCurrentRights(accounts::rightsOf(database, params));
        return users.passwords[reader];
    };
    dm.DataModuleCreate();
    DM_frm = &dm;
    uikit::ScriptedDialogs dialogs;
    {
        // Its own scope, so the main window is gone before DM_frm is cleared and the data module
        // released.
        TMainForm main;
        QVERIFY(!main.NbAddPublishing->isEnabled());
        QVERIFY(!main.NbPredmet->isEnabled());
        QVERIFY(!action(main.Service1, "MarcImport")->isEnabled());
        QVERIFY(!action(main.Service1, "ServiceUsers")->isEnabled());
        QVERIFY(!action(main.Service1, "ServiceBackup")->isEnabled());
        QVERIFY(action(main.Service1, "ServiceHistory")->isEnabled());
        main.show();
        main.Catalog->trigger();
        QMdiSubWindow* sub = main.mdiArea()->activeSubWindow();
        QVERIFY(sub && qobject_cast<TfCatalog*>(sub->widget()));
        const QList<uikit::DbNavigator*> navigators = sub->widget()->findChildren<uikit::DbNavigator*>();
        QVERIFY(!navigators.isEmpty());
        // Buttons for moving between records may stay; either editing button fails the test.
        for (uikit::DbNavigator* n : navigators)
            QVERIFY(!(n->visibleButtons() & (uikit::DbNavigator::Insert | uikit::DbNavigator::Delete)));
        // With autoEdit off, typing into a bound field does not start an edit, which the hidden
        // buttons alone would not prevent.
        QVERIFY(!dm.tBooks_->autoEdit());
    }
    DM_frm = nullptr;
    // The rights outlive the data module; left as they are, whatever ran next in this process
    // would be held to a reader's.
    accounts::setCurrentRights(accounts::Rights::full());
    cat.dm.reset();
}

QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
