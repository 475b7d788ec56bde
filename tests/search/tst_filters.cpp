// The filter page driven through its controls on the small search catalogue:
// each reference mode with and without a pattern, selected entries and the
// list entry; the pattern pairs; years; the single boxes; the three buttons;
// two windows sharing look-ups; a bad range; pending edits kept.

#include "SearchWindowFixture.h"
#include "catalog/Catalog.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/MultiRowTabWidget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The controls of one reference tab, in the order of the window's filters:
// publishers, editions, headings, series, authors, author signs.
struct Tab {
    // The page to bring to the front before its controls are clicked or typed into.
    QWidget* sheet;
    // The box on the tab itself; publishers, headings and series also have a twin box that mirrors
    // it.
    QLineEdit* pattern;
    uikit::DbLookupComboBox* list;
    QComboBox* mode;
    uikit::DbGrid* grid;
    // The number of selected rows as the filter last took it up, which can lag behind the grid
    // after a keyboard selection.
    QLineEdit* count;
    QLineEdit* active;
};

// Maps a filter number, as held in the "filter" column of the data tables, to its controls.
// Numbers 0 to 4 have cases of their own and anything else yields the author signs, so a filter
// added to the window needs its own case here.
Tab tab(TfSearch* w, int i)
{
    switch (i) {
    case 0:
        return {w->TabSheet4, w->ePublishing, w->lcbPublishing, w->cbAutoFiltP, w->grPublishing, w->eSelectP, w->eAllP};
    case 1:
        return {w->TabSheet5, w->eIssue, w->lcbIssue, w->cbAutoFiltI, w->grIssue, w->eSelectI, w->Edit7};
    case 2:
        return {w->TabSheet10, w->eHEADING, w->lcbHEADING, w->cbAutoFiltH, w->grHeading, w->eSelectH, w->eAllH};
    case 3:
        return {w->TabSheet11, w->eSERIES, w->lcbSERIES, w->cbAutoFiltS, w->grSeries, w->eSelectS, w->eAllS};
    case 4:
        return {w->TabSheet7, w->eAutor, w->lcbAutor, w->cbAutoFiltA, w->grAutor, w->eSelectA, w->eAllA};
    default:
        return {w->TabSheet12, w->eAutSing, w->lcbAutSing, w->cbAutoFiltAS, w->grAutSing, w->eSelectAS, w->eAllAS};
    }
}

// Picks an entry of a look-up box in its drop-down list, as the user would.
void pick(QComboBox* box, const QString& text)
{
    const int index = box->findText(text);
    // A failed check in this helper returns from the helper alone: the calling test is marked
    // failed but runs on.
    QVERIFY2(index >= 0, qPrintable(text));
    box->showPopup();
    QAbstractItemView* view = box->view();
    // The item's rectangle is reliable only once the popup is laid out and on screen, so the click
    // has to wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    // The index is taken in the column the box displays, because a look-up model may have others.
    const QModelIndex item = view->model()->index(index, box->modelColumn());
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QCOMPARE(box->currentText(), text);
}

// Runs the filter through its button. The tests read the book list straight afterwards, so the
// list must be requeried by the time the click returns.
void apply(TfSearch* w)
{
    QTest::mouseClick(w->bSetFilt, Qt::LeftButton);
}

// What Apply leaves when no control adds a condition. Book 123 is missing here although the
// unfiltered list holds it, because Apply puts in the title term every time; expected lists that
// are not narrowed compare with this one.
const QList<int> kTitled{10, 20, 30, 40, 112, 1203};

} // namespace

// Drives the window by mouse and keyboard and then checks either the resulting book codes or the
// state of the controls and conditions. Controls build partial conditions as they change, and the
// Apply button turns them into the book list, so a test can examine a condition before any query
// is run. Expected codes rest on the contents of the shared seed catalogue.
class SearchFiltersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and before each row of its data, so every row
    // gets a new data module, frame and set of dialogs.
    void init() { f = std::make_unique<SearchWindowFixture>(); }
    // The old fixture has to go before init() makes the next. make_unique would otherwise build
    // the new one first, and the old destructor would then null DM_frm and reset the data module
    // that the new one had just started.
    void cleanup() { f.reset(); }

    void referenceModes_data();
    void referenceModes();
    void emptyingAPatternEmptiesTheGrid();
    void lookUpPatterns_data();
    void lookUpPatterns();
    void keyboardSelectionWaitsForATrigger();
    void patternPairs_data();
    void patternPairs();
    void aPairRunsItsLookUpOncePerChange();
    void years_data();
    void years();
    void yearSourcesReplaceEachOther();
    void singleBoxes_data();
    void singleBoxes();
    void applyCancelApplyAgain();
    void clearingRestoresEveryControl();
    void twoWindowsShareLookUps();
    void closingLeavesTheCardFiltered();
    void aRangeSideThatIsNoNumber();
    void aPendingEditIsPostedFirst();

