// The faculty window on a real catalogue: the cascade, the upkeep of the
// faculty structure, linking books to subjects, the filter and the report.

#include "BasketFixture.h"
#include "PreviewCapture.h"

#include "data/Criteria.h"
#include "faculty/Faculti.h"
#include "forms/Add.h"
#include "reports/TfQvickRepFaculti.h"
#include "shell/Main.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Физический: кафедра оптики (Оптотехника: Общая физика, Оптика; Лазеры:
// nothing), кафедра механики (no speciality). Химический: кафедра органики.
// Физика (10) serves Общая физика, Алгебра (20) serves Оптика.
const QStringList kFacultySeed = {
    "insert into T_FACULTY values (1, 'Физический')",
    "insert into T_FACULTY values (2, 'Химический')",
    "insert into T_SUBFACULTY values (1, 'Кафедра оптики', 1)",
    "insert into T_SUBFACULTY values (2, 'Кафедра механики', 1)",
    "insert into T_SUBFACULTY values (3, 'Кафедра органики', 2)",
    "insert into T_SPETHIAL values (1, 'Оптотехника', 1)",
    "insert into T_SPETHIAL values (1, 'Лазеры', 2)",
    "insert into T_PREDMET values (2, 'Оптика')",
    "insert into T_BETW values (1, 1)",
    "insert into T_BETW values (2, 1)",
    "insert into T_BETW_PREDMET values (20, 2)",
};

// Adds the faculty rows to the basket catalogue and tells the report which datasets to read. Each
// test makes its own, before any window, so the tests share no rows.
class FacultyFixture : public BasketFixture {
public:
    FacultyFixture() : BasketFixture(kFacultySeed)
    {
        // The lambda holds this fixture's pointer and reads dm when the report asks for its
        // sources, not now. It must not outlive the fixture, so the destructor clears it. The
        // sources are positional: books, faculty, department, speciality, subject.
        reports::TfQvickRepFaculti::defaultSources = [this] {
            return reports::TfQvickRepFaculti::Sources{dm->tBooks, dm->tFaculti, dm->qSubFaculty, dm->qSpethial,
                                                       dm->qPredmet};
        };
    }
    ~FacultyFixture() { reports::TfQvickRepFaculti::defaultSources = nullptr; }
};

// Item views take mouse events on their viewport, not on the grid itself. For a row the list does
// not have, the index is invalid and its rectangle empty, but the click still reaches the
// viewport; the tests use this on empty lists.
void clickRow(uikit::DbGrid* grid, int row, int column = 0)
{
    const QModelIndex index = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// Clicks the row showing `text` in the first column.
void clickText(uikit::DbGrid* grid, const QString& text)
{
    // indexOf() gives the first match, or -1 for a text not shown. QVERIFY2 then records the
    // failure and leaves this helper, but the calling test goes on with its next line.
    const int row = int(columnTexts(grid).indexOf(text));
    QVERIFY2(row >= 0, qPrintable(text));
    clickRow(grid, row);
}

// Tells a list that was not opened from one that is open with no rows. The cascade depends on the
// difference: "<closed>" means nothing above was chosen, an empty list means the choice has
// nothing below it.
QStringList listed(uikit::DbGrid* grid)
{
    return grid->dataset()->active() ? columnTexts(grid) : QStringList{QStringLiteral("<closed>")};
}

} // namespace

// There is no init() or cleanup(): each test builds its own FacultyFixture first and opens the
// window on it, so the window's datasets (f.dm) can be checked directly next to what the grids
// show.
class FacultiTest : public QObject {
    Q_OBJECT
private slots:
    void designedTexts();
    void theCascade();
    void pagesGiveTheBookList();
    void typedStructureIsStoredAndShownBelow();
    void aSubjectLinkWithoutSubjectIsRefused();
    void linkingABookToASubject();
    void filterAndCriterion();
    void closingRestoresEveryBook();
    void reportOfASubject();
    void reportWithNoSubject();
    void menuAndDotsOpenNewWindows();
    void enteringAPageOpensNoEditor();
    void theCascadeFollowsTheKeyboard();
};

