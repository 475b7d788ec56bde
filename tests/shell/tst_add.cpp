// The reference-list editor on a real catalogue: its ten configurations, the
// search box, the reload on paint, the list shared by several editors, and
// what closing does to an entry being typed.

#include "ShellTest.h"
#include "data/DM.h"
#include "dbkit/Error.h"
#include "forms/Add.h"
#include "shell/Main.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/Look.h"
#include "uikit/ScriptedDialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>

#include <memory>

using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// Run in this order and then committed by ShellCatalogue. The tests count on these rows: of five
// publishers, three contain "изд" in some letter case (1, 3 and 4), and "мир" fits just number 2,
// which is also the publisher of book 7. There are two editions, one of them containing "реп".
const QStringList kSeed = {
    "insert into T_PUBLISHING_HOUSE values (1, 'Издательство МГУ')",
    "insert into T_PUBLISHING_HOUSE values (2, 'Мир')",
    "insert into T_PUBLISHING_HOUSE values (3, 'издательство Наука')",
    "insert into T_PUBLISHING_HOUSE values (4, 'Профиздат')",
    "insert into T_PUBLISHING_HOUSE values (5, 'Высшая школа')",
    "insert into T_ISSUE values (1, '2-е изд.')",
    "insert into T_ISSUE values (2, 'Репринт')",
    "insert into T_BOOKS (CODE_BOOK, NAME_BOOK, CODE_PUBLISHING) values (7, 'Оптика', 2)",
};

// Reads by row number from 0, so the result keeps the dataset's own order. Comparing it with a
// literal list therefore checks the sorting as well as the contents.
QStringList values(dbkit::Dataset* list, const QString& field)
{
    QStringList result;
    for (int row = 0; row < list->recordCount(); ++row)
        result << list->value(row, field).toString();
    return result;
}

} // namespace

// Every test starts from a newly seeded catalogue, a new data module and a new main window,
// because init() builds them and cleanup() takes them down again. The tests reach the lists
// through the global DM_frm and the latest editor through the global fAdd, so two fixtures cannot
// be alive at once.
class AddTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void configurations_data();
    void configurations();
    void controls();
    void searchNarrowsInAnyCaseAndLasts();
    void repaintShowsEverythingAgain();
    void aSearchAlsoNarrowsTheBooksLookUps();
    void twoEditorsShareTheCurrentList();
    void restoringFromMinimizedShowsEverything();
    void closingStoresTheEntryBeingTyped();
    void aRejectedEntryKeepsTheEditorOpen();
    void aPendingEntryIsStoredBeforeTheListCloses_data();
    void aPendingEntryIsStoredBeforeTheListCloses();
    void aSecondEntryOfTheSameNameIsAsked_data();
    void aSecondEntryOfTheSameNameIsAsked();

private:
    // A configured editor after its first paint.
    TfAdd* openSettled(TfAdd::RefList list);

    // Owns the database and the program directory that DM_frm works on, so it is made first and
    // released last.
    std::unique_ptr<ShellCatalogue> m_cat;
    std::unique_ptr<uikit::ScriptedDialogs> m_dialogs;
    // Owned through a raw pointer: created at the end of init() and deleted first in cleanup().
    TMainForm* m_main = nullptr;
};