private:
    std::unique_ptr<SearchWindowFixture> f;
};

// Modes are given by their position in the mode box. The numbers in "selected" are rows of the
// grid after the pattern has narrowed it, not book codes; with "нау", row 0 leads to books 10 and
// 112 and row 1 to book 30.
void SearchFiltersTest::referenceModes_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("selected");  // look-up grid rows, clicked with Ctrl
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("listEntry");    // picked in the look-up box, if any
    QTest::addColumn<QList<int>>("expected");
    const QList<int> none;
    // Publishers: "нау" makes Наука, Наукова думка active.
    QTest::newRow("нет, pattern") << 0 << "нау" << none << 0 << "" << QList<int>{10, 30, 112};
    // With mode 0 an empty pattern adds no condition, so book 1203 stays in.
    QTest::newRow("нет, empty pattern") << 0 << "" << none << 0 << "" << kTitled;
    // Mode 1 adds its condition even when the pattern is empty, which costs book 1203 its place
    // compared with the row above.
    QTest::newRow("для активных, empty pattern") << 0 << "" << none << 1 << "" << QList<int>{10, 20, 30, 40, 112};
    QTest::newRow("для активных, pattern") << 0 << "нау" << none << 1 << "" << QList<int>{10, 30, 112};
    QTest::newRow("для всех(кроме списка) = для активных") << 0 << "нау" << none << 6 << "" << QList<int>{10, 30, 112};
    // With nothing selected the mode adds no condition at all; it does not fall back on the
    // pattern, which would give 10, 30 and 112.
    QTest::newRow("выбранные, n=0") << 0 << "нау" << none << 2 << "" << kTitled;
    QTest::newRow("выбранные, n=1") << 0 << "нау" << QList<int>{1} << 2 << "" << QList<int>{30};
    // Two selected rows widen the result: row 0 gives 10 and 112, row 1 gives 30.
    QTest::newRow("выбранные, n=2") << 0 << "нау" << QList<int>{0, 1} << 2 << "" << QList<int>{10, 30, 112};
    // The list entry alone decides here; the three books matched by the pattern are left out.
    QTest::newRow("для списка") << 0 << "нау" << none << 3 << "Мир" << QList<int>{20};
    QTest::newRow("кроме активных, n=0: the list alone") << 0 << "нау" << none << 4 << "Мир" << QList<int>{20};
    // The selected row brings 30 and the list entry 20, and the two are joined by OR. The
    // pattern's other books, 10 and 112, stay out.
    QTest::newRow("кроме активных: selected or list") << 0 << "нау" << QList<int>{1} << 4 << "Мир" << QList<int>{20, 30};
    // The pattern brings 10, 30 and 112 and the list entry adds 40. The selected row plays no part
    // in this mode.
    QTest::newRow("кроме выбранных: pattern or list") << 0 << "нау" << QList<int>{1} << 5 << "O'Reilly"
                                                     << QList<int>{10, 30, 40, 112};
    // The two blank items switch the filter off, whatever pattern and selection are present.
    QTest::newRow("blank item 7") << 0 << "нау" << QList<int>{1} << 7 << "" << kTitled;
    QTest::newRow("blank item 8") << 0 << "нау" << QList<int>{1} << 8 << "" << kTitled;
    // An apostrophe typed for a publisher reaches the look-up, but T has a blank.
    QTest::newRow("publisher apostrophe, pattern") << 0 << "o'r" << none << 0 << "" << QList<int>{};
    // The same typed text as in the row above, yet book 40 is found, because a selected entry is
    // matched by its stored name and not by the text of the box.
    QTest::newRow("publisher apostrophe, selected") << 0 << "o'r" << QList<int>{0} << 2 << "" << QList<int>{40};

    // From here on the other five filters get at least one mode each, to show that their controls
    // are wired like those of the publishers.
    QTest::newRow("editions") << 1 << "изд" << none << 1 << "" << QList<int>{10};
    QTest::newRow("headings, one selected") << 2 << "физ" << QList<int>{1} << 2 << "" << QList<int>{30, 40};
    QTest::newRow("series, list") << 3 << "уч" << none << 3 << "Библиотека студента" << QList<int>{10, 30};
    QTest::newRow("authors, n=3") << 4 << "ов" << QList<int>{0, 1, 2} << 2 << "" << QList<int>{10, 20, 30, 112};
    // The author look-up takes the apostrophe rule; the selected name keeps its apostrophe.
    QTest::newRow("author with apostrophe selected") << 4 << "артан" << QList<int>{0} << 2 << "" << QList<int>{40};
    QTest::newRow("author signs") << 5 << "п" << none << 1 << "" << QList<int>{20};
}

