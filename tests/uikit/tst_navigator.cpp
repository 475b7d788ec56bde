// The navigator: each button's action on a real dataset, which buttons are
// enabled when, the before-action callback that may stop an action, the
// delete confirmation, and the hints windows set.
#include "UikitFixture.h"
#include "UikitTestMain.h"

#include "dbkit/Error.h"
#include "dbkit/Query.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/ScriptedDialogs.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using dbkit::DatasetState;
using Nav = uikit::DbNavigator;
using Kind = uikit::ScriptedDialogs::Kind;

// Lets a Button travel in a QVariant, which the addColumn and QFETCH calls below need; the macro
// has to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(uikit::DbNavigator::Button)

namespace {

// A navigator on screen, bound to `source`. Declare it after the fixture that owns the source, as
// the tests do, so that it is destroyed before the dataset it watches.
struct Shown {
    explicit Shown(dbkit::DataSource* source)
    {
        nav.setDataSource(source);
        nav.show();
    }
    // Sends a real mouse click instead of calling the action. A disabled button ignores it, so an
    // action that takes effect also shows that its button was enabled.
    void click(Nav::Button button) { QTest::mouseClick(nav.button(button), Qt::LeftButton); }
    bool enabled(Nav::Button button) const { return nav.button(button)->isEnabled(); }
    Nav nav;
};

// Asks the table itself rather than the dataset, so a value that sits only in the edit buffer does
// not show up here.
QString nameOfBook(UikitFixture& f, int code)
{
    return f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = %1").arg(code)).toString();
}

} // namespace

// Each test builds a fixture of its own, so the tests can run in any order. A slot ending in
// `_data` fills the table of cases for the slot of the same name, which Qt Test then runs once per
// row.
class TestNavigator : public QObject {
    Q_OBJECT
private slots:
    // Typing after "+" fills the new row, not the box that had the focus.
    void insert_puts_the_cursor_into_the_new_row()
    {
        // The fixture comes before the window so that it outlives the grid and the navigator bound
        // to it. The widgets made with `new` become children of the window through the layout and
        // go with it.
        UikitFixture f;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* search = new QLineEdit;
        auto* grid = new uikit::DbGrid;
        grid->addColumn(QStringLiteral("NAME_BOOK"));
        grid->setDataSource(&f.tBooks_);
        auto* nav = new Nav;
        nav->setDataSource(&f.tBooks_);
        layout->addWidget(search);
        layout->addWidget(grid);
        layout->addWidget(nav);
        window.show();
        // Focus works only in an active window; without this wait focusWidget() below could be
        // null.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The search box takes the focus first, so the test fails if the insert button leaves it
        // there.
        search->setFocus();
        QTest::mouseClick(nav->button(Nav::Insert), Qt::LeftButton);
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        // Types into whatever widget holds the focus after the click, without naming the grid's
        // editor, because where the focus went is the very thing under test.
        typeText(QApplication::focusWidget(), QStringLiteral("ГУИ-001"));
        QCOMPARE(search->text(), QString());
        f.tBooks.post();
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'ГУИ-001'")).toInt(), 1);
    }

    void buttons_act_on_the_dataset_data()
    {
        // The expected rows assume a start on row 2 of rows 0 to 3: Prior gives 1, and Next and
        // Last both end on 3. Insert stays on 2 because the new row takes the place of the current
        // one.
        QTest::addColumn<Nav::Button>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<DatasetState>("state");
        QTest::newRow("first") << Nav::First << 0 << DatasetState::Browse;
        QTest::newRow("prior") << Nav::Prior << 1 << DatasetState::Browse;
        QTest::newRow("next") << Nav::Next << 3 << DatasetState::Browse;
        QTest::newRow("last") << Nav::Last << 3 << DatasetState::Browse;
        QTest::newRow("insert before the current row") << Nav::Insert << 2 << DatasetState::Insert;
        QTest::newRow("edit") << Nav::Edit << 2 << DatasetState::Edit;
    }
    void buttons_act_on_the_dataset()
    {
        QFETCH(Nav::Button, button);
        QFETCH(int, row);
        QFETCH(DatasetState, state);
        UikitFixture f;
        // An inner row, so that moves in both directions have somewhere to go.
        f.tBooks.setCurrentRow(2);
        Shown shown(&f.tBooks_);
        shown.click(button);
        QCOMPARE(f.tBooks.currentRow(), row);
        QCOMPARE(f.tBooks.state(), state);
    }