void AddTest::init()
{
    m_cat = std::make_unique<ShellCatalogue>(kSeed);
    // The configuration has to be in the program directory before DataModuleCreate() runs, since
    // that is where the data module learns which catalogue to open.
    m_cat->writeConfig({m_cat->catalogue.name});
    m_dialogs = std::make_unique<uikit::ScriptedDialogs>();
    DM_frm = new TDM_frm;
    DM_frm->programDir = m_cat->programDir;
    const QString password = m_cat->password();
    // Answers the login with the fixture's password, whatever the two arguments are, so no prompt
    // holds up the test. The password is captured by value because the local variable is gone when
    // init() returns.
    DM_frm->login = [password](const QString&, const QString&) { return std::optional<QString>(password); };
    DM_frm->DataModuleCreate();
    // Comes after DataModuleCreate(), so the form finds the data module's lists already set up.
    m_main = new TMainForm;
    m_main->resize(900, 700);
    m_main->show();
    // Several tests depend on real paint events, and a window that is not yet exposed receives
    // none.
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void AddTest::cleanup()
{
    // Takes things down in the reverse order of init(): the form holds editors whose grids are
    // attached to DM_frm's datasets, and DM_frm is connected to the database that m_cat owns.
    // Deleting either owner earlier would leave the other pointing at freed objects.
    delete m_main;
    delete DM_frm;
    m_dialogs.reset();
    m_cat.reset();
}

TfAdd* AddTest::openSettled(TfAdd::RefList list)
{
    TfAdd* editor = TfAdd::open(list, m_main->mdiArea());
    // Runs the event loop long enough for the first paint to be handled. A paint reloads the whole
    // list, so one arriving after a test had typed a search would undo the narrowing it is about
    // to check.
    QTest::qWait(50);
    return editor;
}

void AddTest::configurations_data()
{
    // The list travels as an int and is cast back to RefList in the test, so the enum needs no
    // metatype registration.
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("autoEdit");

    QTest::newRow("publishers") << int(TfAdd::PublishingHouse) << "NbAddPublishing" << "Издательство"
                                << "PUBLISHING_HOUSE" << "Издательство" << true;
    QTest::newRow("editions") << int(TfAdd::Issue) << "NbAddIssue" << "Издание" << "ISSUE" << "Издание" << false;
    QTest::newRow("years") << int(TfAdd::Year) << "NbAddYear" << "Год издания" << "YEAR" << "Год" << true;
    QTest::newRow("authors") << int(TfAdd::Autors) << "NbNewAutor" << "Автор" << "AUTOR" << "Автор" << false;
    QTest::newRow("categories") << int(TfAdd::Category) << "NbKategAutor" << "Категория автора" << "CATEGORY_AUT"
                                << "Категория автора" << false;
    QTest::newRow("author signs") << int(TfAdd::AutorsSign) << "NbAddAutorSing" << "Авторский знак"
                                  << "AUTORS_SIGN" << "Авторский знак" << true;
    QTest::newRow("headings") << int(TfAdd::Heading) << "NbAddHeading" << "Рубрика" << "HEADING" << "Рубрика"
                              << false;
    QTest::newRow("series") << int(TfAdd::Series) << "NbAddSeries" << "Серия" << "SERIES" << "Серия" << false;
    QTest::newRow("subjects") << int(TfAdd::Predmet) << "NbPredmet" << "Предмет" << "PREDMET" << "Предмет" << true;
    // The empty menu item tells the test to open this editor directly. It is also the one row
    // whose column title is the bare field name.
    QTest::newRow("faculties") << int(TfAdd::Faculti) << "" << "Факультет" << "FACULTY" << "FACULTY" << true;
}

void AddTest::configurations()
{
    QFETCH(int, list);
    QFETCH(QString, menuItem);
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(QString, title);
    QFETCH(bool, autoEdit);

    // A QPointer turns null when its object is deleted, which is what the last check of this test
    // waits for.
    QPointer<TfAdd> editor;
    if (menuItem.isEmpty()) {
        editor = TfAdd::open(TfAdd::RefList(list), m_main->mdiArea());
    } else {
        auto* item = m_main->findChild<QAction*>(menuItem);
        QVERIFY(item);
        item->trigger();
        // The menu action returns nothing, so the editor it opened is picked up from the global.
        editor = fAdd;
    }
    QVERIFY(editor);
    QCOMPARE(fAdd, editor.data());
    QCOMPARE(editor->windowTitle(), caption);
    QVERIFY(editor->subWindow());
    QVERIFY(m_main->mdiArea()->subWindowList().contains(editor->subWindow()));
    QVERIFY(editor->isVisible());
    // The size of the editor itself, without the frame that the subwindow adds around it.
    QCOMPARE(editor->size(), QSize(337, 333));

    dbkit::DataSource* source = editor->tGrid->dataSource();
    QVERIFY(source);
    QCOMPARE(editor->DBNavigator1->dataSource(), source);
    // Opening an editor makes its dataset the current one; the search box works on
    // CurrentRefQuery, so the two must agree here.
    QCOMPARE(DM_frm->CurrentRefQuery, source->dataset());
    QCOMPARE(source->autoEdit(), autoEdit);
    QCOMPARE(editor->tGrid->columns().size(), 1);
    QCOMPARE(editor->tGrid->columns()[0].fieldName, field);
    QCOMPARE(editor->tGrid->model()->headerData(0, Qt::Horizontal).toString(), title);

    // Closing releases the window.
    editor->subWindow()->close();
    // Polls because the window is deleted from the event loop, after close() has returned.
    QTRY_VERIFY(!editor);
}

void AddTest::controls()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    QCOMPARE(editor->Label6->text(), QStringLiteral("Поиск"));
    QCOMPARE(editor->EditFind->toolTip(), QStringLiteral("Образец поиска"));
    QCOMPARE(editor->EditFind->palette().color(QPalette::Base), uikit::Look::patternColor());

    using B = uikit::DbNavigator;
    const QList<QPair<B::Button, QString>> shown = {
        {B::First, "Первая запись"},       {B::Prior, "Предыдущая запись "},   {B::Next, "Следующая запись"},
        {B::Last, "Последняя запись"},     {B::Insert, "Добавить запись"},     {B::Delete, "Удалить запись"},
        {B::Edit, "Редактировать запись"}, {B::Cancel, "Выход из редактирования"}};
    // Gathers the flags of the eight expected buttons, so the comparison after the loop also
    // proves that no further button is switched on.
    B::Buttons visible;
    for (const auto& [button, hint] : shown) {
        visible |= button;
        QCOMPARE(editor->DBNavigator1->hint(button), hint);
        QVERIFY(editor->DBNavigator1->button(button)->isVisible());
    }
    QCOMPARE(editor->DBNavigator1->visibleButtons(), visible);
    QVERIFY(!editor->DBNavigator1->button(B::Post)->isVisible());
    QVERIFY(!editor->DBNavigator1->button(B::Refresh)->isVisible());
}