void FacultiTest::designedTexts()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    // Opening the window sets the global fFaculti, and deleting it below must clear the pointer
    // again.
    QCOMPARE(fFaculti, w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Факультет"));
    QCOMPARE(w->size(), QSize(713, 469));
    QStringList tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs << w->PageControl1->tabText(i);
    QCOMPARE(tabs, (QStringList{"Статистика", "Настройка", "Книги"}));
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QCOMPARE(w->Label2->text(), QStringLiteral("Кафедра"));
    QCOMPARE(w->DBGrid7->toolTip(), QStringLiteral("Список книг"));
    QCOMPARE(headerTexts(w->DBGrid7).first(), QStringLiteral("Название книги"));
    QCOMPARE(w->DBGrid7->columnWidth(0), 220);
    QCOMPARE(w->bFaculty->text(), QStringLiteral("..."));
    QCOMPARE(w->bFaculty->toolTip(), QStringLiteral("Новый факультет"));
    QCOMPARE(w->BitBtn1->toolTip(), QStringLiteral("Новый предмет"));
    QCOMPARE(w->EditFilt->toolTip(), QStringLiteral("Образец для фильтра"));
    QStringList items;
    for (int i = 0; i < w->BoxFind->count(); ++i)
        items << w->BoxFind->itemText(i);
    // The order matters as well as the texts: the position in this box is the criterion number, as
    // filterAndCriterion() shows with 4.
    QCOMPARE(items, data::criterionItems());
    QCOMPARE(w->BoxFind->currentIndex(), 0);
    using B = uikit::DbNavigator;
    QCOMPARE(w->nBooks->visibleButtons(), B::First | B::Prior | B::Next | B::Last);
    // The blank at the end is part of the hint and is compared too.
    QCOMPARE(w->nBooks->hint(B::Prior), QStringLiteral("Предыдущая запись "));
    QCOMPARE(w->DBNavigator6->visibleButtons(), B::Insert | B::Delete);
    QCOMPARE(w->Print->text(), QStringLiteral("Печать"));
    QCOMPARE(w->Print->toolTip(), QStringLiteral("Печать карточки"));
    delete w;
    QVERIFY(!fFaculti);
}

void FacultiTest::theCascade()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    // Closed until clicked; the book list empty.
    QCOMPARE(listed(w->grSubFaculti), QStringList{"<closed>"});
    // Open without rows, unlike the department list above, which is closed.
    QCOMPARE(columnTexts(w->DBGrid7), QStringList{});
    // A click on the empty subject list: books of subject 0, none.
    clickRow(w->DBGrid4, 0);
    QCOMPARE(codes(f.dm->tBooks), QList<int>{});

    // A click opens just the next level: departments appear, specialities stay closed.
    clickText(w->DBGrid1, QStringLiteral("Физический"));
    QCOMPARE(listed(w->grSubFaculti), (QStringList{"Кафедра оптики", "Кафедра механики"}));
    QCOMPARE(listed(w->DBGrid3), QStringList{"<closed>"});
    clickText(w->grSubFaculti, QStringLiteral("Кафедра оптики"));
    QCOMPARE(listed(w->DBGrid3), (QStringList{"Оптотехника", "Лазеры"}));
    clickText(w->DBGrid3, QStringLiteral("Оптотехника"));
    // Both T_BETW rows belong to speciality 1, so it has subjects 1 and 2 while "Лазеры" has none.
    QCOMPARE(listed(w->DBGrid4), (QStringList{"Общая физика", "Оптика"}));
    clickText(w->DBGrid4, QStringLiteral("Оптика"));
    // T_BETW_PREDMET links book 20 to subject 2.
    QCOMPARE(codes(f.dm->tBooks), QList<int>{20});

    // Another faculty closes the lists below its departments; the books stay.
    clickText(w->DBGrid1, QStringLiteral("Химический"));
    QCOMPARE(listed(w->grSubFaculti), QStringList{"Кафедра органики"});
    QCOMPARE(listed(w->DBGrid3), QStringList{"<closed>"});
    QCOMPARE(listed(w->DBGrid4), QStringList{"<closed>"});
    QCOMPARE(codes(f.dm->tBooks), QList<int>{20});
    // A department without specialities gives an empty list.
    clickText(w->grSubFaculti, QStringLiteral("Кафедра органики"));
    QCOMPARE(listed(w->DBGrid3), QStringList{});
    // A click on a list without rows still opens the level below, which then is empty instead of
    // closed.
    clickRow(w->DBGrid3, 0);
    QCOMPARE(listed(w->DBGrid4), QStringList{});
    QVERIFY(f.errors().isEmpty());
}

