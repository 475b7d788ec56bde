// The search window as a whole, driven through its controls on a real
// catalogue: its designed texts and starting states, the main menu, quick
// find, locating a found book, the catalogue card and the printed list.

#include "SearchWindowFixture.h"
#include "catalog/Catalog.h"
#include "reportkit/PreviewWindow.h"
#include "shell/Main.h"
#include "uikit/DbEdit.h"
#include "uikit/MultiRowTabWidget.h"

#include <QAction>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Counts the openings of a dataset.
struct OpenCount {
    // Counts changes from closed to open, so a signal that leaves the dataset open adds nothing.
    // The lambda holds this object's address: it must stay where it was made, and copying it would
    // leave the copy uncounted.
    explicit OpenCount(dbkit::Dataset* ds)
    {
        connection = QObject::connect(ds, &dbkit::Dataset::stateChanged, ds, [this, ds] {
            if (ds->active() && !wasActive)
                ++opens;
            wasActive = ds->active();
        });
        // Taken at the start so that a dataset already open is not counted as opened at its next
        // signal.
        wasActive = ds->active();
    }
    // The dataset outlives the counter in these tests; without this the next signal would write to
    // a counter that is gone.
    ~OpenCount() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    int opens = 0;
    bool wasActive = false;
};

// Gives the texts in list order, so that a whole box can be compared at once, blanks included.
QStringList items(QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result << box->itemText(i);
    return result;
}

} // namespace

// Each test gets a fresh fixture, opens its windows through it and works them with key and mouse
// events, then checks the widgets beside the datasets of the data module. The globals fSearch and
// fCatalog point to the window opened last, which is how tests reach windows that a click or a
// menu has made.
class SearchWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row. The
    // catalogue behind the fixture is a static made by the first call, so a seed passed later has
    // no effect; the one seed here is the same for the whole program.
    void init() { f = std::make_unique<SearchWindowFixture>(QStringList{kTwelve}); }
    void cleanup() { f.reset(); }

    void designedTextsAndStartingStates();
    void mainMenuOpensANewWindowEachTime();
    void quickFind_data();
    void quickFind();
    void emptyPatternAndCriterionChange();
    void searchOnTheButtonOnly();
    void locatingAFoundBook();
    void locatingByKeyboardAndScanner();
    void aFoundBookTheFiltersLeftOutMovesNothing();
    void cardOpensOnEveryClick();
    void printingAnEmptyList();

private:
    // A book whose code is the start of another's (123, untitled, sorts first).
    static inline const QString kTwelve =
        QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (12, 'Словарь')");
    std::unique_ptr<SearchWindowFixture> f;
};