void AddTest::searchNarrowsInAnyCaseAndLasts()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    QCOMPARE(DM_frm->tPublishingHouse->recordCount(), 5);
    editor->EditFind->setFocus();
    typeText(editor->EditFind, QStringLiteral("изд"));
    // The pattern reaches the query in capitals: "изд" becomes "ИЗД". It matches anywhere in the
    // name, which is why "Профиздат" stays in the list.
    QCOMPARE(DM_frm->tPublishingHouse->param("fin").toString(), QStringLiteral("ИЗД"));
    // Ordered as the server orders the column (code points: capitals first).
    const QStringList narrowed = {"Издательство МГУ", "Профиздат", "издательство Наука"};
    // By code point И (U+0418) comes before П (U+041F), and both come before the small и (U+0438),
    // so "издательство Наука" is last although a dictionary would put it beside "Издательство
    // МГУ".
    QCOMPARE(values(DM_frm->tPublishingHouse, "PUBLISHING_HOUSE"), narrowed);
    QCOMPARE(editor->tGrid->model()->rowCount(), 3);

    // The search box repainting itself (typing, the cursor blinking) is not
    // a repaint of the window: the narrowed list stays.
    const int flash = QApplication::cursorFlashTime();
    // With a blink cycle of 60 ms, the 400 ms wait covers about six cycles, each repainting the
    // search box.
    QApplication::setCursorFlashTime(60);
    QTest::qWait(400);
    // The flash time belongs to the whole application. It is put back before the comparison
    // because a failing QCOMPARE returns at once and would leave the short time to the tests that
    // follow.
    QApplication::setCursorFlashTime(flash);
    QCOMPARE(values(DM_frm->tPublishingHouse, "PUBLISHING_HOUSE"), narrowed);
}

