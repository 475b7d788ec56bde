// The catalogue card window driven through its controls on a real catalogue:
// quick find, locating a found book, the filter and its reopenings, two
// windows sharing one book list, the navigator, closing, and the shell's
// reference-list editors behind the "..." buttons.

#include "CardWindowFixture.h"
#include "data/DM.h"
#include "forms/Add.h"
#include "uikit/DbEdit.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"
#include "uikit/MdiChild.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

const QString kByName = QStringLiteral("SELECT * FROM t_books ORDER BY name_book");
const QString kUnordered = QStringLiteral("SELECT * FROM t_books ");

// Takes the list by value and sorts the copy. It is for results of the filter's statement, which
// has no ORDER BY and so promises no row order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Empties the box by key events, as a user would. With everything selected, one Backspace removes
// the whole text in a single change, so the search or filter behind the box does not run for each
// shorter pattern on the way.
void clear(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
}

// Every statement tBooks is opened with, in order.
struct OpenLog {
    // Construct it after the steps whose openings should not count; statements then holds what was
    // opened from that moment on.
    explicit OpenLog(dbkit::Query* books)
    {
        connection = QObject::connect(books, &dbkit::Dataset::stateChanged, books, [this, books] {
            // An opening is a change from inactive to Browse. Posting or cancelling an edit also
            // ends in Browse, but the dataset was active before, so it is not logged.
            if (books->state() == dbkit::DatasetState::Browse && !wasActive)
                statements << books->sql();
            wasActive = books->active();
        });
        // Starts from the present state. Without this a dataset already open would look freshly
        // opened at its next return to Browse.
        wasActive = books->active();
    }
    // The slot captures this log, while the dataset outlives it. The connection's context object
    // is the dataset, so it would not end by itself when the log goes out of scope.
    ~OpenLog() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    QStringList statements;
    bool wasActive = false;
};

} // namespace

class CardWindowTest : public QObject {
    Q_OBJECT
private slots:
    // A new fixture per test gives each one its own catalogue and data module, so edits, deletions
    // and filters do not carry over.
    void init() { f = std::make_unique<CardWindowFixture>(); }
    void cleanup() { f.reset(); }

    void windowFrame();
    void quickFindAsYouType();
    void quickFindOnTheButtonOnly();
    void locatingAFoundBook();
    void locatingByKeyboardAndScanner();
    void filterAsYouType();
    void leavingTheFilterPage_data();
    void leavingTheFilterPage();
    void changingTheCriterion();
    void twoWindowsShareBookAndFilter();
    void navigatorEndsDuplicateModeAndInsertsEmptyBook();
    void deletingPutsTheBookIntoTheBasket();
    void barCodeCannotBeTyped();
    void closingPostsOrStaysOpen();
    void theFirstClickOnCloseCloses_data();
    void theFirstClickOnCloseCloses();
    void basketOpensOnEveryClick();
    void mouseUpInTheListPosts();
    void referenceListButtons_data();
    void referenceListButtons();
    void screenshots();

private:
    std::unique_ptr<CardWindowFixture> f;
};