void FacultiTest::pagesGiveTheBookList()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    // No book has this code, so the dataset is open with no rows until a subject is chosen.
    QCOMPARE(f.dm->tBooks->sql(), QStringLiteral("select * from t_books where code_book = 999999999999"));
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    // The statement is compared as text, including the blank at its end.
    QCOMPARE(f.dm->tBooks->sql(), QStringLiteral("select * from t_books "));
    QCOMPARE(codes(f.dm->tBooks).size(), 3);
    // isHidden() asks whether the button itself was hidden; isVisible() would also depend on its
    // parents being shown.
    QVERIFY(w->Print->isHidden());
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QCOMPARE(codes(f.dm->tBooks).size(), 3);
    QVERIFY(w->Print->isHidden());
    // Going back to the first page replaces the full list with the empty one and brings the print
    // button back.
    w->PageControl1->setCurrentWidget(w->TabSheet1);
    QCOMPARE(codes(f.dm->tBooks), QList<int>{});
    QVERIFY(!w->Print->isHidden());
}

void FacultiTest::typedStructureIsStoredAndShownBelow()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    // A new department typed in the first grid ...
    QTest::mouseClick(w->DBNavigator4->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    // Values are set through the dataset rather than typed into cells. The row stays unposted, so
    // that the later click has something to store.
    f.dm->tSubFaculti->field(QStringLiteral("SUBFACULTY"))->setValue(QStringLiteral("Кафедра акустики"));
    f.dm->tSubFaculti->field(QStringLiteral("CODE_FACULTY"))->setValue(1);
    // ... and a speciality typed below it before anything was posted.
    QTest::mouseClick(w->DBNavigator1->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    // No department is given yet. Two datasets now hold an unposted row at the same moment.
    f.dm->tSpethial->field(QStringLiteral("SPETHIAL"))->setValue(QStringLiteral("Звукорежиссура"));
    // A cell click anywhere stores what is pending.
    clickRow(w->DBGrid5, 0);
    // One click stored both rows, and a speciality without a department was accepted.
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(f.count("select count(*) from T_SUBFACULTY where SUBFACULTY = 'Кафедра акустики' and CODE_FACULTY = 1"), 1);
    QCOMPARE(f.count("select count(*) from T_SPETHIAL where SPETHIAL = 'Звукорежиссура'"), 1);
    // The new department can be picked at once in the speciality grid.
    const int code = f.value("select CODE_SUBFACULTY from T_SUBFACULTY where SUBFACULTY = 'Кафедра акустики'").toInt();
    // The department's code was given on storing, so it is read from the table first. The lookup
    // field must then show the new name, which proves that its list was refreshed.
    QVERIFY(f.dm->tSpethial->locate(QStringLiteral("SPETHIAL"), QStringLiteral("Звукорежиссура")));
    f.dm->tSpethial->edit();
    f.dm->tSpethial->field(QStringLiteral("CODE_SUBFACULTY"))->setValue(code);
    QCOMPARE(f.dm->tSpethial->field(QStringLiteral("SubFaculti"))->displayText(), QStringLiteral("Кафедра акустики"));
    // A click in another grid stores this edit too, without a call to post().
    clickRow(w->DBGrid8, 0);
    QCOMPARE(f.count("select count(*) from T_SPETHIAL where SPETHIAL = 'Звукорежиссура' and CODE_SUBFACULTY = "
                     + QString::number(code)),
             1);
    // Nothing typed got lost on the way.
    QCOMPARE(f.count("select count(*) from T_SPETHIAL"), 3);
}

void FacultiTest::aSubjectLinkWithoutSubjectIsRefused()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    // A speciality edit and a subject link with only its speciality.
    QVERIFY(f.dm->tSpethial->locate(QStringLiteral("CODE_SPETHIA"), 2));
    // The first change is posted, so a real earlier value exists; the second is left pending
    // beside the incomplete link.
    f.dm->tSpethial->edit();
    f.dm->tSpethial->field(QStringLiteral("SPETHIAL"))->setValue(QStringLiteral("Лазерная техника"));
    f.dm->tSpethial->post();
    f.dm->tSpethial->edit();
    f.dm->tSpethial->field(QStringLiteral("SPETHIAL"))->setValue(QStringLiteral("Лазерная физика"));
    QTest::mouseClick(w->DBNavigator3->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    // CODE_PREDMET stays empty, which makes the row unfit for storing.
    f.dm->tBetw->field(QStringLiteral("CODE_SPETHIA"))->setValue(2);
    clickRow(w->DBGrid6, 0);
    // One click tries both pending rows: the link fails with a single error, and the speciality is
    // stored all the same.
    QCOMPARE(f.errors().size(), 1);
    // The refused row stays in editing with its value, so the user can complete it instead of
    // typing it again.
    QVERIFY(f.dm->tBetw->editing());
    QCOMPARE(f.dm->tBetw->field(QStringLiteral("CODE_SPETHIA"))->asInt(), 2);
    QCOMPARE(f.count("select count(*) from T_SPETHIAL where SPETHIAL = 'Лазерная физика'"), 1);
    // Completed, the link is stored by the next click.
    f.dm->tBetw->field(QStringLiteral("CODE_PREDMET"))->setValue(2);
    // An edit opened without a change is pending as well, and must not disturb the storing of the
    // link.
    f.dm->tSpethial->edit();
    clickRow(w->DBGrid6, 0);
    // errors() adds up over the test, so a size still at 1 means this click raised none.
    QCOMPARE(f.errors().size(), 1);
    QCOMPARE(f.count("select count(*) from T_BETW where CODE_SPETHIA = 2 and CODE_PREDMET = 2"), 1);
}

void FacultiTest::linkingABookToASubject()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    QVERIFY(f.dm->tBooks->locate(QStringLiteral("CODE_BOOK"), 30));
    // The grid follows the current book, and book 30 has no subjects in the seed.
    QCOMPARE(columnTexts(w->DBGrid2), QStringList{});
    QTest::mouseClick(w->DBNavigator6->button(uikit::DbNavigator::Insert), Qt::LeftButton);
    const int row = w->DBLookupComboBox1->findText(QStringLiteral("Оптика"));
    QVERIFY(row >= 0);
    w->DBLookupComboBox1->setCurrentIndex(row);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user,
    // so the test emits it itself.
    emit w->DBLookupComboBox1->activated(row);
    f.dm->tBetw_Predmet->post();
    // The test gave no book code: the new row took 30 from the current book.
    QCOMPARE(f.count("select count(*) from T_BETW_PREDMET where CODE_BOOK = 30 and CODE_PREDMET = 2"), 1);
    QCOMPARE(columnTexts(w->DBGrid2), QStringList{"Оптика"});
}

