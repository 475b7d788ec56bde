// The data grid on real datasets: cell edits posted when the row is left,
// autoEdit, the librarian's keys (Insert, Ctrl+Delete, Down on the last row,
// Esc), look-up columns, lazy loading, multi-selection and the signals
// windows hook.
#include "UikitFixture.h"
#include "UikitTestMain.h"

#include "dbkit/Query.h"
#include "dbkit/UpdateSql.h"
#include "dbkit/WalkScope.h"
#include "uikit/DatasetModel.h"
#include "uikit/DbEdit.h"
#include "uikit/DbGrid.h"
#include "uikit/DbNavigator.h"
#include "uikit/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>

using dbkit::DatasetState;
using Grid = uikit::DbGrid;
using Kind = uikit::ScriptedDialogs::Kind;

namespace {

// A shown, active grid over the books: title and pages.
struct Shown {
    // Starts the show and focus but does not wait for them, so a test can still set grid options
    // before it calls ready(). A column given without a width leaves the width to the grid, and
    // one without a title leaves the title to the dataset.
    explicit Shown(dbkit::DataSource* source, QList<uikit::DbGridColumn> columns = {
                                                  {QStringLiteral("NAME_BOOK"), 211},
                                                  {QStringLiteral("AMOUNT_PAGES")},
                                                  {QStringLiteral("Publishing")}})
    {
        grid.setDataSource(source);
        grid.setColumns(columns);
        grid.resize(600, 300);
        grid.show();
        grid.activateWindow();
        grid.setFocus();
    }
    // To be checked before any key is sent: until the window is active QApplication::focusWidget()
    // may be null, and key() would then fall back to the grid even with an editor open.
    bool ready() { return QTest::qWaitForWindowActive(&grid); }
    // The point is in viewport coordinates, which is why click() sends to the viewport and not to
    // the grid. The row has to be scrolled into view first, or the point lies outside the visible
    // area.
    QPoint cell(int row, int column) { return grid.visualRect(grid.model()->index(row, column)).center(); }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, cell(row, column));
    }
    // Sent to whatever has the focus, as a real key press is: an open cell editor gets it first
    // and the grid only sees what the editor lets through.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
        QTest::keyClick(target, key, modifiers);
    }
    // Typing into the current cell: the first key opens the editor, the rest
    // goes to the editor, which has the focus then.
    void type(const QString& text)
    {
        // With "250", "2" goes to the grid and "50" to the editor it opened. If no editor opens,
        // the focus is still on the grid and the rest lands there too, which the autoEdit off case
        // relies on.
        typeText(&grid, text.left(1));
        if (text.size() > 1)
            typeText(QApplication::focusWidget(), text.mid(1));
    }
    // Tests declare their Shown after the fixture, the queries and the sources, so the grid is
    // destroyed before the data it is bound to.
    Grid grid;
};

// The fixture's 5,000 numbered rows, in their order.
void openMany(dbkit::Query& many, UikitFixture& f)
{
    // Used where rows are simply read on from the start. The two tests about a gap before the end
    // select every field themselves instead.
    many.setDatabase(&f.db);
    many.setSql(QStringLiteral("SELECT N, LABEL FROM T_MANY ORDER BY N"));
    many.open();
}

// Counts in the database and not in the dataset, so a row that is inserted but not yet posted is
// not included.
int bookCount(UikitFixture& f)
{
    return f.scalar(QStringLiteral("SELECT COUNT(*) FROM T_BOOKS")).toInt();
}

} // namespace