// Follows the order a user needs: the pattern first, since it fills the grid, then the rows, the
// mode and the list entry. Changing the pattern later would reopen the look-up and drop the
// selection.
void SearchFiltersTest::referenceModes()
{
    QFETCH(int, filter);
    QFETCH(QString, pattern);
    QFETCH(QList<int>, selected);
    QFETCH(int, mode);
    QFETCH(QString, listEntry);
    QFETCH(QList<int>, expected);
    TfSearch* w = f->open();
    const Tab t = tab(w, filter);
    // Clicks and key presses need visible controls, so the tab comes to the front first.
    w->cb->setCurrentWidget(t.sheet);
    if (!pattern.isEmpty())
        typeInto(t.pattern, pattern);
    // The first click is plain and starts a new selection; the later ones hold Ctrl and add to it.
    // For {0, 1, 2}, row 0 is clicked plainly and rows 1 and 2 with Ctrl.
    for (int k = 0; k < selected.size(); ++k)
        clickRow(t.grid, selected[k], k ? Qt::ControlModifier : Qt::NoModifier);
    // Confirms the set-up before the filter is judged. The comparison is ordered, so data rows
    // list their numbers in ascending order.
    QCOMPARE(t.grid->selectedRows(), selected);
    t.mode->setCurrentIndex(mode);
    if (!listEntry.isEmpty())
        pick(t.list, listEntry);
    QCOMPARE(t.count->text(), QString::number(selected.size()));
    apply(w);
    QCOMPARE(f->codes(), expected);
}

// Emptying the box must clear the rows, both counters and the selection, and must reach the twin
// box as well. Two rows are selected beforehand so that a counter left at its old value would
// show.
void SearchFiltersTest::emptyingAPatternEmptiesTheGrid()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing, QStringLiteral("нау"));
    QCOMPARE(columnTexts(w->grPublishing), (QStringList{"Наука", "Наукова думка"}));
    QCOMPARE(w->eAllP->text(), QStringLiteral("2"));
    clickRow(w->grPublishing, 0);
    clickRow(w->grPublishing, 1, Qt::ControlModifier);
    QCOMPARE(w->eSelectP->text(), QStringLiteral("2"));
    clearBox(w->ePublishing);
    QCOMPARE(columnTexts(w->grPublishing), QStringList());
    QCOMPARE(w->eSelectP->text(), QStringLiteral("0"));
    QCOMPARE(w->eAllP->text(), QStringLiteral("0"));
    QCOMPARE(w->ePublishing1->text(), QString());
}

// Compares what is typed with the value bound to the look-up's "fin" parameter. The value is
// upper-cased for all six filters, while the apostrophe becomes a blank for editions, authors and
// author signs only.
void SearchFiltersTest::lookUpPatterns_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fin");       // what the look-up is asked
    QTest::addColumn<QString>("emptyRun");  // what it is asked once the box is emptied
    // An emptied box does not bind an empty text. It binds a run of z that finds no entry, and the
    // length of that run differs between filters, so it is spelled out per row.
    QTest::newRow("publishers keep the apostrophe") << 0 << "o'r" << "O'R" << "zzzzzzzzzzzz";
    QTest::newRow("editions take the rule") << 1 << "и'з" << "И З" << "zzzzzzzzz";
    QTest::newRow("headings keep it") << 2 << "ф'" << "Ф'" << "zzzzzzzzzz";
    QTest::newRow("series keep it") << 3 << "у'" << "У'" << "zzzzzzzzzzzz";
    QTest::newRow("authors take the rule") << 4 << "д'а" << "Д А" << "zzzzzzzzzzzz";
    // The blank that replaces a final apostrophe is kept, not trimmed: "и'" is asked as "И"
    // followed by a blank.
    QTest::newRow("author signs take the rule") << 5 << "и'" << "И " << "zzzzzzzzzzzz";
}