void CardWindowTest::windowFrame()
{
    QMdiArea frame;
    frame.resize(1200, 900);
    frame.show();
    // Sizes and positions are checked below, so the frame has to be really on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* w = new TfCatalog(&frame);
    // The constructor itself publishes the window in the global fCatalog; the last check of this
    // test expects the global to be null once the window is gone.
    QCOMPARE(fCatalog, w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Каталожная карточка"));
    QCOMPARE(w->size(), QSize(712, 609));
    // Equal minimum and maximum sizes are what make the card itself unresizable; the subwindow
    // around it is tested separately.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QMdiSubWindow* sub = frame.subWindowList().value(0);
    QVERIFY(sub);
    QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
    // A fixed border: the frame's window cannot be resized either.
    const QSize fixed = sub->size();
    // A direct resize must bounce back to the fixed size, yet minimising has to work all the same.
    // A limit that also held the minimised window to full height would fail the next check.
    sub->resize(fixed + QSize(100, 80));
    QCOMPARE(sub->size(), fixed);
    sub->showMinimized();
    QVERIFY(sub->height() < fixed.height());
    sub->showNormal();
    QCOMPARE(sub->size(), fixed);
    const QPoint centre = frame.viewport()->rect().center();
    // Two pixels of tolerance cover the rounding of integer centres when widths or heights are
    // odd.
    QVERIFY(qAbs(sub->geometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(sub->geometry().center().y() - centre.y()) <= 2);
    // Created: search as you type, first criterion, no duplicate mode.
    QVERIFY(w->rbFind1->isChecked());
    QCOMPARE(w->BoxFind->currentText(), QStringLiteral("название"));
    QCOMPARE(w->BoxFind->count(), 14);
    // The blank at the end is part of the item's text, so code that compares criteria by text must
    // keep it.
    QCOMPARE(w->BoxFind->itemText(6), QStringLiteral("инвентарный номер "));
    QCOMPARE(w->BoxFind->itemText(13), QStringLiteral("Аннотация"));
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
    QCOMPARE(w->PageControl->currentWidget(), w->TabSheet6);
    QCOMPARE(w->PageControl3->currentWidget(), w->TabSheet7);
    // The book list and the inventory numbers show five rows and more; the
    // date column shows the date in its width.
    w->PageControl3->setCurrentWidget(w->TabSheet8);
    // The grids are measured after their page is shown and pending events have run, because the
    // layout of a page may not be settled until then.
    QCoreApplication::processEvents();
    for (uikit::DbGrid* grid : {w->grAllCat, w->DBGrid3, w->grAllCarts}) {
        // Checks room for five rows in units of the grid's own row height, so the test holds
        // whatever font or style is in use.
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        QVERIFY2(grid->viewport()->height() >= 5 * rowHeight, qPrintable(grid->objectName()));
    }
    // The pattern asks for the full shape, two digits, two digits and four, such as 05.03.2001. It
    // proves the text of the cell, not that the day exists.
    const QString date = w->grAllCarts->model()->index(0, 0).data().toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$")).match(date).hasMatch(), qPrintable(date));
    // Look-up lists drop down at most fifteen rows.
    QCOMPARE(w->lcbPublishing1->maxVisibleItems(), 15);
    // Closing the frame's window frees the card.
    QPointer<TfCatalog> alive(w);
    // Closing the subwindow must destroy the card inside it. Deletion may wait for the event loop,
    // hence the QPointer and the retrying check instead of an immediate one.
    sub->close();
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(fCatalog, nullptr);
}

void CardWindowTest::quickFindAsYouType()
{
    TfCatalog* w = f->open();
    // typeText() adds to what the box holds, so the pattern grows from "ф" to "физИКА" and then
    // "физИКАz". The second step shows that case is ignored, the third that a pattern matching
    // nothing leaves an empty list.
    typeText(w->EditFind, QStringLiteral("ф"));
    QVERIFY(f->dm->qBooks_Find->active());
    QCOMPARE(columnTexts(w->GridFind), QStringList{QStringLiteral("Физика")});
    typeText(w->EditFind, QStringLiteral("изИКА"));
    QCOMPARE(columnTexts(w->GridFind), QStringList{QStringLiteral("Физика")});
    QTest::keyClick(w->EditFind, 'z');
    QCOMPARE(columnTexts(w->GridFind), QStringList());
    // An emptied pattern empties the found list.
    clear(w->EditFind);
    // An empty pattern closes the query. It does not search for the empty string, which would
    // match the whole catalogue.
    QVERIFY(!f->dm->qBooks_Find->active());
    QCOMPARE(w->GridFind->model()->rowCount(), 0);
    // The criterion chosen goes with the pattern: a note "физ-мат".
    w->BoxFind->setCurrentIndex(12);
    typeText(w->EditFind, QStringLiteral("ФИЗ"));
    QCOMPARE(columnTexts(w->GridFind), QStringList{QStringLiteral("Химия")});
}

void CardWindowTest::quickFindOnTheButtonOnly()
{
    TfCatalog* w = f->open();
    QTest::mouseClick(w->rbFind2, Qt::LeftButton);
    QVERIFY(w->rbFind2->isChecked());
    typeText(w->EditFind, QStringLiteral("а"));
    // In this mode typing must not open the query; the click on bFind is what runs it.
    QVERIFY(!f->dm->qBooks_Find->active());
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QVERIFY(f->dm->qBooks_Find->active());
    // Of the four titles Химия is the one without the letter "а", which leaves three rows.
    QCOMPARE(columnTexts(w->GridFind).size(), 3);  // Алгебра, Механика, Физика
    // The button searches again with an unchanged pattern.
    f->dm->qBooks_Find->close();
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QVERIFY(f->dm->qBooks_Find->active());
}

void CardWindowTest::locatingByKeyboardAndScanner()
{
    TfCatalog* w = f->open();
    QTest::mouseClick(w->rbFind2, Qt::LeftButton);
    // A scanner behaves like a keyboard that types the digits and then Enter, so the test does the
    // same with the bar code criterion. Enter on an exact code moves the book list straight to
    // that book.
    w->BoxFind->setCurrentIndex(5);  // "штрих-код"
    w->EditFind->setFocus();
    typeText(w->EditFind, QStringLiteral("20"));
    QTest::keyClick(w->EditFind, Qt::Key_Return);
    QCOMPARE(f->currentCode(), 20);
    // No book has the code 0 exactly: the list shows every code with a 0.
    QVERIFY(f->dm->tBooks->locate("CODE_BOOK", 40));
    clear(w->EditFind);
    typeText(w->EditFind, QStringLiteral("0"));
    QTest::keyClick(w->EditFind, Qt::Key_Return);
    QCOMPARE(columnTexts(w->GridFind).size(), 4);
    QCOMPARE(f->currentCode(), 40);
    // The arrows and Enter in the found list locate the book.
    w->GridFind->setFocus();
    // A lambda, because the found query's row changes with each key and has to be read anew for
    // every comparison.
    const auto found = [&] { return f->dm->qBooks_Find->field("Q_CODE_BOOK")->asInt(); };
    QTest::keyClick(w->GridFind, Qt::Key_Down);
    QCOMPARE(f->currentCode(), found());
    QTest::keyClick(w->GridFind, Qt::Key_End);
    QCOMPARE(f->currentCode(), found());
    // Moves the book list off the found book, to 10 if that book is 40 and to 40 otherwise.
    // Without this Enter would have nothing to do and the check would pass on its own.
    QVERIFY(f->dm->tBooks->locate("CODE_BOOK", found() == 40 ? 10 : 40));
    QTest::keyClick(w->GridFind, Qt::Key_Return);
    QCOMPARE(f->currentCode(), found());
    // Enter in the grid must locate the book and not act as a default button that closes the
    // window.
    QVERIFY(w->isVisible());
}

void CardWindowTest::locatingAFoundBook()
{
    TfCatalog* w = f->open();
    // The second window is never searched in. Its title box still has to follow, because both
    // windows show the same book dataset.
    TfCatalog* other = f->open();
    typeText(w->EditFind, QStringLiteral("химия"));
    clickCell(w->GridFind, 0);
    QCOMPARE(f->currentCode(), 40);
    QCOMPARE(w->eName1->text(), QStringLiteral("Химия"));
    QCOMPARE(other->eName->text(), QStringLiteral("Химия"));

    // Another window filters Химия out: clicking it then moves nothing.
    other->PageControl1->setCurrentWidget(other->TabSheet3);
    // The filter typed in one window narrows the shared list to two books, while the other
    // window's found list still offers Химия.
    typeText(other->EditFilt, QStringLiteral("ика"));
    QCOMPARE(sorted(f->titles()), (QStringList{QStringLiteral("Механика"), QStringLiteral("Физика")}));
    const int before = f->currentCode();
    w->activateWindow();
    // The click has to land in an active window, and typing the filter went to the other one.
    QVERIFY(QTest::qWaitForWindowActive(w));
    clickCell(w->GridFind, 0);
    // A found book that the filter hides cannot be located. The list keeps its place, and the user
    // gets neither an error nor a message.
    QCOMPARE(f->currentCode(), before);
    QVERIFY(f->errors().isEmpty());
    QVERIFY(f->messages().isEmpty());
}

void CardWindowTest::filterAsYouType()
{
    TfCatalog* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    // The filter's statement has no ordering.
    typeText(w->EditFilt, QStringLiteral("ИКА"));
    QCOMPARE(sorted(f->titles()), (QStringList{QStringLiteral("Механика"), QStringLiteral("Физика")}));
    clear(w->EditFilt);
    typeText(w->EditFilt, QStringLiteral("ика"));
    QCOMPARE(sorted(f->titles()), (QStringList{QStringLiteral("Механика"), QStringLiteral("Физика")}));
    // By author: Физика's authors are Иванов and Смирнов.
    w->BoxFind->setCurrentIndex(4);
    typeText(w->EditFilt, QStringLiteral("смир"));
    QCOMPARE(f->titles(), QStringList{QStringLiteral("Физика")});
    QCOMPARE(columnTexts(w->grAllCat), QStringList{QStringLiteral("Физика")});
    clear(w->EditFilt);
    // Emptying the pattern returns to the ordered statement, so the titles are compared here
    // without sorting.
    QCOMPARE(f->books()->sql(), kByName);
    QCOMPARE(f->titles(), (QStringList{QStringLiteral("Алгебра"), QStringLiteral("Механика"), QStringLiteral("Физика"),
                                       QStringLiteral("Химия")}));

    // Showing the search page switches a record filter off.
    f->books()->setFilter(QStringLiteral("CODE_BOOK > 20"));
    f->books()->setFiltered(true);
    QCOMPARE(f->titles().size(), 2);
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QVERIFY(!f->books()->filtered());
    QCOMPARE(f->titles().size(), 4);
}

void CardWindowTest::leavingTheFilterPage_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("byTab");  // else by a click into the book grid
    QTest::addColumn<QStringList>("reopenings");
    // Leaving with a pattern opens the list twice: first without a filter or an order, then by
    // name. An empty pattern stops after the first opening. The exact sequence is pinned, so a
    // change that saves or adds a reopening shows up here.
    QTest::newRow("with a pattern, to the grid") << QStringLiteral("ика") << false << QStringList{kUnordered, kByName};
    QTest::newRow("empty pattern, to the grid") << QString() << false << QStringList{kUnordered};
    QTest::newRow("with a pattern, by the tab") << QStringLiteral("ика") << true << QStringList{kUnordered, kByName};
}

void CardWindowTest::leavingTheFilterPage()
{
    QFETCH(QString, pattern);
    QFETCH(bool, byTab);
    QFETCH(QStringList, reopenings);
    TfCatalog* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    w->EditFilt->setFocus();
    // The box must really have the focus, since the reopenings are expected when the user leaves
    // it. Without focus there would be nothing to leave, and the log would prove little.
    QVERIFY(w->EditFilt->hasFocus());
    typeText(w->EditFilt, pattern);
    QVERIFY(w->EditFilt->hasFocus());

    // Created after typing, so the openings caused by the keystrokes are not counted among those
    // caused by leaving.
    OpenLog log(f->books());
    if (byTab) {
        // The tab is clicked with the mouse and not switched by setCurrentWidget(), so that focus
        // and page change in the order they do for a user.
        QTabBar* tabs = w->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
    } else {
        clickCell(w->grAllCat, 0);
    }
    QCOMPARE(log.statements, reopenings);
    QVERIFY(w->EditFilt->text().isEmpty());
    // Whichever way the page was left, the full list of four books is back.
    QCOMPARE(f->books()->recordCount(), 4);
}

void CardWindowTest::changingTheCriterion()
{
    TfCatalog* w = f->open();
    typeText(w->EditFind, QStringLiteral("физ"));
    QVERIFY(f->dm->qBooks_Find->active());
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    typeText(w->EditFilt, QStringLiteral("хим"));
    QCOMPARE(f->titles(), QStringList{QStringLiteral("Химия")});

    // A new criterion clears both boxes, closes the found list and drops the filter. Old patterns
    // must not be applied to a column they were not typed for.
    w->BoxFind->setCurrentIndex(2);
    QVERIFY(w->EditFilt->text().isEmpty());
    QVERIFY(w->EditFind->text().isEmpty());
    QCOMPARE(f->books()->sql(), kByName);
    QCOMPARE(f->titles().size(), 4);
    QVERIFY(!f->dm->qBooks_Find->active());
}

void CardWindowTest::twoWindowsShareBookAndFilter()
{
    TfCatalog* a = f->open();
    TfCatalog* b = f->open();
    // Nothing is done in window b during this test. Whatever it shows comes through the shared
    // datasets.
    QTest::mouseClick(a->nBooks->button(uikit::DbNavigator::Last), Qt::LeftButton);
    QCOMPARE(f->currentCode(), 40);
    QCOMPARE(b->eName->text(), QStringLiteral("Химия"));
    QCOMPARE(b->eName1->text(), QStringLiteral("Химия"));

    a->PageControl1->setCurrentWidget(a->TabSheet3);
    typeText(a->EditFilt, QStringLiteral("алг"));
    // Column 1 holds the titles; column 0 of this grid is the date checked in windowFrame().
    QCOMPARE(columnTexts(b->grAllCarts, 1), QStringList{QStringLiteral("Алгебра")});
    QCOMPARE(b->eName1->text(), QStringLiteral("Алгебра"));
}

void CardWindowTest::navigatorEndsDuplicateModeAndInsertsEmptyBook()
{
    TfCatalog* w = f->open();
    f->moveTo(10);
    // The duplicate is stored under the next free code: the highest in use is 40, so it takes 41.
    // The book inserted later therefore gets 42.
    QTest::mouseClick(w->bDuplicate, Qt::LeftButton);
    QVERIFY(f->dm->DuplicateMode);
    QTest::mouseClick(w->nBooks->button(uikit::DbNavigator::First), Qt::LeftButton);
    // Moving with the navigator ends duplicate mode, or later input would still be treated as work
    // on the copy.
    QVERIFY(!f->dm->DuplicateMode);

    QTest::mouseClick(w->nBooks->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    // Numbered above every code in use (the duplicate took 41), stored at once, empty.
    QCOMPARE(f->currentCode(), 42);
    // Asks the database and not the dataset, which proves that the row is stored before anything
    // is typed. The title has to be NULL, not an empty string.
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 42 and NAME_BOOK is null"), 1);
    QVERIFY(w->eName->text().isEmpty());
}

void CardWindowTest::deletingPutsTheBookIntoTheBasket()
{
    TfCatalog* w = f->open();
    f->moveTo(10);
    // The answer is laid ready before the click, because the question comes up while the click is
    // being handled.
    f->dialogs.answerConfirm(true);
    QTest::mouseClick(w->nBooks->button(uikit::DbNavigator::Delete), Qt::LeftButton);
    QCOMPARE(f->dialogs.count(uikit::ScriptedDialogs::Kind::Confirm), 1);
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 10"), 0);
    QCOMPARE(f->db.count("select count(*) from T_BOOKS_BASK where CODE_BOOK = 10"), 1);
    // The book's three inventory numbers must go to the basket with it, or restoring the book
    // later would lose them.
    QCOMPARE(f->db.count("select count(*) from T_BETW_INV_NUMBER_BASK where CODE_BOOK = 10"), 3);
    QCOMPARE(f->titles().size(), 3);
}

void CardWindowTest::barCodeCannotBeTyped()
{
    TfCatalog* w = f->open();
    f->moveTo(30);
    w->PageControl3->setCurrentWidget(w->TabSheet8);
    QCOMPARE(w->eAccentCode->text(), QStringLiteral("30"));
    w->eAccentCode->setFocus();
    typeText(w->eAccentCode, QStringLiteral("99"));
    QCOMPARE(w->eAccentCode->text(), QStringLiteral("30"));
    // The typing must not even start an edit. A dataset left in Edit would post the book again at
    // the next move although nothing had changed.
    QCOMPARE(f->books()->state(), dbkit::DatasetState::Browse);
}

void CardWindowTest::theFirstClickOnCloseCloses_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("just opened") << false;
    QTest::newRow("a book row being inserted") << true;
}

void CardWindowTest::theFirstClickOnCloseCloses()
{
    QFETCH(bool, inserting);
    // This case needs a real subwindow, since the button under test belongs to its title bar and
    // not to the card.
    TfCatalog* w = f->openInFrame();
    QPointer<TfCatalog> alive(w);
    QMdiSubWindow* sub = uikit::MdiChild::subWindowOf(w);
    QVERIFY(sub);
    QTRY_VERIFY(sub->isVisible());
    const int before = f->db.count(QStringLiteral("select count(*) from T_BOOKS"));
    if (inserting) {
        QTest::mouseClick(w->nBooks->button(uikit::DbNavigator::Insert), Qt::LeftButton);
        // Typing goes to whatever widget Insert put the focus in, so the test also depends on the
        // focus landing in an editable box.
        typeText(QApplication::focusWidget(), QStringLiteral("Новая"));
    }
    // The title bar buttons are painted by the style and are no widgets of their own. Their place
    // is found by filling the same kind of option the subwindow draws with and asking the style
    // for the close button's rectangle.
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = sub->windowState();
    // The option's rectangle must cover the title bar alone, full width and the style's height,
    // because the style places the buttons relative to it.
    option.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub));
    const QRect close = sub->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, sub);
    QVERIFY(close.isValid());
    // Exactly one click. A close that merely posted the open row or moved the focus, and needed a
    // second click, would fail the wait below.
    QTest::mouseClick(sub, Qt::LeftButton, {}, close.center());
    QTRY_VERIFY(alive.isNull());
    // The row being inserted must survive the close, which makes one book more; the plain case
    // must leave the count alone.
    QCOMPARE(f->db.count(QStringLiteral("select count(*) from T_BOOKS")), before + (inserting ? 1 : 0));
}