void AddTest::repaintShowsEverythingAgain()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    typeText(editor->EditFind, QStringLiteral("ИЗД"));
    // Makes sure the list really is narrowed; otherwise the five rows expected later would prove
    // nothing.
    QCOMPARE(DM_frm->tPublishingHouse->recordCount(), 3);

    // Another window moved over the editor and away again.
    auto* other = new QWidget;
    QMdiSubWindow* cover = m_main->mdiArea()->addSubWindow(other);
    // Exactly the editor's geometry, so the whole editor is covered and has to be painted again
    // when the cover goes.
    cover->setGeometry(editor->subWindow()->geometry());
    cover->show();
    // Lets the cover appear on screen before it is closed; without this pause the editor might
    // never be hidden and no repaint would follow.
    QTest::qWait(50);
    cover->close();
    QTRY_COMPARE(DM_frm->tPublishingHouse->recordCount(), 5);
    // The reload drops the narrowing but not the text, so after a repaint the box can show a
    // pattern that the list does not reflect.
    QCOMPARE(editor->EditFind->text(), QStringLiteral("ИЗД"));
    QCOMPARE(editor->tGrid->model()->rowCount(), 5);
}

void AddTest::aSearchAlsoNarrowsTheBooksLookUps()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    // Book 7 has publisher code 2, so its look-up shows "Мир" as long as that row is in the
    // publishers' list.
    QVERIFY(DM_frm->tBooks->locate("CODE_BOOK", 7));
    dbkit::Field* publishing = DM_frm->tBooks->field("Publishing");
    QCOMPARE(publishing->asString(), QStringLiteral("Мир"));
    typeText(editor->EditFind, QStringLiteral("изд"));
    // The look-up reads from the same dataset that the search narrows. "Мир" does not contain
    // "изд", so its row is gone and the book appears to have no publisher, although its stored
    // code is unchanged.
    QCOMPARE(publishing->asString(), QString());
    // Emptying the box is a search too: an empty pattern matches everything, and the name is found
    // again.
    editor->EditFind->clear();
    QCOMPARE(publishing->asString(), QStringLiteral("Мир"));
}

void AddTest::twoEditorsShareTheCurrentList()
{
    TfAdd* older = openSettled(TfAdd::PublishingHouse);
    TfAdd* newer = openSettled(TfAdd::Issue);
    // The second open() moved CurrentRefQuery to the editions, and it stays there while the older
    // editor is still on screen.
    QCOMPARE(DM_frm->CurrentRefQuery, DM_frm->tIssue);
    typeText(older->EditFind, QStringLiteral("реп"));
    // The search went to the newer editor's list; the older one's is untouched.
    QCOMPARE(values(DM_frm->tIssue, "ISSUE"), QStringList{"Репринт"});
    // Of the two editions just "Репринт" contains "реп", so the newer grid shrinks to one row
    // although the typing was done in the other window.
    QCOMPARE(newer->tGrid->model()->rowCount(), 1);
    QCOMPARE(DM_frm->tPublishingHouse->recordCount(), 5);
    QCOMPARE(older->tGrid->model()->rowCount(), 5);
}

void AddTest::restoringFromMinimizedShowsEverything()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    QMdiSubWindow* window = editor->subWindow();
    typeText(editor->EditFind, QStringLiteral("мир"));
    QCOMPARE(DM_frm->tPublishingHouse->recordCount(), 1);
    window->showMinimized();
    // Waits until minimizing has really shrunk the window, so that showNormal() is a true restore
    // and brings a repaint.
    QTRY_VERIFY(window->height() < 100);
    window->showNormal();
    QTRY_COMPARE(DM_frm->tPublishingHouse->recordCount(), 5);
    QCOMPARE(editor->size(), QSize(337, 333));
}