void SearchFiltersTest::lookUpPatterns()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, fin);
    QFETCH(QString, emptyRun);
    TfSearch* w = f->open();
    const Tab t = tab(w, filter);
    w->cb->setCurrentWidget(t.sheet);
    typeInto(t.pattern, typed);
    // The parameter is read from the dataset behind the grid, so the check covers the query whose
    // rows the user sees.
    dbkit::Query* lookup = qobject_cast<dbkit::Query*>(t.grid->dataset());
    QVERIFY(lookup);
    QCOMPARE(lookup->param(QStringLiteral("fin")).toString(), fin);
    clearBox(t.pattern);
    QCOMPARE(lookup->param(QStringLiteral("fin")).toString(), emptyRun);
    // The grid is empty because the look-up ran and found nothing, not because it was closed.
    QVERIFY(lookup->active());
    QCOMPARE(columnTexts(t.grid), QStringList());
}

// A selection made with the keyboard does not update the filter by itself: the grid shows two
// selected rows while the condition and the counter still reflect none.
void SearchFiltersTest::keyboardSelectionWaitsForATrigger()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing, QStringLiteral("нау"));
    // Chosen while nothing is selected, so the condition is built empty and must stay so through
    // the key press below.
    w->cbAutoFiltP->setCurrentIndex(2);
    w->grPublishing->setFocus();
    // Row 0 becomes the anchor, and Shift+Down then extends the selection to row 1.
    w->grPublishing->setCurrentIndex(w->grPublishing->model()->index(0, 0));
    QTest::keyClick(w->grPublishing, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(w->grPublishing->selectedRows(), (QList<int>{0, 1}));
    QVERIFY(w->partialCondition(TfSearch::cPublishers).isEmpty());
    QCOMPARE(w->eSelectP->text(), QStringLiteral("0"));
    // The next trigger of the filter takes the selection up.
    w->cbAutoFiltP->setCurrentIndex(4);
    QCOMPARE(w->eSelectP->text(), QStringLiteral("2"));
    // Only the first two values are compared, because mode 4 can also carry a part for the list
    // entry.
    QCOMPARE(w->partialCondition(TfSearch::cPublishers).values().mid(0, 2),
             (QStringList{"Наука", "Наукова думка"}));
}

// Pairs are typed into from either side. Title and year boxes turn an apostrophe into a blank and
// show that in both boxes; publisher, heading and series boxes keep it. The case stays as typed,
// unlike in the value sent to a look-up.
void SearchFiltersTest::patternPairs_data()
{
    QTest::addColumn<QString>("typedIn");
    QTest::addColumn<QString>("twinName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");  // in both boxes
    QTest::newRow("title") << "eName" << "eName1" << "д'Арт" << "д Арт";
    QTest::newRow("title, lower box") << "eName1" << "eName" << "д'Арт" << "д Арт";
    QTest::newRow("year") << "eYear" << "eYear1" << "19'9" << "19 9";
    QTest::newRow("year, lower box") << "eYear1" << "eYear" << "19'9" << "19 9";
    QTest::newRow("publisher keeps apostrophe") << "ePublishing" << "ePublishing1" << "o'r" << "o'r";
    QTest::newRow("publisher, lower box") << "ePublishing1" << "ePublishing" << "o'r" << "o'r";
    QTest::newRow("heading") << "eHEADING" << "eHeading1" << "ф'из" << "ф'из";
    QTest::newRow("heading, lower box") << "eHeading1" << "eHEADING" << "физ" << "физ";
    QTest::newRow("series") << "eSERIES" << "eSeries1" << "уч" << "уч";
    QTest::newRow("series, lower box") << "eSeries1" << "eSERIES" << "уч'" << "уч'";
}

void SearchFiltersTest::patternPairs()
{
    QFETCH(QString, typedIn);
    QFETCH(QString, twinName);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TfSearch* w = f->open();
    auto* box = w->findChild<QLineEdit*>(typedIn);
    auto* twin = w->findChild<QLineEdit*>(twinName);
    QVERIFY(box && twin);
    // Some boxes sit directly on a tab page, which must then be in front to take the typing. For a
    // box whose parent is not a page, indexOf gives -1 and the current tab is left alone.
    if (auto* page = qobject_cast<QWidget*>(box->parent()); page && w->cb->indexOf(page) >= 0)
        w->cb->setCurrentWidget(page);
    typeInto(box, text);
    QCOMPARE(box->text(), shown);
    QCOMPARE(twin->text(), shown);
    // Typing on keeps the caret where the user is.
    QCOMPARE(box->cursorPosition(), shown.size());
}