void CardWindowTest::closingPostsOrStaysOpen()
{
    TfCatalog* w = f->open();
    QPointer<TfCatalog> alive(w);
    f->moveTo(30);
    // An inventory number that another book already has: the post fails.
    dbkit::Table* numbers = f->dm->tBETW_INV_NUMBER;
    // The row is put in through the dataset, not through controls, so the failing post happens
    // inside close() and nowhere earlier.
    numbers->append();
    numbers->field(QStringLiteral("INV_NUMBER"))->setValue(QStringLiteral("И-1"));
    QVERIFY(!w->close());
    QVERIFY(alive);
    QVERIFY(w->isVisible());
    QCOMPARE(f->errors().size(), 1);
    // The refused row stays in Insert with what was entered, so the user can correct it.
    // Cancelling it would lose the input.
    QCOMPARE(numbers->state(), dbkit::DatasetState::Insert);

    // A good number posts and the window goes.
    numbers->field(QStringLiteral("INV_NUMBER"))->setValue(QStringLiteral("И-30"));
    // The same row with a number that is free posts, and this time close() succeeds. The last
    // check reads it back under book 30.
    QVERIFY(w->close());
    QTRY_VERIFY(alive.isNull());
    QCOMPARE(f->db.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 30 and INV_NUMBER = 'И-30'"), 1);
}

void CardWindowTest::basketOpensOnEveryClick()
{
    TfCatalog* w = f->open();
    int opened = 0;
    // A static hook that captures a local by reference: it has to be taken back before this
    // function ends, which is why it is cleared ahead of the checks that can return early.
    TfCatalog::openBasket = [&] { ++opened; };
    f->moveTo(30);
    f->books()->edit();
    f->books()->field(QStringLiteral("NOTE"))->setValue(QStringLiteral("в корзину"));
    QTest::mouseClick(w->Restore, Qt::LeftButton);
    QTest::mouseClick(w->Restore, Qt::LeftButton);
    TfCatalog::openBasket = nullptr;
    // Two clicks must count twice. A guard that remembers an open basket and ignores the second
    // click would give 1.
    QCOMPARE(opened, 2);
    // The pending edit was posted first.
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 30 and NOTE = 'в корзину'"), 1);
}

void CardWindowTest::mouseUpInTheListPosts()
{
    TfCatalog* w = f->open();
    w->PageControl->setCurrentWidget(w->AllCart);
    f->moveTo(30);
    f->books()->edit();
    f->books()->field(QStringLiteral("NOTE"))->setValue(QStringLiteral("сразу"));
    // The cell is looked up by the book's current row, so the release falls on the row being
    // edited and asks for no move to another book.
    const QModelIndex cell = w->grAllCarts->model()->index(f->books()->currentRow(), 1);
    // Sends the release without a press. No selection or move can have posted the edit then, so
    // the return to Browse is the doing of the release alone.
    QTest::mouseRelease(w->grAllCarts->viewport(), Qt::LeftButton, {}, w->grAllCarts->visualRect(cell).center());
    QCOMPARE(f->books()->state(), dbkit::DatasetState::Browse);
    QCOMPARE(f->db.count("select count(*) from T_BOOKS where CODE_BOOK = 30 and NOTE = 'сразу'"), 1);
}

void CardWindowTest::referenceListButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("list");
    QTest::newRow("bAddPublishing") << "bAddPublishing" << "Издательство" << "T_PUBLISHING_HOUSE";
    // Several lists have two buttons on different pages. Both must open the same editor, hence the
    // rows with equal captions and list names.
    QTest::newRow("BitBtn9") << "BitBtn9" << "Издательство" << "T_PUBLISHING_HOUSE";
    QTest::newRow("bAddIssue") << "bAddIssue" << "Издание" << "T_ISSUE";
    QTest::newRow("BitBtn10") << "BitBtn10" << "Издание" << "T_ISSUE";
    QTest::newRow("bAddYear") << "bAddYear" << "Год издания" << "T_YEAR";
    QTest::newRow("BitBtn11") << "BitBtn11" << "Год издания" << "T_YEAR";
    QTest::newRow("bAutors") << "bAutors" << "Автор" << "T_AUTORS";
    QTest::newRow("BitBtn1") << "BitBtn1" << "Категория автора" << "T_CATEGORY_AUT";
    QTest::newRow("BitBtn6") << "BitBtn6" << "Авторский знак" << "T_AUTORS_SIGN";
    QTest::newRow("bHeading") << "bHeading" << "Рубрика" << "T_HEADING";
    QTest::newRow("bSeries") << "bSeries" << "Серия" << "T_SERIES";
    QTest::newRow("bPredmet") << "bPredmet" << "Предмет" << "T_PREDMET";
}