void FacultiTest::filterAndCriterion()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    // Position 4 in the box is the number passed to data::filterStatement() below.
    w->BoxFind->setCurrentIndex(4);
    w->EditFilt->setText(QStringLiteral("петров"));
    // Changing the text is enough to filter, and the lower-case sample is found regardless of
    // case.
    QCOMPARE(codes(f.dm->tBooks), QList<int>{10});
    QCOMPARE(f.dm->FilterStatement, data::filterStatement(4, false));
    // Another criterion clears the sample and lists the three books again, so an old sample is not
    // applied to a new field.
    w->BoxFind->setCurrentIndex(0);
    QVERIFY(w->EditFilt->text().isEmpty());
    QCOMPARE(f.dm->tBooks->sql(), QStringLiteral("SELECT * FROM t_books "));
    QCOMPARE(codes(f.dm->tBooks).size(), 3);
}

void FacultiTest::closingRestoresEveryBook()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    QCOMPARE(codes(f.dm->tBooks), QList<int>{});
    w->close();
    // Closing deletes the window through a deferred event. No event loop runs at this point, so
    // the event has to be delivered by hand before fFaculti is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!fFaculti);
    // The book table is shared with other windows, so the empty selection must not outlast this
    // one.
    QCOMPARE(f.dm->tBooks->sql(), QStringLiteral("select * from t_books "));
    QCOMPARE(codes(f.dm->tBooks).size(), 3);
}