void SearchWindowTest::designedTextsAndStartingStates()
{
    TfSearch* w = f->open();
    // Opening a window also sets the global, which the main menu test relies on.
    QCOMPARE(fSearch, w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Поиск"));
    QCOMPARE(w->size(), QSize(709, 476));
    // Equal minimum and maximum sizes mean the window cannot be resized; the missing maximize
    // button goes with that.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QMdiSubWindow* sub = f->frame->subWindowList().value(0);
    QVERIFY(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet3);
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Поиск"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Фильтр"));
    QStringList tabs;
    for (int i = 0; i < w->cb->count(); ++i)
        tabs << w->cb->tabText(i);
    // The captions are compared in tab order, so moving a tab fails here as well as renaming one.
    QCOMPARE(tabs, (QStringList{"издательство", "издание", "год издания", "автор", "штрих-код", "инвентарный номер",
                                "рубрика", "серия", "авторский знак", "клас.индекс основной",
                                "клас.индекс дополнительный", "Название", "Аннотация", "Примечание"}));
    QCOMPARE(w->cb->currentWidget(), w->TabSheet4);
    // Fourteen tabs do not fit in one row at this window width.
    QVERIFY(w->cb->rowCount() > 1);

    QCOMPARE(w->cbFind->count(), 14);
    QCOMPARE(w->cbFind->currentText(), QStringLiteral("название"));
    // The trailing blank is part of the text; code that compares the item with a trimmed string
    // would miss it.
    QCOMPARE(w->cbFind->itemText(6), QStringLiteral("инвентарный номер "));
    QVERIFY(w->rbFind1->isChecked());
    QCOMPARE(w->rbFind2->text(), QStringLiteral("После нажатия кнопки \"Найти\""));
    const QStringList modes{"нет", "для активных", "для выбранных активных", "для списка",
                            "для всех(кроме активных)", "для всех(кроме  выбранных активных)",
                            "для всех(кроме списка)"};
    QCOMPARE(items(w->cbAutoFiltP), modes + QStringList({" ", " "}));
    QCOMPARE(items(w->cbAutoFiltI), modes + QStringList{" "});
    QCOMPARE(items(w->cbAutoFiltA), modes + QStringList{" "});
    for (QComboBox* mode : {w->cbAutoFiltH, w->cbAutoFiltS, w->cbAutoFiltAS})
        QCOMPARE(items(mode), modes);
    for (QComboBox* mode : {w->cbAutoFiltP, w->cbAutoFiltI, w->cbAutoFiltH, w->cbAutoFiltS, w->cbAutoFiltA,
                            w->cbAutoFiltAS})
        QCOMPARE(mode->currentIndex(), 0);
    QCOMPARE(w->cbLogLeft->currentText(), QStringLiteral(">="));
    QCOMPARE(w->cbLog->currentText(), QStringLiteral("AND"));
    QCOMPARE(w->cbLogRicht->currentText(), QStringLiteral("<="));
    QCOMPARE(items(w->cbLogRicht), (QStringList{"<=", "<", ">=", ">"}));
    QVERIFY(w->rbSampleYear->isChecked());
    QVERIFY(!w->rbDiapozonYear->isChecked());
    QCOMPARE(w->rbDiapozonYear->text(), QStringLiteral("Диапозон"));
    QCOMPARE(w->bClearFilt->text(), QStringLiteral("Отчистка фильтров"));
    QCOMPARE(w->grAutor->toolTip(), QStringLiteral("Издательства"));
    // Goes over the enum up to ConditionCount, so a condition added before it is covered too: an
    // untouched window must contribute no condition.
    for (int c = 0; c < TfSearch::ConditionCount; ++c)
        QVERIFY(w->partialCondition(TfSearch::Condition(c)).isEmpty());

    // The book list: twelve columns, the first three at their widths.
    const QList<uikit::DbGridColumn> columns = w->DBGrid1->columns();
    QStringList fields;
    for (const auto& c : columns)
        fields << c.fieldName;
    // The names are compared with their exact case and in display order.
    QCOMPARE(fields, (QStringList{"NAME_BOOK", "Publishing", "Issue", "Year", "AMOUNT_PAGES", "Autor_sign", "SUMMARY",
                                  "AMOUNT_COPIES", "NOTE", "AMOUNT_VOLUMES", "INDE_", "PADDING_INDEX"}));
    QCOMPARE(w->DBGrid1->columnWidth(0), 223);
    QCOMPARE(w->DBGrid1->columnWidth(1), 142);
    QCOMPARE(w->DBGrid1->columnWidth(2), 177);
    QCOMPARE(w->DBGrid1->toolTip(), QStringLiteral("Список книг"));
    QCOMPARE(w->PageControl2->currentWidget(), w->TabSheet15);
    QCOMPARE(w->bCatalog->toolTip(), QStringLiteral("Более подробная информация по книги"));
    QCOMPARE(w->Print->toolTip(), QStringLiteral("Распечатка выбранного списка книг"));
    QCOMPARE(w->DBEdit7->toolTip(), QStringLiteral("Классификационный индекс основой"));
    for (uikit::DbEdit* e : {w->DBEdit7, w->DBEdit8, w->DBEdit10})
        QVERIFY(e->isReadOnly());
    // The look-ups stay closed until a pattern is typed.
    QVERIFY(!f->dm->gFindPublishing->active());
    QCOMPARE(w->eAllP->text(), QStringLiteral("0"));
}

void SearchWindowTest::mainMenuOpensANewWindowEachTime()
{
    // The menu opens its windows in the main form's own area, not in the fixture's frame, so they
    // are counted there. The form is local and is gone before cleanup() takes the data module
    // down.
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.Find->text(), QStringLiteral("&Поиск"));
    main.Find->trigger();
    // Kept because the second trigger points fSearch at the newer window.
    TfSearch* first = fSearch;
    main.Find->trigger();
    QVERIFY(first);
    QVERIFY(fSearch != first);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
}