// Each test builds its own fixture, so no test depends on what another one wrote. The expected
// values rest on four books in rows 0 to 3 with CODE_BOOK 1 to 4, so the row in a click is one
// less than the key in the SQL that checks it: row 1 is "Геометрия", CODE_BOOK 2. A slot whose
// name ends in _data supplies the rows QTest runs the slot of the same name with.
class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void columns_take_titles_and_widths()
    {
        UikitFixture f;
        // Only the middle column has a title of its own; the other two must get theirs from the
        // dataset's fields.
        Shown shown(&f.tBooks_, {{QStringLiteral("NAME_BOOK"), 211},
                                 {QStringLiteral("AMOUNT_PAGES"), 0, QStringLiteral("Страниц")},
                                 {QStringLiteral("Publishing")}});
        QVERIFY(shown.ready());
        auto* model = shown.grid.model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Страниц"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Издательство"));
        QCOMPARE(shown.grid.columnWidth(0), 211);
        // No width was given here, so any usable default will do; the check only rules out a
        // collapsed column.
        QVERIFY(shown.grid.columnWidth(2) > 20);
        // The cell of a look-up column shows the publisher's name, not the code the book stores.
        QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("Мир"));
        // The row indicator marks the cursor and the state.
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("►"));
        // Changing the state through the dataset, not the grid, shows that the indicator follows
        // the dataset whoever drives it.
        f.tBooks.edit();
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
        f.tBooks.cancel();
        // Reopening keeps a width the user set.
        shown.grid.setColumnWidth(1, 77);
        // The columns are rebuilt from the dataset on reopening, which is where a width set by
        // hand could be lost.
        f.tBooks.close();
        f.tBooks.open();
        QCOMPARE(shown.grid.columnWidth(1), 77);
        // A dataset that could not open still gives its declared labels.
        f.tBooks.close();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Название"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Издательство"));
    }

    void a_cell_edit_is_posted_when_the_row_is_left_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("autoEdit on") << true;
        QTest::newRow("autoEdit off: typing does nothing") << false;
    }
    void a_cell_edit_is_posted_when_the_row_is_left()
    {
        // The same click and typing run in both cases; with autoEdit off the test ends early,
        // since there is no edit to post.
        QFETCH(bool, autoEdit);
        UikitFixture f;
        f.tBooks_.setAutoEdit(autoEdit);
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        // Row 1, column 1 is AMOUNT_PAGES of the book with CODE_BOOK 2.
        shown.click(1, 1);
        shown.type(QStringLiteral("250"));
        if (!autoEdit) {
            QCOMPARE(QApplication::focusWidget(), &shown.grid);   // no editor opened
            QCOMPARE(f.tBooks.state(), DatasetState::Browse);
            QCOMPARE(f.tBooks.currentRow(), 1);   // no jump to a row by letter
            return;
        }
        QCOMPARE(f.tBooks.state(), DatasetState::Edit);   // typing started the edit
        // The key arrives at the open editor, yet it has to close the editor, post the row and
        // move the cursor, all in one press.
        shown.key(Qt::Key_Down);
        QCOMPARE(f.tBooks.currentRow(), 2);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(f.scalar(QStringLiteral("SELECT AMOUNT_PAGES FROM T_BOOKS WHERE CODE_BOOK = 2")).toInt(), 250);
    }

    // Inventory numbers typed one per row: "ГУИ-001", Down, "ГУИ-002".
    void down_in_an_edited_cell_writes_it_and_moves_on()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        // Row 3 is the last of the four books, so the new rows below become 4 and then 5.
        shown.click(3, 0);
        QCOMPARE(f.tBooks.currentRow(), 3);
        shown.key(Qt::Key_Down);                 // the last row: a new one
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        shown.type(QStringLiteral("ГУИ-001"));
        // Posts row 4 and, as that is now the last row, opens row 5 at once; the state is Insert
        // again, but for another row.
        shown.key(Qt::Key_Down);
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        QCOMPARE(f.tBooks.currentRow(), 5);
        shown.type(QStringLiteral("ГУИ-002"));
        // Leaving upwards posts row 5 without adding another, and the cursor ends on row 4, the
        // first of the two new ones.
        shown.key(Qt::Key_Up);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'ГУИ-001'")).toInt(), 1);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM T_BOOKS WHERE NAME_BOOK = 'ГУИ-002'")).toInt(), 1);
        QCOMPARE(f.tBooks.currentRow(), 4);
    }

    void esc_after_an_insertion_keeps_highlight_and_marker_together()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        shown.click(2, 0);
        shown.key(Qt::Key_Insert);
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        shown.key(Qt::Key_F2);       // the editor of the new row, left empty
        // A single Esc has to close the editor and cancel the insertion. If it only closed the
        // editor, the state would still be Insert on the next line.
        shown.key(Qt::Key_Escape);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        // Compared with the dataset's own row and not with a fixed number: what matters is that
        // the highlight and the marker agree, wherever the cursor lands.
        QCOMPARE(shown.grid.currentIndex().row(), f.tBooks.currentRow());
        QCOMPARE(shown.grid.model()->headerData(f.tBooks.currentRow(), Qt::Vertical).toString(), QStringLiteral("►"));
    }

    void an_open_editor_is_written_when_the_row_is_posted()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        shown.click(0, 0);
        // The typed text exists only in the editor at this point. Moving the dataset posts the
        // row, so the grid has to hand the text over before that happens or the old title would be
        // saved.
        shown.type(QStringLiteral("Теория"));
        f.tBooks.next();   // say, the navigator: the editor still has the focus
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 1")).toString(),
                 QStringLiteral("Теория"));
        QCOMPARE(shown.grid.currentIndex().row(), 1);
    }

    void a_row_that_fails_to_post_keeps_the_cursor()
    {
        UikitFixture f;
        // Takes the error message, so that the test can count it instead of stopping at an open
        // dialog.
        uikit::ScriptedDialogs dialogs;
        Shown shown(&f.tPublishing_, {{QStringLiteral("PUBLISHING_HOUSE")}});
        QVERIFY(shown.ready());
        shown.click(0, 0);
        shown.key(Qt::Key_F2);
        // Select all and delete leave the editor empty; F2 has opened it on the existing name.
        shown.key(Qt::Key_A, Qt::ControlModifier);
        shown.key(Qt::Key_Delete);
        shown.key(Qt::Key_Down);   // the name is required: posting fails
        QCOMPARE(dialogs.count(Kind::Error), 1);
        // The dataset refuses to leave the row, and the grid's highlight must stay with it. Had
        // the highlight moved to row 1, the user would see one row marked while another is being
        // edited.
        QCOMPARE(f.tPublishing.currentRow(), 0);
        QCOMPARE(f.tPublishing.state(), DatasetState::Edit);
        QCOMPARE(shown.grid.currentIndex().row(), 0);
        // The way out of a row that cannot be posted: Esc drops the change and the cell shows the
        // stored name again.
        shown.key(Qt::Key_Escape);
        QCOMPARE(f.tPublishing.state(), DatasetState::Browse);
        QCOMPARE(shown.grid.model()->index(0, 0).data().toString(), QStringLiteral("Наука"));
    }

    void the_editor_always_shown_data()
    {
        QTest::addColumn<bool>("autoEdit");
        QTest::newRow("autoEdit on") << true;
        QTest::newRow("autoEdit off: no editor") << false;
    }
    void the_editor_always_shown()
    {
        QFETCH(bool, autoEdit);
        UikitFixture f;
        f.tBooks_.setAutoEdit(autoEdit);
        Shown shown(&f.tBooks_);
        shown.grid.setOption(Grid::AlwaysShowEditor);
        QVERIFY(shown.ready());
        shown.click(2, 0);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // One check for both cases: with autoEdit on the focus is in a line editor, with it off
        // the cast gives null.
        QCOMPARE(editor != nullptr, autoEdit);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);   // shown, not yet editing
        if (!autoEdit)
            return;
        QCOMPARE(editor->text(), QStringLiteral("Топология"));
        QTest::keyClick(editor, Qt::Key_End);   // the editor opens with its text selected
        typeText(editor, QStringLiteral("!"));
        // Leaving row 2 posts the title with the added "!", and the editor then opens again in the
        // cell clicked, which the last check of this part looks for.
        shown.click(0, 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 3")).toString(),
                 QStringLiteral("Топология!"));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));

        // Moved by another control, the grid leaves the focus where it is.
        QLineEdit other;
        other.show();
        other.activateWindow();
        other.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // The current row changes under a grid set to show its editor all the time. Opening the
        // editor there would pull the focus out of the other window's field in the middle of
        // typing.
        f.tBooks.last();
        QCOMPARE(QApplication::focusWidget(), &other);
    }

    // A grid that has the focus by being shown (a page entered) takes no
    // stray key as an edit; the librarian starts one.
    void an_edit_starts_only_when_the_librarian_starts_it_data()
    {
        QTest::addColumn<int>("start");  // 0 none, 1 F2, 2 an arrow first, 3 a double-click
        QTest::addColumn<QString>("title");
        QTest::newRow("a stray key") << 0 << "Алгебра";
        QTest::newRow("F2") << 1 << "z";
        QTest::newRow("a cell moved to by key") << 2 << "z";
        QTest::newRow("a double-click") << 3 << "z";
    }
    void an_edit_starts_only_when_the_librarian_starts_it()
    {
        QFETCH(int, start);
        QFETCH(QString, title);
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.grid.setOption(Grid::AlwaysShowEditor);
        QVERIFY(shown.ready());
        // Even with AlwaysShowEditor no editor is open yet, because the grid got its focus by
        // being shown and not by a click or a key.
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        if (start == 1) {
            shown.key(Qt::Key_F2);
        } else if (start == 2) {
            // Down and back Up ends on row 0 again, so every case checks the same book, and no row
            // is changed on the way.
            shown.key(Qt::Key_Down);
            shown.key(Qt::Key_Up);
        } else if (start == 3) {
            QTest::mouseDClick(shown.grid.viewport(), Qt::LeftButton, {}, shown.cell(0, 0));
        }
        // With everything selected, the key replaces the title, so each case that has an editor
        // gives plain "z" however the editor placed its cursor. In the stray key case there is no
        // editor and this is skipped.
        if (QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            editor->selectAll();
        shown.key(Qt::Key_Z);
        // Takes the focus out of the editor before checkBrowseMode() posts whatever is pending.
        // After a stray key nothing is pending and the title stays "Алгебра".
        shown.grid.setFocus();
        f.tBooks.checkBrowseMode();
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 1")).toString(), title);
    }

    void the_hint_shows_over_the_cells()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.grid.setToolTip(QStringLiteral("Список книг"));
        QVERIFY(shown.ready());
        // The hint is set on the grid, but the mouse is over the viewport, so the event goes there
        // with both the local and the global position of the cell.
        QHelpEvent help(QEvent::ToolTip, shown.cell(1, 1), shown.grid.viewport()->mapToGlobal(shown.cell(1, 1)));
        QApplication::sendEvent(shown.grid.viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Список книг"));
    }

    void an_inserted_row_left_unchanged_data()
    {
        QTest::addColumn<bool>("cancelOnExit");
        QTest::addColumn<int>("books");
        // Four books stay four when the untouched row is dropped, and become five when it is saved
        // empty.
        QTest::newRow("is cancelled") << true << 4;
        QTest::newRow("is posted without the option") << false << 5;
    }
    void an_inserted_row_left_unchanged()
    {
        QFETCH(bool, cancelOnExit);
        QFETCH(int, books);
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.grid.setOption(Grid::CancelOnExit, cancelOnExit);
        QVERIFY(shown.ready());
        shown.click(2, 0);
        shown.key(Qt::Key_Insert);
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        // The model already counts the inserted row. It takes the place of row 2 and pushes
        // "Топология" down to row 3.
        QCOMPARE(shown.grid.model()->rowCount(), 5);
        QCOMPARE(shown.grid.currentIndex().row(), 2);
        // The target lies above the inserted row, so its number is the same whether that row is
        // dropped or kept: the cursor must be on row 0 in both cases.
        shown.click(0, 0);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(bookCount(f), books);
        QCOMPARE(shown.grid.model()->rowCount(), books);
        QCOMPARE(f.tBooks.currentRow(), 0);
        QCOMPARE(shown.grid.currentIndex().row(), 0);
        // Row 2 tells the cases apart: cancelled, "Топология" has moved back up into it; posted,
        // the new row with its empty title is still there.
        QCOMPARE(shown.grid.model()->index(2, 0).data().toString(),
                 cancelOnExit ? QStringLiteral("Топология") : QString());
    }

    void down_on_the_last_row_appends_and_escape_cancels()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        shown.click(3, 0);
        shown.key(Qt::Key_Down);
        QCOMPARE(f.tBooks.state(), DatasetState::Insert);
        QCOMPARE(f.tBooks.currentRow(), 4);
        QCOMPARE(shown.grid.currentIndex().row(), 4);
        shown.key(Qt::Key_Down);   // no second empty row
        QCOMPARE(shown.grid.model()->rowCount(), 5);
        shown.key(Qt::Key_Escape);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(shown.grid.model()->rowCount(), 4);
        // With the appended row gone, the cursor falls back from row 4 to row 3, the last real
        // one, so the next Down appends again.
        QCOMPARE(shown.grid.currentIndex().row(), 3);

        // Typed into, the appended row is posted on leaving it.
        shown.key(Qt::Key_Down);
        shown.type(QStringLiteral("Новая"));
        shown.key(Qt::Key_Up);
        QCOMPARE(bookCount(f), 5);
        // The saved book has CODE_BOOK 5, the one after the four existing, although an insertion
        // was cancelled before it.
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 5")).toString(),
                 QStringLiteral("Новая"));
    }

    void ctrl_delete_asks_first_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void ctrl_delete_asks_first()
    {
        QFETCH(bool, answer);
        UikitFixture f;
        uikit::ScriptedDialogs dialogs;
        // The answer has to be set before the key is pressed, as the question is asked and
        // answered while the key is being handled.
        dialogs.answerConfirm(answer);
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        shown.click(1, 0);
        shown.key(Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(dialogs.count(Kind::Confirm), 1);
        QCOMPARE(dialogs.calls(Kind::Confirm)[0].text, QStringLiteral("Удалить запись?"));
        QCOMPARE(bookCount(f), answer ? 3 : 4);
        // After "yes" the following book moves up into row 1, so the cursor keeps its row number
        // and stands on "Топология". After "no" nothing has moved.
        QCOMPARE(shown.grid.model()->index(1, 0).data().toString(),
                 answer ? QStringLiteral("Топология") : QStringLiteral("Геометрия"));
        QCOMPARE(shown.grid.currentIndex().row(), 1);
    }

    void a_lookup_column_drops_down_its_list()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        shown.click(0, 2);
        shown.key(Qt::Key_F2);
        // In a look-up column the focus goes to a combo box and not to a line editor; its list
        // holds the three publishers.
        auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Наука"));
        QTest::keyClick(box, Qt::Key_End);   // picks "Питер" at once
        QCOMPARE(f.tBooks.state(), DatasetState::Edit);
        // Picking a name writes the code behind it to CODE_PUBLISHING at once, in the dataset
        // only. The database gets it when the row is left, by the click below.
        QCOMPARE(f.tBooks.fieldValue(QStringLiteral("CODE_PUBLISHING")).toInt(), 3);
        QCOMPARE(shown.grid.model()->index(0, 2).data().toString(), QStringLiteral("Питер"));
        shown.click(1, 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT CODE_PUBLISHING FROM T_BOOKS WHERE CODE_BOOK = 1")).toInt(), 3);
    }

    void a_long_dataset_is_read_as_the_grid_scrolls()
    {
        UikitFixture f;
        dbkit::Query many;
        openMany(many, f);
        dbkit::DataSource source(&many);
        // The empty list is passed on purpose: leaving the argument out would give the three book
        // columns.
        Shown shown(&source, {});
        QVERIFY(shown.ready());
        // Lets the view finish the reads it asks for when first shown, so that the count taken
        // below is a settled one.
        QTest::qWait(50);
        QCOMPARE(shown.grid.model()->columnCount(), 2);   // every field when no columns
        const int first = many.fetchedRowCount();
        QVERIFY2(first < 500, qPrintable(QString::number(first)));
        // The model counts only the rows read so far, not the 5,000 the statement would give.
        QCOMPARE(shown.grid.model()->rowCount(), first);

        // The bottom of the scroll bar is the end of the rows held, not of the dataset. Reaching
        // it must bring in more rows, but not all of them.
        shown.grid.verticalScrollBar()->setValue(shown.grid.verticalScrollBar()->maximum());
        QTRY_VERIFY(many.fetchedRowCount() > first);
        QVERIFY(many.fetchedRowCount() < 5000);

        many.last();
        QCOMPARE(shown.grid.model()->rowCount(), 5000);
        QCOMPARE(shown.grid.currentIndex().row(), 4999);
        QCOMPARE(shown.grid.model()->index(4999, 1).data().toString(), QStringLiteral("Row 5000"));
    }

    // However many rows an action reads, the grid hears of them once per
    // batch the dataset reads, never once per row: a locate far down, a walk
    // (told of its rows only when it ends) and reading on in one go.
    void rows_read_together_come_in_as_one_insertion_data()
    {
        // The actions are 0 for a locate, 1 for a walk and 2 for one large read. The second column
        // is an upper limit: the locate may take up to four batches, the other two must come in as
        // one.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("mostInsertions");
        QTest::newRow("locate far down") << 0 << 4;
        QTest::newRow("walk to the end") << 1 << 1;
        QTest::newRow("read 2000 more") << 2 << 1;
    }
    void rows_read_together_come_in_as_one_insertion()
    {
        QFETCH(int, action);
        QFETCH(int, mostInsertions);
        UikitFixture f;
        dbkit::Query many;
        openMany(many, f);
        dbkit::DataSource source(&many);
        Shown shown(&source, {});
        QVERIFY(shown.ready());
        QTest::qWait(20);
        const int before = shown.grid.model()->rowCount();
        QVERIFY(before < 500);
        // Connected after the first rows have settled, so only insertions caused by the action are
        // counted. Each signal carries the parent, the first new row and the last new row.
        QSignalSpy inserted(shown.grid.model(), &QAbstractItemModel::rowsAboutToBeInserted);
        // Stays -1 unless the action is a walk, so the check that nothing was signalled on the way
        // applies to the walk alone.
        int during = -1;
        if (action == 0) {
            QVERIFY(many.locate(QStringLiteral("N"), 4000));
        } else if (action == 1) {
            dbkit::WalkScope walk(&many);
            for (many.first(); !many.eof(); many.next()) {
            }
            // Taken while the WalkScope is still alive; the one insertion is signalled when the
            // scope ends, after this line.
            during = int(inserted.count());
        } else {
            QCOMPARE(many.fetchMore(2000), 2000);
        }
        QVERIFY2(inserted.count() >= 1 && inserted.count() <= mostInsertions, qPrintable(QString::number(inserted.count())));
        if (during >= 0)
            QCOMPARE(during, 0);
        // The insertions together are exactly the rows read, in one run from
        // where the grid's rows ended.
        int rows = before;
        // Each insertion must start where the one before ended. With 100 rows held and 2000 read
        // at once, the signal says first 100 and last 2099, and the running count becomes 2100.
        for (const QList<QVariant>& args : std::as_const(inserted)) {
            QCOMPARE(args.at(1).toInt(), rows);
            rows = args.at(2).toInt() + 1;
        }
        QCOMPARE(rows, many.fetchedRowCount());
        QCOMPARE(shown.grid.model()->rowCount(), many.fetchedRowCount());
        const int current = many.currentRow();
        // Waits, because the highlight may follow the cursor a moment after the rows have come in.
        QTRY_COMPARE(shown.grid.currentIndex().row(), current);
        QCOMPARE(shown.grid.model()->index(current, 0).data().toInt(), many.field(QStringLiteral("N"))->asInt());
    }

    // A walk through a list whose end was read apart (Ctrl+End) fills the
    // gap: those rows move the end's rows down, so the grid hears of them at
    // once and keeps showing the end's rows as they are, every step.
    void a_walk_through_the_gap_keeps_the_end_shown()
    {
        UikitFixture f;
        dbkit::Query many;
        many.setDatabase(&f.db);
        many.setSql(QStringLiteral("SELECT * FROM T_MANY ORDER BY N"));  // the key, to read it backward
        many.open();
        dbkit::DataSource source(&many);
        Shown shown(&source, {});
        QVERIFY(shown.ready());
        many.last();
        // Makes sure that the start and the end are held with unread rows between them; without a
        // gap the walk below would test nothing new.
        QVERIFY(many.hasGap());
        QAbstractItemModel* model = shown.grid.model();
        {
            dbkit::WalkScope walk(&many);
            for (many.first(); !many.eof(); many.next()) {
                // Unlike a walk that only adds rows at the bottom, the model may not fall behind
                // here: rows put in above the end shift its numbers, and the last row would show
                // the wrong record.
                QCOMPARE(model->rowCount(), many.fetchedRowCount());
                QCOMPARE(model->index(model->rowCount() - 1, 1).data().toString(), QStringLiteral("Row 5000"));
            }
        }
        QVERIFY(!many.hasGap());
        QCOMPARE(model->rowCount(), 5000);
        // With the gap closed, row numbers and records match again throughout: row 2500 holds "Row
        // 2501".
        QCOMPARE(model->index(2500, 1).data().toString(), QStringLiteral("Row 2501"));
        QCOMPARE(shown.grid.currentIndex().row(), 4999);
    }

    // A walk over the dataset (a report) moves its cursor row by row; the
    // controls bound to it show the row it started on until it ends, then the
    // row it ended on, at once.
    void controls_show_where_a_walk_ends()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_, {{QStringLiteral("NAME_BOOK"), 200}});
        QVERIFY(shown.ready());
        uikit::DbEdit edit;
        edit.setDataSource(&f.tBooks_);
        edit.setFieldName(QStringLiteral("NAME_BOOK"));
        uikit::DbNavigator navigator;
        navigator.setDataSource(&f.tBooks_);
        // Puts the cursor on row 0 before the walk; the loop itself starts from the current row
        // and does not call first().
        f.tBooks.first();
        const QString firstTitle = f.tBooks.field(QStringLiteral("NAME_BOOK"))->asString();
        QCOMPARE(edit.text(), firstTitle);
        QVERIFY(navigator.button(uikit::DbNavigator::Next)->isEnabled());
        {
            // The inner block ends the scope, and with it the walk, before the checks after it.
            // Inside it the controls must still show the first book.
            dbkit::WalkScope walk(&f.tBooks);
            for (; !f.tBooks.eof(); f.tBooks.next()) {
                QCOMPARE(edit.text(), firstTitle);
                QCOMPARE(shown.grid.currentIndex().row(), 0);
            }
        }
        const int last = f.tBooks.currentRow();
        QVERIFY(last > 0);
        QCOMPARE(edit.text(), f.tBooks.field(QStringLiteral("NAME_BOOK"))->asString());
        QCOMPARE(shown.grid.currentIndex().row(), last);
        QCOMPARE(shown.grid.model()->headerData(last, Qt::Vertical).toString(), QStringLiteral("►"));
        // The marker has to leave the row the walk started on as well as appear on the row it
        // ended on, so both headers are repainted.
        QCOMPARE(shown.grid.model()->headerData(0, Qt::Vertical).toString(), QString());
        QVERIFY(!navigator.button(uikit::DbNavigator::Next)->isEnabled());
    }

    // Ctrl+End and Ctrl+Home go to the dataset's last and first record, not
    // to the last of the rows read so far; the column stays.
    void ctrl_end_and_home_go_to_the_last_and_first_record()
    {
        UikitFixture f;
        dbkit::Query many;
        openMany(many, f);
        dbkit::DataSource source(&many);
        Shown shown(&source, {});
        QVERIFY(shown.ready());
        // Starts in column 1, since from column 0 a key that wrongly reset the column would go
        // unnoticed.
        shown.click(0, 1);
        QVERIFY(many.fetchedRowCount() < 5000);
        shown.key(Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(many.field(QStringLiteral("N"))->asInt(), 5000);
        QCOMPARE(shown.grid.model()->index(shown.grid.currentIndex().row(), 1).data().toString(), QStringLiteral("Row 5000"));
        QCOMPARE(shown.grid.currentIndex().column(), 1);
        shown.key(Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(many.field(QStringLiteral("N"))->asInt(), 1);
        QCOMPARE(shown.grid.currentIndex().row(), 0);
        QCOMPARE(shown.grid.currentIndex().column(), 1);
    }

    // last() reads the end of a long statement apart from its start; the
    // grid shows the end at once and the rows between as they are shown.
    void the_end_is_shown_before_the_middle()
    {
        UikitFixture f;
        dbkit::Query many;
        many.setDatabase(&f.db);
        many.setSql(QStringLiteral("SELECT * FROM T_MANY ORDER BY N"));
        // Gives the query an insert statement for the Down on the last row near the end of this
        // test. That row is cancelled, so nothing is added to the table. It is set before the
        // query is opened.
        dbkit::UpdateSql updates;
        updates.setInsertSql(QStringLiteral("insert into T_MANY (N, LABEL) values (:N, :LABEL)"));
        many.setUpdateSql(&updates);
        many.open();
        dbkit::DataSource source(&many);
        Shown shown(&source, {});
        QVERIFY(shown.ready());
        QAbstractItemModel* model = shown.grid.model();
        // The label holds the record's own number, so it tells which record a row shows even while
        // row numbers are off because of the gap.
        auto label = [&](int row) { return model->index(row, 1).data().toString(); };

        uikit::DbNavigator navigator;
        navigator.setDataSource(&source);
        many.last();
        QVERIFY(many.hasGap());
        QVERIFY(many.fetchedRowCount() < 5000);
        // At the last row, as after reading every row.
        QVERIFY(!navigator.button(uikit::DbNavigator::Next)->isEnabled());
        QVERIFY(!navigator.button(uikit::DbNavigator::Last)->isEnabled());
        QVERIFY(navigator.button(uikit::DbNavigator::Prior)->isEnabled());
        const int rows = model->rowCount();
        QCOMPARE(rows, many.fetchedRowCount());
        // The last record stands directly after the rows held, so its row number is the count of
        // held rows less one and not 4999.
        QCOMPARE(shown.grid.currentIndex().row(), rows - 1);
        QCOMPARE(label(rows - 1), QStringLiteral("Row 5000"));
        QCOMPARE(label(rows - 2), QStringLiteral("Row 4999"));
        shown.key(Qt::Key_Up);
        QCOMPARE(many.field(QStringLiteral("LABEL"))->asString(), QStringLiteral("Row 4999"));

        // Shown, the gap fills; what was shown stays in place.
        const int gap = many.gapRow();
        // Brings the seam into view: row gap - 1 is the last one read from the start and row gap
        // the first one of the end.
        shown.grid.scrollTo(model->index(gap - 1, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(many.gapRow() > gap);
        // All three rows now belong to the start, which runs without a break from record 1, so row
        // r shows "Row r+1". Before the fill, row gap showed a record near 5000.
        for (int row : {gap - 1, gap, many.gapRow() - 1})
            QCOMPARE(label(row), QStringLiteral("Row %1").arg(row + 1));
        QCOMPARE(model->rowCount(), many.fetchedRowCount());
        // The rows filled in above have raised the current row's number, yet the highlight must
        // still be on the same record.
        QCOMPARE(label(shown.grid.currentIndex().row()), QStringLiteral("Row 4999"));
        QCOMPARE(many.field(QStringLiteral("LABEL"))->asString(), QStringLiteral("Row 4999"));

        // Scrolled up from the end, the end grows backward and the rows shown
        // stay in place.
        // (Once the reads the view asked for are over.)
        for (int before = -1; before != many.gapRow();) {
            // Repeats until gapRow() is the same before and after a 50 ms wait, so that no read
            // still under way changes the numbers taken below.
            before = many.gapRow();
            QTest::qWait(50);
        }
        // Rows that fit in the viewport, plus one partly shown; qMax keeps a row height of 0 from
        // dividing by zero. Reading that many and 200 more makes the end taller than the view, so
        // a view near its top shows rows of the end alone.
        const int visible = shown.grid.viewport()->height() / qMax(shown.grid.rowHeight(0), 1) + 1;
        QCOMPARE(many.fetchMoreOfEnd(visible + 200), visible + 200);
        const int end = many.gapRow();
        const int held = many.fetchedRowCount();
        // The end has held - end rows and its last is record 5000. With 700 rows held and the end
        // starting at row 400, it has 300 rows and begins with "Row 4701".
        QCOMPARE(label(end), QStringLiteral("Row %1").arg(5000 - (held - end) + 1));
        shown.grid.scrollTo(model->index(end + 3, 0), QAbstractItemView::PositionAtTop);
        QTest::qWait(20);
        // Remembers the record at the top and not its row number, because rows read in above it
        // will raise that number.
        const QString top = label(shown.grid.rowAt(0));
        QTRY_VERIFY(many.fetchedRowCount() > held);
        // The new rows join the end, above its first row, so the start keeps its length and the
        // seam stays where it was.
        QCOMPARE(many.gapRow(), end);
        QTRY_COMPARE(label(shown.grid.rowAt(0)), top);
        const int topRow = shown.grid.rowAt(0);
        // mid(4) cuts off "Row " and leaves the number: if the top is "Row 4701", the row above it
        // must be "Row 4700", with no record skipped or doubled.
        QCOMPARE(label(topRow - 1), QStringLiteral("Row %1").arg(top.mid(4).toInt() - 1));
        // Across the seam the numbers must rise: by more than one while rows are missing, by
        // exactly one once the gap is closed. An overlap would break this.
        QCOMPARE(label(many.gapRow()).mid(4).toInt() - 1 >= label(many.gapRow() - 1).mid(4).toInt(), true);

        // The last row is the last one: Down there adds a row, as ever.
        shown.grid.scrollToBottom();
        // The row has to be scrolled into view before the click, as the view was left near the
        // seam.
        shown.click(model->rowCount() - 1, 0);
        QCOMPARE(many.field(QStringLiteral("LABEL"))->asString(), QStringLiteral("Row 5000"));
        shown.key(Qt::Key_Down);
        QCOMPARE(many.state(), DatasetState::Insert);
        shown.key(Qt::Key_Escape);
        QCOMPARE(many.state(), DatasetState::Browse);

        // Asking for the count leaves every row read: the model holds all 5,000 afterwards, and
        // each row shows its own record again.
        QCOMPARE(many.recordCount(), 5000);
        QCOMPARE(model->rowCount(), 5000);
        for (int row : {0, 2500, 4998, 4999})
            QCOMPARE(label(row), QStringLiteral("Row %1").arg(row + 1));
        QCOMPARE(shown.grid.currentIndex().row(), 4999);
    }

    void multi_selection_lists_the_rows()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.grid.setOption(Grid::MultiSelect);
        QVERIFY(shown.ready());
        shown.click(0, 0);
        shown.click(2, 1, Qt::ControlModifier);
        shown.click(3, 0, Qt::ControlModifier);
        // Ctrl+click adds a row whichever column is hit, and the dataset's cursor goes along to
        // the row clicked last.
        QCOMPARE(shown.grid.selectedRows(), (QList<int>{0, 2, 3}));
        QCOMPARE(f.tBooks.currentRow(), 3);

        // The cursor moved by the dataset (another control) leaves the selection.
        f.tBooks.first();
        // The cursor is now on row 1, which is not selected: the current row and the selection are
        // separate things here.
        f.tBooks.next();
        QCOMPARE(shown.grid.currentIndex().row(), 1);
        QCOMPARE(shown.grid.selectedRows(), (QList<int>{0, 2, 3}));
        // Reopened rows are new rows: nothing is selected, not even the current one.
        f.tBooks.close();
        f.tBooks.open();
        QVERIFY(shown.grid.selectedRows().isEmpty());
        // A plain click without Ctrl selects its row alone.
        shown.click(1, 0);
        QCOMPARE(shown.grid.selectedRows(), (QList<int>{1}));
    }

    void edit_rows_only_never_adds_a_row()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        shown.grid.setOption(Grid::EditRowsOnly);
        QVERIFY(shown.ready());
        shown.click(3, 0);
        shown.key(Qt::Key_Insert);
        // Insert and Down on the last row are the two keys that would add a row; with this option
        // both leave the dataset in Browse on row 3.
        shown.key(Qt::Key_Down);
        QCOMPARE(f.tBooks.state(), DatasetState::Browse);
        QCOMPARE(shown.grid.model()->rowCount(), 4);
        QCOMPARE(f.tBooks.currentRow(), 3);
        // Its rows are still edited in place.
        shown.type(QStringLiteral("Теория"));
        // Row 3 is the last one, so it is left upwards; this posts the edit without touching on
        // adding a row.
        shown.key(Qt::Key_Up);
        QCOMPARE(bookCount(f), 4);
        QCOMPARE(f.scalar(QStringLiteral("SELECT NAME_BOOK FROM T_BOOKS WHERE CODE_BOOK = 4")).toString(),
                 QStringLiteral("Теория"));
    }

    void clicks_are_signalled_for_windows()
    {
        UikitFixture f;
        Shown shown(&f.tBooks_);
        QVERIFY(shown.ready());
        QSignalSpy clicked(&shown.grid, &Grid::cellClicked);
        QSignalSpy released(&shown.grid, &Grid::mouseReleased);
        int rowWhenClicked = -1;
        // Notes the dataset's row inside the handler, since a window reads the current record
        // there. Checking it after the click would not show whether the cursor had moved before
        // the signal.
        connect(&shown.grid, &Grid::cellClicked, this, [&] { rowWhenClicked = f.tBooks.currentRow(); });
        shown.click(2, 1);
        QCOMPARE(clicked.size(), 1);
        // The argument is the column, 1, not the row, 2; a handler learns the row from the
        // dataset.
        QCOMPARE(clicked[0][0].toInt(), 1);
        QCOMPARE(rowWhenClicked, 2);
        QCOMPARE(released.size(), 1);
        QCOMPARE(released[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so the output of moc has to be included
// below, after the class.
UIKIT_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