// Mirroring text into the twin box must not set off a second run of the look-up. Each opening is
// counted through the dataset's state signal.
void SearchFiltersTest::aPairRunsItsLookUpOncePerChange()
{
    TfSearch* w = f->open();
    int opens = 0;
    // Receiver that limits the life of the connection. It is declared after the counter and so
    // destroyed before it, which matters because the query outlives this function and changes
    // state again when the fixture is taken down.
    QObject scope;
    dbkit::Query* lookup = f->dm->gFindHeading;
    connect(lookup, &dbkit::Dataset::stateChanged, &scope, [&] {
        if (lookup->active())
            ++opens;
    });
    typeInto(w->eHeading1, QStringLiteral("физ"));
    // Three letters, one opening for each; if the twin's change also ran the look-up there would
    // be six.
    QCOMPARE(opens, 3);
    // Typed into the other box of the pair, which already holds "физ" by mirroring, so typeInto
    // empties it first. That is one run, the letter is another, and 3 + 2 gives 5.
    typeInto(w->eHEADING, QStringLiteral("м"));
    QCOMPARE(opens, 5);  // emptied, then "м"
    QCOMPARE(columnTexts(w->grHeading), (QStringList{"Математика", "Физическая химия"}));
}

// Operators and connective are positions in their boxes: 2 on the left is ">=", while 0 on the
// right is "<=".
void SearchFiltersTest::years_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<int>("leftOp");   // <=, <, >=, >
    QTest::addColumn<int>("connective");  // AND, OR
    QTest::addColumn<int>("rightOp");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QList<int>>("expected");
    // 10: 1999, 20: 2005, 30: 2010, 40: 1990, 112: 2005, 1203: none
    QTest::newRow(">= AND <=") << "2000" << 2 << 0 << 0 << "2010" << QList<int>{20, 30, 112};
    // Strict operators drop the books exactly on a bound, 1999 and 2010, and leave the two from
    // 2005.
    QTest::newRow("> AND <") << "1999" << 3 << 0 << 1 << "2010" << QList<int>{20, 112};
    // OR keeps what lies outside the gap: 1990 is below 1995 and 2010 is above 2006.
    QTest::newRow("< OR >") << "1995" << 1 << 1 << 3 << "2006" << QList<int>{30, 40};
    QTest::newRow("<= OR >=") << "1990" << 0 << 1 << 2 << "2010" << QList<int>{30, 40};
    // An empty side drops out together with the connective, leaving "< 2000", which 1999 and 1990
    // meet.
    QTest::newRow("right only") << "" << 2 << 0 << 1 << "2000" << QList<int>{10, 40};
    // The same with OR set: only "> 2005" remains, so the two books of 2005 itself are excluded.
    QTest::newRow("left only") << "2005" << 3 << 1 << 0 << "" << QList<int>{30};
    // No year condition arises, and so the book without a year, 1203, is back in the list.
    QTest::newRow("both empty") << "" << 2 << 0 << 0 << "" << kTitled;
}

void SearchFiltersTest::years()
{
    QFETCH(QString, left);
    QFETCH(int, leftOp);
    QFETCH(int, connective);
    QFETCH(int, rightOp);
    QFETCH(QString, right);
    QFETCH(QList<int>, expected);
    TfSearch* w = f->open();
    w->cb->setCurrentWidget(w->TabSheet6);
    // The range has to be switched on first; with the sample mode active, the year condition comes
    // from the sample boxes instead.
    QTest::mouseClick(w->rbDiapozonYear, Qt::LeftButton);
    QVERIFY(w->rbDiapozonYear->isChecked());
    typeInto(w->eYearLeft, left);
    typeInto(w->eYearRicht, right);
    w->cbLog->setCurrentIndex(connective);
    w->cbLogRicht->setCurrentIndex(rightOp);
    // Set last, so that a change of this box alone has to reach the condition before Apply.
    w->cbLogLeft->setCurrentIndex(leftOp);  // takes effect at once
    apply(w);
    QCOMPARE(f->codes(), expected);
}