void SearchWindowTest::quickFind_data()
{
    // The criterion is an index into cbFind: 0 is the title, 4 the author, 6 the inventory number.
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("title, lower case") << 0 << "физ" << QStringList{"Физика"};
    QTest::newRow("title, upper case") << 0 << "ФИЗ" << QStringList{"Физика"};
    QTest::newRow("publisher") << 1 << "мир" << QStringList{"Алгебра"};
    QTest::newRow("author with an apostrophe, sent unchanged") << 4 << "д'арт" << QStringList{"Химия"};
    // The pair with the row above shows that the apostrophe is matched as a character: put a blank
    // in its place and nothing is found.
    QTest::newRow("apostrophe is no blank") << 4 << "д арт" << QStringList{};
    QTest::newRow("inventory number") << 6 << "и-20" << QStringList{"Алгебра"};
    QTest::newRow("summary") << 13 << "вуз" << QStringList{"Физика"};
}

void SearchWindowTest::quickFind()
{
    QFETCH(int, criterion);
    QFETCH(QString, pattern);
    QFETCH(QStringList, found);
    TfSearch* w = f->open();
    // The page has to be in front before typing, since a box on a hidden page cannot take the
    // focus.
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    w->cbFind->setCurrentIndex(criterion);
    // No button is pressed: with rbFind1 checked, as at the start, typing alone runs the search.
    typeInto(w->EditFind, pattern);
    // The query must be open even where no book is expected, which tells a search without hits
    // from one that was not run.
    QVERIFY(f->dm->qBooks_Find->active());
    QCOMPARE(columnTexts(w->GridFind), found);
}

void SearchWindowTest::emptyPatternAndCriterionChange()
{
    TfSearch* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    typeInto(w->EditFind, QStringLiteral("ка"));
    QCOMPARE(columnTexts(w->GridFind).size(), 3);
    // Made while the query is open, so the closing that follows is not mistaken for an opening.
    OpenCount opens(f->dm->qBooks_Find);
    // An empty pattern runs no search and empties the found list.
    clearBox(w->EditFind);
    // Selecting the text and pressing backspace is one change to an empty pattern, so no search
    // runs for a half-deleted one.
    QCOMPARE(opens.opens, 0);
    QVERIFY(!f->dm->qBooks_Find->active());
    QCOMPARE(columnTexts(w->GridFind), QStringList());
    // Another criterion empties the pattern, which runs nothing either.
    typeInto(w->EditFind, QStringLiteral("ка"));
    // The search runs at each key: "к" opens the query once and "ка" a second time.
    QCOMPARE(opens.opens, 2);
    w->cbFind->setCurrentIndex(4);
    QCOMPARE(w->EditFind->text(), QString());
    QCOMPARE(opens.opens, 2);
    QCOMPARE(columnTexts(w->GridFind), QStringList());
}

void SearchWindowTest::searchOnTheButtonOnly()
{
    TfSearch* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    // Switches from searching while typing to searching on demand, so the three keys typed below
    // must not open the query.
    QTest::mouseClick(w->rbFind2, Qt::LeftButton);
    QVERIFY(w->rbFind2->isChecked());
    OpenCount opens(f->dm->qBooks_Find);
    typeInto(w->EditFind, QStringLiteral("алг"));
    QCOMPARE(opens.opens, 0);
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QCOMPARE(opens.opens, 1);
    QCOMPARE(columnTexts(w->GridFind), QStringList{"Алгебра"});
    // The same pattern again asks the server again: the catalogue may have moved on.
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    QCOMPARE(opens.opens, 2);
}

void SearchWindowTest::locatingAFoundBook()
{
    TfSearch* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    typeInto(w->EditFind, QStringLiteral("словарь"));
    clickCell(w->GridFind, 0);
    // 12, not 123 (which comes first in the list and starts with "12").
    QCOMPARE(f->currentCode(), 12);
    // The grid must show the move too: its current row and that of the dataset are compared, not
    // just the book code.
    QCOMPARE(w->DBGrid1->currentIndex().row(), f->books()->currentRow());
    typeInto(w->EditFind, QStringLiteral("меха"));
    clickCell(w->GridFind, 0);
    QCOMPARE(f->currentCode(), 30);
    // The author grid follows the current book, so locating a book has to refresh it as well.
    QCOMPARE(w->DBGrid8->model()->rowCount(), 1);  // its one author follows
}