void CardWindowTest::referenceListButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, list);
    TfCatalog* w = f->open();
    // The data rows exist before any window does, so they carry names, which are turned into this
    // window's buttons here.
    const QHash<QString, QPushButton*> buttons = {
        {"bAddPublishing", w->bAddPublishing}, {"BitBtn9", w->BitBtn9}, {"bAddIssue", w->bAddIssue},
        {"BitBtn10", w->BitBtn10},  {"bAddYear", w->bAddYear},  {"BitBtn11", w->BitBtn11},
        {"bAutors", w->bAutors},    {"BitBtn1", w->BitBtn1},    {"BitBtn6", w->BitBtn6},
        {"bHeading", w->bHeading},  {"bSeries", w->bSeries},    {"bPredmet", w->bPredmet},
    };
    QPushButton* b = buttons.value(button);
    QVERIFY(b);
    // The button must be on a shown page to be clicked.
    for (QTabWidget* pages : {w->PageControl, w->PageControl3})
        for (int i = 0; i < pages->count(); ++i)
            if (pages->widget(i)->isAncestorOf(b))
                pages->setCurrentIndex(i);
    // Cleared first, so that the later check proves this click chose the query and did not merely
    // find one left over.
    f->dm->CurrentRefQuery = nullptr;
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(fAdd);
    f->windows << fAdd;
    QCOMPARE(fAdd->windowTitle(), caption);
    QVERIFY(f->dm->CurrentRefQuery);
    // The editor works on whichever query CurrentRefQuery points to, so a wrong one would edit
    // another list under the right caption.
    QCOMPARE(f->dm->CurrentRefQuery->objectName(), list);
    QVERIFY(w->isVisible());  // the card stays usable beside the editor
}