void AddTest::closingStoresTheEntryBeingTyped()
{
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    QMdiSubWindow* window = editor->subWindow();
    // The editor's window is made active so that the keyboard focus can go to its grid and on to
    // the cell editor.
    m_main->mdiArea()->setActiveSubWindow(window);
    QTest::mouseClick(editor->DBNavigator1->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    QCOMPARE(DM_frm->tPublishingHouse->state(), dbkit::DatasetState::Insert);
    // Typing into the new row's cell; the text is still in the cell editor.
    editor->tGrid->setFocus();
    QTest::keyClick(editor->tGrid, Qt::Key_F2);
    QWidget* cell = QApplication::focusWidget();
    // F2 must have moved the focus from the grid to a cell editor. If it had not, the text would
    // be typed at the grid and the test would check something else.
    QVERIFY(cell && cell != editor->tGrid);
    typeText(cell, QStringLiteral("Новое издательство"));

    QPointer<TfAdd> guard = editor;
    // Closing has to carry the text from the cell editor into the field, post the row and commit
    // it; count() sees committed data, so leaving out any of the three steps gives 0 instead of 1.
    window->close();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_dialogs->count(Kind::Error), 0);
    QCOMPARE(m_cat->count("select count(*) from T_PUBLISHING_HOUSE where PUBLISHING_HOUSE = 'Новое издательство'"
                          " and CODE_PUBLISHING is not null"),
             1);
    // The list was reopened: the entry is there with the key the database gave it.
    QVERIFY(DM_frm->tPublishingHouse->locate("PUBLISHING_HOUSE", QStringLiteral("Новое издательство")));
    QVERIFY(!DM_frm->tPublishingHouse->field("CODE_PUBLISHING")->isNull());
}

void AddTest::aRejectedEntryKeepsTheEditorOpen()
{
    // Editions are required: an empty new entry cannot be stored.
    TfAdd* editor = openSettled(TfAdd::Issue);
    QTest::mouseClick(editor->DBNavigator1->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    QCOMPARE(DM_frm->tIssue->state(), dbkit::DatasetState::Insert);
    QPointer<TfAdd> guard = editor;
    // close() returns false when the window refuses. The entry fails to post, and closing anyway
    // would lose it.
    QVERIFY(!editor->subWindow()->close());
    // Gives a deferred deletion the chance to run, so that the check of the guard means something.
    QTest::qWait(20);
    QVERIFY(guard);
    QVERIFY(editor->isVisible());
    QCOMPARE(m_dialogs->count(Kind::Error), 1);
    QCOMPARE(DM_frm->tIssue->state(), dbkit::DatasetState::Insert);
    // Still the two seeded editions: nothing of the failed entry was committed.
    QCOMPARE(m_cat->count("select count(*) from T_ISSUE"), 2);
}

void AddTest::aPendingEntryIsStoredBeforeTheListCloses_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("table");
    // Chooses what reloads the list while the entry is pending: typing in the search box, or the
    // paint handler.
    QTest::addColumn<bool>("bySearch");
    QTest::newRow("series, searched") << int(TfAdd::Series) << "T_SERIES" << true;
    QTest::newRow("author signs, searched") << int(TfAdd::AutorsSign) << "T_AUTORS_SIGN" << true;
    QTest::newRow("series, repainted") << int(TfAdd::Series) << "T_SERIES" << false;
}