// The year condition has three sources, the typed sample, the picked year and the range, and the
// latest valid one replaces the others instead of being combined with them. The steps build on
// each other, so their order matters.
void SearchFiltersTest::yearSourcesReplaceEachOther()
{
    TfSearch* w = f->open();
    w->cb->setCurrentWidget(w->TabSheet6);
    typeInto(w->eYear, QStringLiteral("99"));
    QCOMPARE(w->eYear1->text(), QStringLiteral("99"));
    apply(w);
    // Containment: "99" occurs in 1999 and in 1990.
    QCOMPARE(f->codes(), (QList<int>{10, 40}));
    // A year picked replaces the sample typed, and the boxes stay.
    pick(w->cbYear, QStringLiteral("2005"));
    QCOMPARE(w->eYear->text(), QStringLiteral("99"));
    apply(w);
    // Equality with 2005. Had the typed "99" still counted, no book could meet both.
    QCOMPARE(f->codes(), (QList<int>{20, 112}));
    // Typing again replaces the equality by the containment test.
    typeInto(w->eYear1, QStringLiteral("201"));
    apply(w);
    // "201" occurs in 2010 only. Had the picked 2005 survived, the list would be empty.
    QCOMPARE(f->codes(), QList<int>{30});
    // With the range on, the sample boxes change no condition.
    QTest::mouseClick(w->rbDiapozonYear, Qt::LeftButton);
    QVERIFY(w->partialCondition(TfSearch::cYear).isEmpty());  // both sides empty
    typeInto(w->eYearRicht, QStringLiteral("1999"));
    // A snapshot of the condition, compared below after both sample sources have been changed.
    const data::SearchTerm range = w->partialCondition(TfSearch::cYear);
    typeInto(w->eYear, QStringLiteral("2005"));
    pick(w->cbYear, QStringLiteral("2010"));
    QCOMPARE(w->partialCondition(TfSearch::cYear), range);
    QCOMPARE(w->eYear1->text(), QStringLiteral("2005"));
    apply(w);
    // The range is "<= 1999" with an empty left side. A leak from the typed 2005 would show as 20
    // and 112, one from the picked 2010 as 30.
    QCOMPARE(f->codes(), (QList<int>{10, 40}));
    // Back to the sample with an empty box: no year condition.
    clearBox(w->eYear);
    QTest::mouseClick(w->rbSampleYear, Qt::LeftButton);
    QVERIFY(w->partialCondition(TfSearch::cYear).isEmpty());
}

// One row per plain text box. The box is found by its object name, so renaming a control in the
// window breaks the row.
void SearchFiltersTest::singleBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    // Among the titled books, 112 and 1203 are expected, which shows a containment test and not
    // equality.
    QTest::newRow("bar code") << "eAccent_code" << "12" << QList<int>{112, 1203};
    QTest::newRow("inventory number") << "eInvNumber" << "и-2" << QList<int>{10, 20};
    QTest::newRow("main index") << "eIndex" << "22.1" << QList<int>{20};
    QTest::newRow("additional index") << "ePIndex" << "я73" << QList<int>{10};
    QTest::newRow("note") << "eNote" << "ФИЗ" << QList<int>{40};
    QTest::newRow("summary") << "eSummary" << "вуз" << QList<int>{10};
    // The apostrophe turns into a blank, so the text sought is "для вуз" and the same book is
    // found as in the row above.
    QTest::newRow("summary, apostrophe as blank") << "eSummary" << "для'вуз" << QList<int>{10};
    QTest::newRow("title") << "eName" << "ика" << QList<int>{10, 30, 1203};
}

void SearchFiltersTest::singleBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    TfSearch* w = f->open();
    auto* e = w->findChild<QLineEdit*>(box);
    QVERIFY(e);
    // The box's parent is taken to be its tab page, so every box named in the data must sit
    // directly on one.
    w->cb->setCurrentWidget(e->parentWidget());
    typeInto(e, text);
    apply(w);
    QCOMPARE(f->codes(), expected);
    // Emptied, the box adds nothing.
    clearBox(e);
    apply(w);
    QCOMPARE(f->codes(), kTitled);
}

// Cancelling removes the filter from the book list but leaves the controls and their conditions in
// place, so a second Apply gives the same result with nothing retyped.
void SearchFiltersTest::applyCancelApplyAgain()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing1, QStringLiteral("мир"));
    apply(w);
    QCOMPARE(f->codes(), QList<int>{20});
    QTest::mouseClick(w->bDelFilt, Qt::LeftButton);
    // Book 123 appears as well: cancelling takes away the title term too, which makes this list
    // longer than the one from an Apply without conditions.
    QCOMPARE(f->codes(), (QList<int>{10, 20, 30, 40, 112, 123, 1203}));
    QCOMPARE(w->ePublishing->text(), QStringLiteral("мир"));
    apply(w);
    QCOMPARE(f->codes(), QList<int>{20});
}