    void post_cancel_and_refresh()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.click(Nav::Edit);
        // Changes the edit buffer alone; the table gets the new name when Post is clicked.
        f.tBooks.field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("Алгебра и логика"));
        shown.click(Nav::Post);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(nameOfBook(f, 1), QStringLiteral("Алгебра и логика"));

        // Builds on the name posted above: after Cancel both the field and the table must show it
        // again, so the discarded text has reached neither.
        shown.click(Nav::Edit);
        f.tBooks.field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("забыто"));
        shown.click(Nav::Cancel);
        QCOMPARE(f.tBooks.fieldValue(QStringLiteral("NAME_BOOK")).toString(), QStringLiteral("Алгебра и логика"));
        QCOMPARE(nameOfBook(f, 1), QStringLiteral("Алгебра и логика"));

        // Changes the table behind the dataset's back; the field can show the new name only if
        // Refresh really reads the row again.
        f.execute(QStringLiteral("UPDATE T_BOOKS SET NAME_BOOK = 'снаружи' WHERE CODE_BOOK = 1"));
        shown.click(Nav::Refresh);
        QCOMPARE(f.tBooks.fieldValue(QStringLiteral("NAME_BOOK")).toString(), QStringLiteral("снаружи"));
    }

    void enabled_buttons_follow_the_dataset()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        // Writes the enabled buttons as their positions in Nav::order(), so one comparison covers
        // all ten and a failure prints the whole set. On the first row, for instance, 0 and 1 are
        // missing because there is nothing before it.
        auto enabledSet = [&] {
            QStringList on;
            for (Nav::Button b : Nav::order())
                if (shown.enabled(b))
                    on << QString::number(Nav::order().indexOf(b));
            return on.join(QLatin1Char(' '));
        };
        // Buttons by number: 0 first, 1 prior, 2 next, 3 last, 4 insert,
        // 5 delete, 6 edit, 7 post, 8 cancel, 9 refresh.
        QCOMPARE(enabledSet(), QStringLiteral("2 3 4 5 6 9"));       // first row
        f.tBooks.last();
        QCOMPARE(enabledSet(), QStringLiteral("0 1 4 5 6 9"));       // last row
        // Edit gives way to Post and Cancel, while the moves, Insert, Delete and Refresh stay as
        // they were on the last row.
        f.tBooks.edit();
        QCOMPARE(enabledSet(), QStringLiteral("0 1 4 5 7 8 9"));     // editing
        f.tBooks.cancel();
        f.tBooks.close();
        QCOMPARE(enabledSet(), QString());                           // closed

        // A query with nothing but a SELECT leaves the moves and Refresh, without Insert, Delete
        // or Edit. Using the same navigator also shows that it follows a newly set source.
        dbkit::Query readOnly;
        readOnly.setDatabase(&f.db);
        readOnly.setSql(QStringLiteral("SELECT N FROM T_MANY"));
        readOnly.open();
        dbkit::DataSource source(&readOnly);
        shown.nav.setDataSource(&source);
        QCOMPARE(enabledSet(), QStringLiteral("2 3 9"));             // not all fetched yet
    }

    void before_action_may_stop_the_action_data()
    {
        // The callback may refuse with either exception, and both stop the action. They differ in
        // the error dialog, which appears for dbkit::Error and not for Abort.
        QTest::addColumn<bool>("abort");
        QTest::newRow("an error is shown") << false;
        QTest::newRow("abort is silent") << true;
    }
    void before_action_may_stop_the_action()
    {
        QFETCH(bool, abort);
        UikitFixture f;
        uikit::ScriptedDialogs dialogs;
        Shown shown(&f.tBooks_);
        QList<Nav::Button> seen;
        bool refuse = false;
        // The lambda holds the locals by reference, so setting `refuse` later changes its
        // behaviour without installing it again. The button is noted before any throw, so refused
        // clicks are counted too.
        shown.nav.setBeforeAction([&](Nav::Button b) {
            seen << b;
            QCOMPARE(f.tBooks.currentRow(), 0);   // runs before the action
            if (!refuse)
                return;
            if (abort)
                throw uikit::Abort();
            throw dbkit::Error(QStringLiteral("Нельзя"));
        });
        shown.click(Nav::Next);
        QCOMPARE(f.tBooks.currentRow(), 1);
        // Back to row 0, where the callback's own check expects it and where a Last that slipped
        // through would be noticed.
        f.tBooks.first();
        refuse = true;
        // Two refused clicks with different traces: Last would have moved the row, and Edit would
        // have changed the state. Together they give the two error dialogs expected when `abort`
        // is false.
        shown.click(Nav::Last);
        shown.click(Nav::Edit);
        QCOMPARE(seen, (QList<Nav::Button>{Nav::Next, Nav::Last, Nav::Edit}));
        QCOMPARE(f.tBooks.currentRow(), 0);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(dialogs.count(Kind::Error), abort ? 0 : 2);
        if (!abort)
            QCOMPARE(dialogs.calls(Kind::Error)[0].text, QStringLiteral("Нельзя"));
    }

    void delete_asks_first_data()
    {
        // In the third case the scripted answer is no and the record still goes, which proves that
        // the question was not asked at all.
        QTest::addColumn<bool>("confirmDelete");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("answered no") << true << false << 1 << false;
        QTest::newRow("answered yes") << true << true << 1 << true;
        QTest::newRow("no confirmation asked") << false << false << 0 << true;
    }
    void delete_asks_first()
    {
        QFETCH(bool, confirmDelete);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, deleted);
        UikitFixture f;
        uikit::ScriptedDialogs dialogs;
        // The answer has to be ready before the click, since the question comes up while the click
        // is being handled.
        dialogs.answerConfirm(answer);
        // Row 1 holds the book with code 2, the one the count below looks for.
        f.tBooks.setCurrentRow(1);
        Shown shown(&f.tBooks_);
        shown.nav.setConfirmDelete(confirmDelete);
        shown.click(Nav::Delete);
        QCOMPARE(dialogs.count(Kind::Confirm), questions);
        if (questions)
            QCOMPARE(dialogs.calls(Kind::Confirm)[0].text, QStringLiteral("Удалить запись?"));
        // Checks the table and then the dataset's own count, which goes from 4 to 3, so a row
        // dropped from just one of them fails.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM T_BOOKS WHERE CODE_BOOK = 2")).toInt(), deleted ? 0 : 1);
        QCOMPARE(f.tBooks.recordCount(), deleted ? 3 : 4);
    }

    void hints_and_button_sets()
    {
        Nav nav;
        // Listed in the order of Nav::order(), because the loop pairs the two by index.
        const QStringList defaults{"Первая запись", "Предыдущая запись", "Следующая запись", "Последняя запись",
                                   "Добавить запись", "Удалить запись", "Редактировать запись",
                                   "Сохранить изменения", "Выход из редактирования", "Обновить данные"};
        for (int i = 0; i < Nav::ButtonCount; ++i) {
            QCOMPARE(nav.hint(Nav::order()[i]), defaults[i]);
            QCOMPARE(nav.button(Nav::order()[i])->cursor().shape(), Qt::PointingHandCursor);
        }
        // The trailing space makes the text differ from the default and shows that a hint reaches
        // the tooltip untrimmed.
        nav.setHint(Nav::Prior, QStringLiteral("Предыдущая запись "));
        QCOMPARE(nav.button(Nav::Prior)->toolTip(), QStringLiteral("Предыдущая запись "));

        // show() has to come before the check, because isVisible() is false for any child of a
        // window that is not shown.
        nav.setVisibleButtons(Nav::Insert | Nav::Delete);
        nav.show();
        for (Nav::Button b : Nav::order())
            QCOMPARE(nav.button(b)->isVisible(), b == Nav::Insert || b == Nav::Delete);
    }
};

UIKIT_TEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