void CardWindowTest::screenshots()
{
    // Skipped unless a target directory is given: this case makes pictures and checks little
    // beyond that they could be saved.
    const QString dir = qEnvironmentVariable("CATALOG_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("set CATALOG_SCREENSHOTS to a directory to grab the pages");
    // CATALOG_DEMO_DB names a catalogue to show instead of the seeded one.
    std::unique_ptr<TDM_frm> demo;
    QTemporaryDir programDir;
    if (const QString name = qEnvironmentVariable("CATALOG_DEMO_DB"); !name.isEmpty()) {
        QFile ini(programDir.filePath(QStringLiteral("shelfwise.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The demo data module finds its catalogue as the program does, through the ini file in
        // programDir, so the file must be written and closed before DataModuleCreate().
        ini.write(name.toLocal8Bit() + "\r\n");
        ini.close();
        demo = std::make_unique<TDM_frm>();
        demo->programDir = programDir.path() + QLatin1Char('/');
        // Answers the login at once, so that no dialog waits for input in an unattended run.
        demo->login = [](const QString&, const QString&) -> std::optional<QString> { return QString(); };
        demo->DataModuleCreate();
        // The window works on the global data module, so it has to be switched before the window
        // is made.
        DM_frm = demo.get();
    }
    auto* w = new TfCatalog;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    DM_frm->tBooks->first();
    DM_frm->tBooks->next();
    const auto grab = [&](const QString& name) { QVERIFY(w->grab().save(dir + QLatin1Char('/') + name)); };
    for (int i = 0; i < w->PageControl->count(); ++i) {
        w->PageControl->setCurrentIndex(i);
        // The two page controls advance together. When the lower one has fewer pages it stays on
        // its last, so the index never runs past the end.
        w->PageControl3->setCurrentIndex(qMin(i, w->PageControl3->count() - 1));
        grab(QStringLiteral("book-page-%1.png").arg(i));
    }
    for (int i = 0; i < w->PageControl3->count(); ++i) {
        w->PageControl3->setCurrentIndex(i);
        grab(QStringLiteral("detail-page-%1.png").arg(i));
    }
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    grab(QStringLiteral("filter-page.png"));
    // The window goes while its data module is still the global one; only then is the fixture's
    // module put back.
    delete w;
    DM_frm = f->dm;
}

QTEST_MAIN(CardWindowTest)
#include "tst_window.moc"