// Moves the controls away from their defaults first, so that a control the clear button forgets is
// caught by the checks that follow.
void SearchFiltersTest::clearingRestoresEveryControl()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing, QStringLiteral("нау"));
    clickRow(w->grPublishing, 0);
    w->cbAutoFiltP->setCurrentIndex(3);
    pick(w->lcbPublishing, QStringLiteral("Мир"));
    typeInto(w->eAutor, QStringLiteral("ов"));
    w->cbAutoFiltA->setCurrentIndex(1);
    typeInto(w->eHeading1, QStringLiteral("физ"));
    typeInto(w->eSeries1, QStringLiteral("уч"));
    typeInto(w->eIssue, QStringLiteral("изд"));
    typeInto(w->eAutSing, QStringLiteral("и"));
    w->cbAutoFiltAS->setCurrentIndex(6);
    typeInto(w->eYear1, QStringLiteral("99"));
    pick(w->cbYear, QStringLiteral("2005"));
    QTest::mouseClick(w->rbDiapozonYear, Qt::LeftButton);
    typeInto(w->eYearLeft, QStringLiteral("1990"));
    typeInto(w->eYearRicht, QStringLiteral("2000"));
    w->cbLogLeft->setCurrentIndex(3);
    w->cbLog->setCurrentIndex(1);
    w->cbLogRicht->setCurrentIndex(1);
    // The text only has to be non-empty; these boxes are not judged by the books they find.
    for (QLineEdit* e : {w->eInvNumber, w->eIndex, w->ePIndex, w->eAccent_code, w->eNote, w->eSummary, w->eName1})
        typeInto(e, QStringLiteral("1"));
    w->cbFind->setCurrentIndex(5);
    typeInto(w->EditFind, QStringLiteral("1"));
    QTest::mouseClick(w->rbFind2, Qt::LeftButton);
    // Leaves a narrowed book list behind, so that the last check can tell whether clearing also
    // reran the query.
    apply(w);

    QTest::mouseClick(w->bClearFilt, Qt::LeftButton);
    for (QComboBox* mode : {w->cbAutoFiltP, w->cbAutoFiltI, w->cbAutoFiltH, w->cbAutoFiltS, w->cbAutoFiltA,
                            w->cbAutoFiltAS})
        QCOMPARE(mode->currentText(), QStringLiteral("нет"));
    QCOMPARE(w->cbLogLeft->currentText(), QStringLiteral(">="));
    QCOMPARE(w->cbLog->currentText(), QStringLiteral("AND"));
    QCOMPARE(w->cbLogRicht->currentText(), QStringLiteral("<="));
    QVERIFY(w->rbSampleYear->isChecked());
    for (QLineEdit* e : {w->ePublishing, w->eHEADING, w->eIssue, w->eSERIES, w->eAutor, w->eAutSing, w->eYear,
                         w->eYearRicht, w->eYearLeft, w->eInvNumber, w->ePIndex, w->eIndex, w->eAccent_code, w->eNote,
                         w->eSummary, w->eName, w->eName1, w->ePublishing1, w->eHeading1, w->eSeries1, w->eYear1})
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    // Covers the six reference filters by the numbers tab() knows: the selection counter is back
    // at 0 and the grid shows no rows.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(tab(w, i).count->text(), QStringLiteral("0"));
        QCOMPARE(columnTexts(tab(w, i).grid), QStringList());
    }
    QCOMPARE(w->cbFind->currentText(), QStringLiteral("название"));
    QVERIFY(w->rbFind1->isChecked());
    // The conditions are checked apart from the controls, since an empty box does not prove that
    // its condition went with it.
    for (int c = 0; c < TfSearch::ConditionCount; ++c)
        QVERIFY(w->partialCondition(TfSearch::Condition(c)).isEmpty());
    // What the Part leaves showing stays.
    QCOMPARE(w->lcbPublishing->currentText(), QStringLiteral("Мир"));
    QCOMPARE(w->cbYear->currentText(), QStringLiteral("2005"));
    QCOMPARE(w->EditFind->text(), QStringLiteral("1"));
    // No Apply was clicked after clearing. The list has the titled books without 123, so clearing
    // applies the empty filter, whereas cancelling removes it.
    QCOMPARE(f->codes(), kTitled);
}