void FacultiTest::reportOfASubject()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    clickText(w->DBGrid1, QStringLiteral("Физический"));
    clickText(w->grSubFaculti, QStringLiteral("Кафедра оптики"));
    clickText(w->DBGrid3, QStringLiteral("Оптотехника"));
    clickText(w->DBGrid4, QStringLiteral("Общая физика"));
    // The preview opens inside the click, so the click is passed in as a function for run() to
    // perform while it captures the report.
    const auto report = PreviewCapture::run([&] { QTest::mouseClick(w->Print, Qt::LeftButton); });
    QVERIFY(report);
    const QString text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("faculty.pdf"));
    // Captions and values from each level of the cascade, then the book and its publisher.
    for (const char* expected : {"Книги по факультетам", "Факультет", "Физический", "Кафедра", "Кафедра оптики",
                                 "Специальность", "Оптотехника", "Предмет", "Общая физика", "Название",
                                 "Физика", "Наука"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // "Алгебра" belongs to subject 2 and must not appear under subject 1.
    QVERIFY(!text.contains(QStringLiteral("Алгебра")));
}

void FacultiTest::reportWithNoSubject()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    // The whole cascade once, then another faculty: the department list is
    // open on its first row, the lists below it closed.
    clickText(w->DBGrid1, QStringLiteral("Физический"));
    clickText(w->grSubFaculti, QStringLiteral("Кафедра оптики"));
    clickText(w->DBGrid3, QStringLiteral("Оптотехника"));
    clickText(w->DBGrid1, QStringLiteral("Химический"));
    auto report = PreviewCapture::run([&] { QTest::mouseClick(w->Print, Qt::LeftButton); });
    QVERIFY(report);
    QString text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("closed.pdf"));
    QVERIFY(text.contains(QStringLiteral("Химический")));
    QVERIFY(text.contains(QStringLiteral("Кафедра органики")));
    QVERIFY(text.contains(QStringLiteral("Специальность")));
    // The speciality of the faculty chosen before must not linger in the heading, although its
    // caption is still printed.
    QVERIFY(!text.contains(QStringLiteral("Оптотехника")));
    QCOMPARE(PreviewCapture::csvLines(*report).size(), 1);  // no subject clicked: no books

    // A fresh window: title, heading captions and column header only.
    w->close();
    // The closed window's choices must not carry over, so this report starts from a new one.
    w = f.open<TfFaculti>();
    // With the faculty table closed there is no current faculty to name.
    f.dm->tFaculti->close();
    report = PreviewCapture::run([&] { QTest::mouseClick(w->Print, Qt::LeftButton); });
    QVERIFY(report);
    text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("empty.pdf"));
    QVERIFY(text.contains(QStringLiteral("Книги по факультетам")));
    // contains() is case-sensitive, so the title's "факультетам" does not satisfy this; the
    // heading caption itself has to be printed.
    QVERIFY(text.contains(QStringLiteral("Факультет")));
    QVERIFY(!text.contains(QStringLiteral("Физический")));
    QVERIFY(text.contains(QStringLiteral("Класс. индекс")));
    // Leaves the dataset open again, as the window expects it when the fixture is taken down.
    f.dm->tFaculti->open();
}

void FacultiTest::menuAndDotsOpenNewWindows()
{
    FacultyFixture f;
    TMainForm main;
    main.N5->trigger();
    main.N5->trigger();
    // The same menu item twice gives two windows; the first is not reused.
    QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
    // subWindowList() is in order of creation by default, so last() is the second faculty window.
    auto* w = qobject_cast<TfFaculti*>(main.mdiArea()->subWindowList().last()->widget());
    QVERIFY(w);
    QTest::mouseClick(w->bFaculty, Qt::LeftButton);
    QTest::mouseClick(w->bPredmet, Qt::LeftButton);
    // The two faculty windows and one dictionary window for each button: 2 + 2.
    QCOMPARE(main.mdiArea()->subWindowList().size(), 4);
    // Enter on a focused "..." opens one as well.
    QTest::keyClick(w->BitBtn1, Qt::Key_Return);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 5);
    // fAdd points to the dictionary window opened last, and CurrentRefQuery must have moved to the
    // subject table with it.
    QCOMPARE(fAdd->windowTitle(), QStringLiteral("Предмет"));
    QCOMPARE(f.dm->CurrentRefQuery, f.dm->tPredmet);
    // The loop runs over a returned list, so deleting windows does not upset it. They go while the
    // main window and the data module still exist.
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        delete s;
}