void SearchWindowTest::locatingByKeyboardAndScanner()
{
    TfSearch* w = f->open();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QTest::mouseClick(w->rbFind2, Qt::LeftButton);
    w->cbFind->setCurrentIndex(5);  // "штрих-код"
    // The scanner: the code, then Enter. 12 is found among 112, 123, 1203.
    w->EditFind->setFocus();
    typeInto(w->EditFind, QStringLiteral("12"));
    QTest::keyClick(w->EditFind, Qt::Key_Return);
    // The search matches part of a code, so all four come back. The move in the book list goes by
    // the whole code, which is why it stops at 12, and the found list is placed on the same book.
    QCOMPARE(f->dm->qBooks_Find->recordCount(), 4);
    QCOMPARE(f->currentCode(), 12);
    QCOMPARE(f->dm->qBooks_Find->field("Q_CODE_BOOK")->asInt(), 12);

    // In the found list the arrows, Enter and Space locate the book.
    const auto found = [&] { return f->dm->qBooks_Find->field("Q_CODE_BOOK")->asInt(); };
    w->GridFind->setFocus();
    QTest::keyClick(w->GridFind, Qt::Key_End);
    QCOMPARE(f->currentCode(), found());
    QTest::keyClick(w->GridFind, Qt::Key_Up);
    QCOMPARE(f->currentCode(), found());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // Book 30 is not among the four found, so this moves the book list away first. Without it
        // a key that does nothing would pass, the right book being current already.
        QVERIFY(f->books()->locate("CODE_BOOK", 30));
        QTest::keyClick(w->GridFind, key);
        QCOMPARE(f->currentCode(), found());
    }
    // With "после нажатия кнопки", Enter in the pattern box searches.
    w->cbFind->setCurrentIndex(0);
    // Changing the criterion has emptied the pattern, and typing runs nothing in this mode, so the
    // found list must still lack the book until Enter is pressed.
    typeInto(w->EditFind, QStringLiteral("меха"));
    QVERIFY(!columnTexts(w->GridFind).contains(QStringLiteral("Механика")));
    // Key_Enter is the one on the number pad; Key_Return was pressed above, so both are covered.
    QTest::keyClick(w->EditFind, Qt::Key_Enter);
    QCOMPARE(columnTexts(w->GridFind), QStringList{"Механика"});
    // Enter must stay with the pattern box and not close the window.
    QVERIFY(w->isVisible());
}

void SearchWindowTest::aFoundBookTheFiltersLeftOutMovesNothing()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing1, QStringLiteral("мир"));
    QTest::mouseClick(w->bSetFilt, Qt::LeftButton);
    // The filter leaves book 20 alone in the list, so it is the current one and the physics book
    // cannot be reached there.
    QCOMPARE(f->codes(), QList<int>{20});
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    typeInto(w->EditFind, QStringLiteral("физика"));
    clickCell(w->GridFind, 0);
    // Quick find looks past the filter and lists the book, but a click on it finds no row to go
    // to: the current book stays and no message is shown.
    QCOMPARE(f->currentCode(), 20);
    QVERIFY(f->messages().isEmpty());
}

void SearchWindowTest::cardOpensOnEveryClick()
{
    TfSearch* w = f->open();
    f->books()->locate(QStringLiteral("CODE_BOOK"), 30);
    QTest::mouseClick(w->bCatalog, Qt::LeftButton);
    // Saved before the second click, which makes a new card and points fCatalog at it.
    TfCatalog* first = fCatalog;
    QTest::mouseClick(w->bCatalog, Qt::LeftButton);
    QVERIFY(first && fCatalog != first);
    // The search window and the two cards.
    QCOMPARE(f->frame->subWindowList().size(), 3);
    // Both show the book current in the search window.
    QCOMPARE(first->eName->text(), QStringLiteral("Механика"));
    QCOMPARE(fCatalog->eName->text(), QStringLiteral("Механика"));
}

void SearchWindowTest::printingAnEmptyList()
{
    TfSearch* w = f->open();
    // A title that no book has leaves the filtered list empty, which is checked before printing.
    typeInto(w->eName1, QStringLiteral("нет такой книги"));
    QTest::mouseClick(w->bSetFilt, Qt::LeftButton);
    QCOMPARE(f->codes(), QList<int>{});
    QString title;
    // Starting at -1 tells a preview that was not reached from a report without rows: the
    // comparisons below then fail.
    int pages = -1, rows = -1;
    // Has to be queued before the click: the preview is modal and holds the click until it closes,
    // so it is read and closed from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<reportkit::PreviewWindow*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        title = preview->report().title;
        pages = preview->report().pageCount();
        rows = int(preview->report().details.size());
        QTest::mouseClick(preview->findChild<QToolButton*>("bClose"), Qt::LeftButton);
    });
    QTest::mouseClick(w->Print, Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Найденные книги"));
    // An empty list still gives one page, without detail rows.
    QCOMPARE(pages, 1);
    QCOMPARE(rows, 0);
}

QTEST_MAIN(SearchWindowTest)
#include "tst_window.moc"
