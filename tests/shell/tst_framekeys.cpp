// The frame's keys in its child windows, as a librarian uses them without a
// mouse: Esc and Ctrl+F4 close a window, Ctrl+Tab goes between windows,
// Ctrl+PageDown between pages, Ctrl+A stays with a text box; and
// "Сервис → Окна".

#include "ShellTest.h"
#include "catalog/Catalog.h"
#include "data/DM.h"
#include "faculty/Faculti.h"
#include "forms/Add.h"
#include "registers/SumBook.h"
#include "shell/Main.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/ScriptedDialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>

#include <memory>

namespace {

// The single book is the one the card opens on, so the tests can expect "Оптика" in its title box.
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Наука')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING) values (7, 'Оптика', 1)",
};

// A key pressed where the focus is, as the keyboard would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // There is no focus widget while the application has no active window. The failing check
    // leaves just this helper, so the key is not sent but the calling test runs on.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

// Lists the windows in the order they were opened, which is the default order of subWindowList(),
// and not by which one is in front.
QStringList titles(QMdiArea* frame)
{
    QStringList result;
    for (QMdiSubWindow* sub : frame->subWindowList())
        result << sub->widget()->windowTitle();
    return result;
}

} // namespace

class FrameKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlTabGoesBetweenWindowsAndCtrlPageDownBetweenPages();
    void escAndCtrlF4Close_data();
    void escAndCtrlF4Close();
    void ctrlAInATextBoxSelectsAll();
    void windowsMenu();

private:
    // Null when no child window is active, so the casts in the tests then give null and their
    // QVERIFY fails.
    QWidget* activeChild() const
    {
        QMdiSubWindow* sub = m_main->mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    std::unique_ptr<ShellCatalogue> m_cat;
    std::unique_ptr<uikit::ScriptedDialogs> m_dialogs;
    TMainForm* m_main = nullptr;
};

void FrameKeysTest::init()
{
    m_cat = std::make_unique<ShellCatalogue>(kSeed);
    // Must be written before DataModuleCreate(), which opens the catalogue named here.
    m_cat->writeConfig({m_cat->catalogue.name});
    m_dialogs = std::make_unique<uikit::ScriptedDialogs>();
    DM_frm = new TDM_frm;
    DM_frm->programDir = m_cat->programDir;
    const QString password = m_cat->password();
    DM_frm->login = [password](const QString&, const QString&) { return std::optional<QString>(password); };
    DM_frm->DataModuleCreate();
    m_main = new TMainForm;
    m_main->resize(1100, 800);
    m_main->show();
    m_main->activateWindow();
    // Waits for an active window and not merely a visible one, because press() sends its keys to
    // the focus widget.
    QVERIFY(QTest::qWaitForWindowActive(m_main));
}

void FrameKeysTest::cleanup()
{
    // The child windows use DM_frm's datasets and DM_frm uses the catalogue, so the users go
    // before what they use.
    delete m_main;
    delete DM_frm;
    m_dialogs.reset();
    m_cat.reset();
}