// Both windows read the same look-up query of the data module, so a pattern typed in one fills the
// grids of both. Selections, modes and conditions belong to each window.
void SearchFiltersTest::twoWindowsShareLookUps()
{
    TfSearch* one = f->open();
    TfSearch* two = f->open();
    typeInto(one->ePublishing, QStringLiteral("нау"));
    QCOMPARE(columnTexts(two->grPublishing), (QStringList{"Наука", "Наукова думка"}));
    QCOMPARE(two->eAllP->text(), QStringLiteral("2"));
    // Each grid keeps its own selection.
    clickRow(one->grPublishing, 1);
    clickRow(two->grPublishing, 0);
    QCOMPARE(one->grPublishing->selectedRows(), QList<int>{1});
    QCOMPARE(two->grPublishing->selectedRows(), QList<int>{0});
    // The mode change is what makes each window take up its own selection; from then on the two
    // conditions differ.
    one->cbAutoFiltP->setCurrentIndex(2);
    two->cbAutoFiltP->setCurrentIndex(2);
    apply(one);
    // The first window selected row 1, which leads to book 30. The second one's row 0 leads to 10
    // and 112.
    QCOMPARE(f->codes(), QList<int>{30});
    apply(two);
    QCOMPARE(f->codes(), (QList<int>{10, 112}));
    // A new run in one window reopens the shared look-up: both selections go.
    typeInto(two->ePublishing, QStringLiteral("мир"));
    QCOMPARE(columnTexts(one->grPublishing), QStringList{"Мир"});
    QCOMPARE(one->grPublishing->selectedRows(), QList<int>{});
    // The first window's condition stays as it was made until its next trigger.
    apply(one);
    // Its grid no longer shows the selected entry, yet the condition still holds it, because a
    // reopened look-up is not a trigger.
    QCOMPARE(f->codes(), QList<int>{30});
}

// The filter lives in the data module's book query and not in the window, so a card window opened
// on the same data keeps showing the three books after the search window has gone.
void SearchFiltersTest::closingLeavesTheCardFiltered()
{
    TfSearch* w = f->open();
    typeInto(w->eAutor, QStringLiteral("иванов"));
    apply(w);
    auto* card = new TfCatalog(f->frame.get());
    // The parent is the frame's subwindow around the search window, and closing that is what a
    // user does.
    w->parentWidget()->close();
    // Removal from the frame may take a turn of the event loop, so the test waits until just the
    // card is left.
    QVERIFY(QTest::qWaitFor([&] { return f->frame->subWindowList().size() == 1; }));
    QCOMPARE(f->codes(), (QList<int>{10, 30, 112}));
    QCOMPARE(card->grAllCarts->model()->rowCount(), 3);
    // A new window starts with empty conditions: the title term alone.
    TfSearch* again = f->open();
    apply(again);
    QCOMPARE(f->codes(), kTitled);
}

// A year bound that is not a whole number must be reported without touching the current list. A
// filter is applied beforehand so that there is a state to preserve.
void SearchFiltersTest::aRangeSideThatIsNoNumber()
{
    TfSearch* w = f->open();
    typeInto(w->ePublishing1, QStringLiteral("нау"));
    apply(w);
    // Moves off the first row, so that a list reopened and put back at its start would be noticed.
    f->books()->locate(QStringLiteral("CODE_BOOK"), 30);
    QTest::mouseClick(w->rbDiapozonYear, Qt::LeftButton);
    typeInto(w->eYearLeft, QStringLiteral("19x9"));
    apply(w);
    // Comparing the whole message list also proves that the error was reported once. Each entry is
    // the caption, a bar and the text.
    QCOMPARE(f->messages(),
             QStringList{"Ошибка|Границы диапазона лет должны быть целыми числами, а введено «19x9»."});
    // The book list is as it was, on the same book.
    QVERIFY(f->books()->active());
    QCOMPARE(f->codes(), (QList<int>{10, 30, 112}));
    QCOMPARE(f->currentCode(), 30);
    // With the number corrected the same window works again: of 10 (1999), 30 (2010) and 112
    // (2005), just 30 meets ">= 2006", and the publisher condition is still in force.
    typeInto(w->eYearLeft, QStringLiteral("2006"));
    apply(w);
    QCOMPARE(f->codes(), QList<int>{30});
}

// Applying reopens the book query, which would lose an edit still open on it, so the edit has to
// be stored first.
void SearchFiltersTest::aPendingEditIsPostedFirst()
{
    TfSearch* w = f->open();
    f->books()->locate(QStringLiteral("CODE_BOOK"), 20);
    f->books()->edit();
    f->books()->field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("Алгебра и начала анализа"));
    apply(w);
    // Counted by a separate statement on the table, so it shows what was stored and not what the
    // open book list holds.
    const int stored =
        f->db.count(QStringLiteral("select count(*) from T_BOOKS where NAME_BOOK = 'Алгебра и начала анализа'"));
    QCOMPARE(f->codes(), kTitled);
    // The catalogue serves the next tests as it was.
    f->books()->locate(QStringLiteral("CODE_BOOK"), 20);
    f->books()->edit();
    f->books()->field(QStringLiteral("NAME_BOOK"))->setValue(QStringLiteral("Алгебра"));
    f->books()->post();
    // Compared only after the title has been put back, because a failing QCOMPARE leaves the
    // function at once and would skip the restoring.
    QCOMPARE(stored, 1);
}

QTEST_MAIN(SearchFiltersTest)
#include "tst_filters.moc"