void FacultiTest::enteringAPageOpensNoEditor()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    QTabBar* tabs = w->PageControl1->tabBar();
    // Kept to prove at the end that the stray key did not change the title of book 10.
    const QString first = f.value("select NAME_BOOK from T_BOOKS where CODE_BOOK = 10").toString();
    // Into "Книги" by key, a stray key, back to "Статистика" by a click.
    w->DBGrid1->setFocus();
    // Two steps lead from page 0 to page 2. The key is sent to whatever has the focus at that
    // moment, since the focus moves when the page changes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet3);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    w->GridAllCarts->setFocus();
    // The grid has the focus but no cell was chosen in it, so the key must not open an editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    // Leaving the page would store a pending change, so a wrongly typed "Z" would show up in the
    // table below.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(f.value("select NAME_BOOK from T_BOOKS where CODE_BOOK = 10").toString(), first);
    QCOMPARE(f.count("select count(*) from T_BOOKS where NAME_BOOK = 'Z'"), 0);

    // A cell the librarian chose edits on typing; F2 edits the cell in view.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    // The row is found by its title, "Химия", which is book 30 in the check at the end.
    const int row = int(columnTexts(w->GridAllCarts).indexOf(QStringLiteral("Химия")));
    clickRow(w->GridAllCarts, row);
    // The click on the cell has already opened the editor, and the focus is in it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    typeText(editor, QStringLiteral("Химия общая"));
    // Nothing is posted by hand: changing the page ends the editor and stores the row.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(f.value("select NAME_BOOK from T_BOOKS where CODE_BOOK = 30").toString(), QStringLiteral("Химия общая"));
}

void FacultiTest::theCascadeFollowsTheKeyboard()
{
    FacultyFixture f;
    TfFaculti* w = f.open<TfFaculti>();
    clickText(w->DBGrid1, QStringLiteral("Физический"));
    clickText(w->grSubFaculti, QStringLiteral("Кафедра оптики"));
    clickText(w->DBGrid3, QStringLiteral("Оптотехника"));
    // Down in the subject list lists the books of the subject moved to.
    clickText(w->DBGrid4, QStringLiteral("Общая физика"));
    QCOMPARE(codes(f.dm->tBooks), QList<int>{10});
    // Moves from "Общая физика" to "Оптика", so the book changes from 10 to 20 without a click.
    QTest::keyClick(w->DBGrid4, Qt::Key_Down);
    QCOMPARE(codes(f.dm->tBooks), QList<int>{20});
    // Down in the department list: the specialities follow, subjects close.
    QTest::keyClick(w->grSubFaculti, Qt::Key_Down);
    // "Кафедра механики" has no specialities: its list is open and empty, while the subjects below
    // are closed.
    QCOMPARE(listed(w->DBGrid3), QStringList{});
    QCOMPARE(listed(w->DBGrid4), QStringList{"<closed>"});
    QTest::keyClick(w->grSubFaculti, Qt::Key_Up);
    // Moving back fills the list again, so the cascade works in both directions.
    QCOMPARE(listed(w->DBGrid3), (QStringList{"Оптотехника", "Лазеры"}));
    // Down in the faculty list: its departments, the lists below closed.
    QTest::keyClick(w->DBGrid1, Qt::Key_Down);
    QCOMPARE(listed(w->grSubFaculti), QStringList{"Кафедра органики"});
    QCOMPARE(listed(w->DBGrid3), QStringList{"<closed>"});
    // Moved by the navigator of another window, the list below follows too.
    QVERIFY(f.dm->tFaculti->locate(QStringLiteral("CODE_FACULTY"), 1));
    // The row was moved through the dataset, with no key or click in this window, so the list
    // below must follow the data and not the grid's events.
    QCOMPARE(listed(w->grSubFaculti), (QStringList{"Кафедра оптики", "Кафедра механики"}));

    // The report's heading names one faculty and its own department.
    QTest::keyClick(w->grSubFaculti, Qt::Key_Down);
    // The department is now "Кафедра механики", reached by key alone. The heading must use the
    // current rows, without the other faculty or a speciality shown earlier.
    const auto report = PreviewCapture::run([&] { QTest::mouseClick(w->Print, Qt::LeftButton); });
    QVERIFY(report);
    const QString text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("keys.pdf"));
    QVERIFY(text.contains(QStringLiteral("Физический")));
    QVERIFY(text.contains(QStringLiteral("Кафедра механики")));
    QVERIFY(!text.contains(QStringLiteral("Химический")));
    QVERIFY(!text.contains(QStringLiteral("Оптотехника")));
    QVERIFY(f.errors().isEmpty());
}

QTEST_MAIN(FacultiTest)
#include "tst_faculti.moc"