void AddTest::aPendingEntryIsStoredBeforeTheListCloses()
{
    QFETCH(int, list);
    QFETCH(QString, table);
    QFETCH(bool, bySearch);
    TfAdd* editor = openSettled(TfAdd::RefList(list));
    m_main->mdiArea()->setActiveSubWindow(editor->subWindow());
    // "+", the name, Enter: the row is still marked as new.
    QTest::mouseClick(editor->DBNavigator1->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    editor->tGrid->setFocus();
    QTest::keyClick(editor->tGrid, Qt::Key_F2);
    typeText(QApplication::focusWidget(), QStringLiteral("Тестовая"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter closes the cell editor but does not post, so the dataset is still in Insert. This is
    // the state in which a reload could lose the row.
    QCOMPARE(DM_frm->CurrentRefQuery->state(), dbkit::DatasetState::Insert);
    if (bySearch) {
        QTest::mouseClick(editor->EditFind, Qt::LeftButton);
        typeText(editor->EditFind, QStringLiteral("тест"));
    } else {
        // Calls the paint handler directly, so the test does not depend on when the window system
        // sends a paint.
        editor->FormPaint();
    }
    QCOMPARE(m_dialogs->count(Kind::Error), 0);
    // The column name comes from the grid, because the lists keep their names in differently named
    // fields.
    QCOMPARE(m_cat->count(QStringLiteral("select count(*) from %1 where %2 = 'Тестовая'")
                              .arg(table, editor->tGrid->columns().first().fieldName)),
             1);
    // Browse shows that the entry was posted and not merely kept through the reload.
    QCOMPARE(DM_frm->CurrentRefQuery->state(), dbkit::DatasetState::Browse);
    // With the search, the new row must also pass the filter: "тест" matches "Тестовая" regardless
    // of case.
    QVERIFY(values(DM_frm->CurrentRefQuery, editor->tGrid->columns().first().fieldName)
                .contains(QStringLiteral("Тестовая")));
}

void AddTest::aSecondEntryOfTheSameNameIsAsked_data()
{
    QTest::addColumn<bool>("keep");
    // Counts the rows named "Мир" in any case, the seeded one included: 1 + 1 when the entry is
    // kept, 1 when it is declined.
    QTest::addColumn<int>("stored");
    QTest::newRow("kept") << true << 2;
    QTest::newRow("declined: the entry stays open") << false << 1;
}

void AddTest::aSecondEntryOfTheSameNameIsAsked()
{
    QFETCH(bool, keep);
    QFETCH(int, stored);
    TfAdd* editor = openSettled(TfAdd::PublishingHouse);
    m_main->mdiArea()->setActiveSubWindow(editor->subWindow());
    QTest::mouseClick(editor->DBNavigator1->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    editor->tGrid->setFocus();
    QTest::keyClick(editor->tGrid, Qt::Key_F2);
    // Another letter case and a trailing blank are the same name.
    typeText(QApplication::focusWidget(), QStringLiteral("мир "));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The answer is set beforehand because the question is asked inside close(), before it
    // returns.
    m_dialogs->answerConfirm(keep);
    QPointer<TfAdd> guard = editor;
    // The answer decides the result: yes stores the entry and lets the window close, no keeps it
    // open.
    QCOMPARE(editor->subWindow()->close(), keep);
    const auto asked = m_dialogs->calls(Kind::Confirm);
    QCOMPARE(asked.size(), 1);
    // The question quotes the name without its trailing blank: "мир " was typed, «мир» is shown.
    QCOMPARE(asked.first().text, QStringLiteral("«мир» уже есть в списке. Добавить ещё одну такую запись?"));
    QCOMPARE(m_dialogs->count(Kind::Error), 0);
    // Folds case and blanks in the query, so both the seeded "Мир" and the new entry are counted.
    QCOMPARE(m_cat->count("select count(*) from T_PUBLISHING_HOUSE where upper(trim(PUBLISHING_HOUSE)) = 'МИР'"),
             stored);
    QCOMPARE(DM_frm->tPublishingHouse->editing(), !keep);
    // A name no other entry has is stored without a question.
    if (!keep) {
        // The editor may be used again just in this branch; when the entry is kept, the window has
        // closed and the pointer may no longer be valid.
        QVERIFY(guard);
        // Drops the declined entry first, so that it is not still pending when another row is
        // located and edited.
        QTest::mouseClick(editor->DBNavigator1->button(uikit::DbNavigator::Cancel), Qt::LeftButton);
        QVERIFY(DM_frm->tPublishingHouse->locate("PUBLISHING_HOUSE", QStringLiteral("Профиздат")));
        DM_frm->tPublishingHouse->edit();
        DM_frm->tPublishingHouse->field("PUBLISHING_HOUSE")->setValue(QStringLiteral("Профиздат-2"));
        DM_frm->tPublishingHouse->post();
        // Still the one question from before: posting "Профиздат-2" asked nothing.
        QCOMPARE(m_dialogs->calls(Kind::Confirm).size(), 1);
    }
}

SHELL_TEST_MAIN(AddTest)
#include "tst_add.moc"