void FrameKeysTest::ctrlTabGoesBetweenWindowsAndCtrlPageDownBetweenPages()
{
    m_main->N5->trigger();
    auto* faculty = qobject_cast<TfFaculti*>(activeChild());
    QVERIFY(faculty);
    m_main->N6->trigger();
    auto* sumBook = qobject_cast<TfSumBook*>(activeChild());
    QVERIFY(sumBook);
    // The page control of the summary book would take Ctrl+Tab for itself.
    sumBook->pcIBooks->setFocus();
    // With two windows open, one step forward from the summary book goes round to the faculty
    // window, and one step back returns.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(activeChild(), faculty);
    // Qt reports Tab with Shift held as Key_Backtab, so the backward step is sent in that form.
    press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(activeChild(), sumBook);
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(activeChild(), faculty);

    // In a grid, Ctrl+PageDown turns the page rather than scrolling.
    faculty->DBGrid1->setFocus();
    QCOMPARE(faculty->PageControl1->currentIndex(), 0);
    // The pages go 0, 1, 2 and back to 1. Focus is looked up anew for each key, so it works even
    // if turning the page moves the focus.
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(faculty->PageControl1->currentIndex(), 1);
    press(Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(faculty->PageControl1->currentIndex(), 2);
    QCOMPARE(DM_frm->tBooks->sql(), QStringLiteral("select * from t_books "));  // the page's own handler ran
    press(Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(faculty->PageControl1->currentIndex(), 1);
    QCOMPARE(m_dialogs->count(uikit::ScriptedDialogs::Kind::Error), 0);
}

void FrameKeysTest::escAndCtrlF4Close_data()
{
    QTest::addColumn<bool>("ctrlF4");
    QTest::newRow("Esc") << false;
    QTest::newRow("Ctrl+F4") << true;
}

void FrameKeysTest::escAndCtrlF4Close()
{
    QFETCH(bool, ctrlF4);
    m_main->Catalog->trigger();
    QPointer<TfCatalog> card = qobject_cast<TfCatalog*>(activeChild());
    QVERIFY(card);
    // A title being typed: Esc there takes the typing back and the window
    // stays; Ctrl+F4 posts and closes.
    card->eName->setFocus();
    // Puts the cursor at the end, so that typing " 2" gives "Оптика 2", the name counted below.
    QTest::keyClick(card->eName, Qt::Key_End);
    typeText(card->eName, QStringLiteral(" 2"));
    QVERIFY(DM_frm->tBooks->editing());
    if (!ctrlF4) {
        press(Qt::Key_Escape);
        // Had the first Esc closed the window as well, its deferred deletion would run during this
        // wait and clear the guard.
        QTest::qWait(20);
        QVERIFY(card);
        QCOMPARE(card->eName->text(), QStringLiteral("Оптика"));
        press(Qt::Key_Escape);
    } else {
        press(Qt::Key_F4, Qt::ControlModifier);
    }
    QTRY_VERIFY(!card);
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 0);
    // Counts committed rows: Esc took the typing back, so there are 0; Ctrl+F4 posted it on the
    // way out, so there is 1.
    QCOMPARE(m_cat->count("select count(*) from T_BOOKS where NAME_BOOK = 'Оптика 2'"), ctrlF4 ? 1 : 0);

    // Esc in a grid's cell editor ends the edit; the next one closes.
    m_main->NbAddPublishing->trigger();
    QPointer<TfAdd> editor = fAdd;
    // Lets the first paint and its reload pass before a cell is opened for editing.
    QTest::qWait(50);
    editor->tGrid->setFocus();
    press(Qt::Key_F2);
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    press(Qt::Key_Escape);
    QTest::qWait(20);
    QVERIFY(editor);
    // The focus must return to the grid, since the next key goes to whatever holds it.
    QCOMPARE(QApplication::focusWidget(), editor->tGrid);
    press(ctrlF4 ? Qt::Key_F4 : Qt::Key_Escape, ctrlF4 ? Qt::ControlModifier : Qt::NoModifier);
    QTRY_VERIFY(!editor);
}

void FrameKeysTest::ctrlAInATextBoxSelectsAll()
{
    m_main->NbAddPublishing->trigger();
    TfAdd* editor = fAdd;
    QTest::qWait(50);
    editor->EditFind->setFocus();
    typeText(editor->EditFind, QStringLiteral("нау"));
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(editor->EditFind->selectedText(), QStringLiteral("нау"));
    // A single title shows that the key stayed in the text box and did not open the archive as
    // well.
    QCOMPARE(titles(m_main->mdiArea()), QStringList{"Издательство"});
    // Outside a text box Ctrl+A is the archive's, as designed.
    editor->tGrid->setFocus();
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(titles(m_main->mdiArea()), (QStringList{"Издательство", "Архив"}));
}

void FrameKeysTest::windowsMenu()
{
    auto* windows = m_main->Service1->findChild<QMenu*>(QStringLiteral("ServiceWindows"));
    QVERIFY(windows);
    // Reads the menu as a user would find it: aboutToShow is emitted first, so the window list is
    // brought up to date. A separator becomes "-", and a checked item gets a trailing "*".
    const auto items = [windows] {
        emit windows->aboutToShow();
        QStringList result;
        for (QAction* a : windows->actions())
            result << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
        return result;
    };
    // With no child window open there is neither a separator nor a list, just the three fixed
    // commands.
    QCOMPARE(items(), (QStringList{"&Каскадом", "&Мозаикой", "&Закрыть все"}));
    m_main->N5->trigger();
    m_main->N6->trigger();
    QCOMPARE(items(), (QStringList{"&Каскадом", "&Мозаикой", "&Закрыть все", "-", "&1 Факультет",
                                   "&2 Книга суммарного учета фонда библиотеки*"}));
    // Choosing a window brings it to the front.
    emit windows->aboutToShow();
    // Positions 0 to 2 are the fixed commands and 3 is the separator, so 4 is the first window,
    // the faculty one.
    windows->actions().at(4)->trigger();
    QCOMPARE(activeChild()->windowTitle(), QStringLiteral("Факультет"));
    emit windows->aboutToShow();
    // Position 2 is the command that closes all windows. The check after it polls, as closed
    // windows leave the list from the event loop.
    windows->actions().at(2)->trigger();
    QTRY_COMPARE(m_main->mdiArea()->subWindowList().size(), 0);
}

SHELL_TEST_MAIN(FrameKeysTest)
#include "tst_framekeys.moc"
