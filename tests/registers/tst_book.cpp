// The registration and inventory book window on a real catalogue, driven
// through its controls.

#include "RegistersFixture.h"
#include "registers/Book.h"
#include "reportkit/CsvExporter.h"
#include "reports/TfQuickRepRegister.h"
#include "uikit/DbEdit.h"
#include "uikit/DbNavigator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// One fixture, and so one database, serves the whole run; cleanup() closes the windows after each
// test and data row but does not undo changes to the data. Qt Test runs the slots in the order
// declared here, and that order matters: lookupsOfArchivedAndMissingBooks() expects the serial
// number 15 that editingAndPostingThroughTheNavigator() later changes to 99.
class TstBook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { f = std::make_unique<RegistersFixture>(); }
    void cleanupTestCase() { f.reset(); }
    void cleanup() { f->closeWindows(); }
    void opensWithItsDesignedTexts();
    void filter_data();
    void filter();
    void criterionChange();
    void conditionSurvivesAPageSwitch();
    void lookupsOfArchivedAndMissingBooks();
    void editingAndPostingThroughTheNavigator();
    void noWayToInsertARow();
    void authorsOnlyForCatalogueBooks();
    void printChoosesTheReportByThePage();

private:
    // One catalogue for all: each test opens its own window on it.
    std::unique_ptr<RegistersFixture> f;
};

namespace {

QStringList registerCodes(TDM_frm* dm)
{
    QStringList result;
    dbkit::Query* q = dm->tInventBook;
    // Rows have to be fetched before they are counted. Each becomes its book code followed by its
    // inventory number, as in "10И-1"; registration rows have no inventory number and give the
    // code alone, as in "20". Sorting makes the comparison independent of the dataset's order.
    q->fetchAll();
    for (int r = 0; r < q->fetchedRowCount(); ++r)
        result << q->value(r, "CODE_BOOK").toString() + q->value(r, "INV_NUMBER").toString();
    result.sort();
    return result;
}

} // namespace

void TstBook::opensWithItsDesignedTexts()
{
    TfBook* w = f->open<TfBook>();
    QCOMPARE(w->windowTitle(), "Книга(регистрационная и инвентарная)");
    QCOMPARE(w->size(), QSize(773, 485));
    QCOMPARE(w->PageControl1->tabText(0), "Фильтр");
    QCOMPARE(w->Label1->text(), "Образец");
    QCOMPARE(w->Label2->text(), "Критерий фильтрации");
    QCOMPARE(w->eFilt->toolTip(), "Образец для поиска");
    QCOMPARE(w->BoxFind->toolTip(), "Критерий");
    QCOMPARE(w->BoxFind->count(), 14);
    QCOMPARE(w->BoxFind->currentIndex(), 0);
    QCOMPARE(w->BoxFind->itemText(0), "название");
    // As many rows as there are criteria, so the open list shows them all without scrolling.
    QCOMPARE(w->BoxFind->maxVisibleItems(), 14);
    QCOMPARE(w->pcIBooks->tabText(0), "Инвентарная книга");
    QCOMPARE(w->pcIBooks->tabText(1), "Регистрационная книга");
    QCOMPARE(w->pcIBooks->currentWidget(), w->tsInvBook);
    QCOMPARE(w->Label3->text(), "Номер записи в книге сум.учета");
    QCOMPARE(w->Label9->text(), "Порядковый номер");
    QCOMPARE(w->grAutors->toolTip(), "Список авторв и их категорий");
    QCOMPARE(w->Print->text(), "Печать");
    // Texts are compared exactly, the blank at the end of this hint included.
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Prior), "Предыдущая запись ");
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Post), "Запомнить редактирование");
    QCOMPARE(w->nBook->hint(uikit::DbNavigator::Edit), "Редактировать запись");
    const QAbstractItemModel* m = w->grBook->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Дата", "Номер записи в книге сум. учета", "Инвентарный номер", "Название", "Год",
                                  "Цена", "Номер акта выбытия"}));
    // The window opens on the inventory page, so only the three rows with an inventory number are
    // there; the rows that have just a serial number belong to the other page.
    QCOMPARE(registerCodes(f->dm), (QStringList{"10И-1", "10И-2", "30И-3"}));
}

void TstBook::filter_data()
{
    // The criterion is an index into BoxFind: 0 is the title, 4 finds authors, and 12 finds the
    // note of book 10, which reads д'Артаньян 100%.
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("title, lower case") << 0 << "физ" << QStringList{"10И-1", "10И-2"};
    QTest::newRow("no match empties") << 0 << "химия" << QStringList{};
    // "ов" occurs in both Иванов and Петров, the two authors of book 10. Its two register rows
    // must still appear once each, not once per author.
    QTest::newRow("two authors, rows once") << 4 << "ов" << QStringList{"10И-1", "10И-2"};
    // The quote has to reach the database as part of the searched text and not end an SQL string.
    // The match also ignores case, as the note has a capital А.
    QTest::newRow("apostrophe") << 12 << "д'ар" << QStringList{"10И-1", "10И-2"};
    QTest::newRow("per cent") << 12 << "100%" << QStringList{"10И-1", "10И-2"};
    // The archived book is not among the catalogue's matches.
    QTest::newRow("archived book") << 0 << "механ" << QStringList{};
}

void TstBook::filter()
{
    QFETCH(int, criterion);
    QFETCH(QString, typed);
    QFETCH(QStringList, rows);
    TfBook* w = f->open<TfBook>();
    // The criterion is chosen before typing, because changing it afterwards would clear the box.
    w->BoxFind->setCurrentIndex(criterion);
    typeText(w->eFilt, typed);
    QCOMPARE(registerCodes(f->dm), rows);
    // The grid has to show as many rows as the dataset holds, so the view is checked along with
    // the query.
    QCOMPARE(columnTexts(w->grBook, 2).size(), rows.size());
    // Emptying the box by keyboard lifts the condition and brings all three inventory rows back.
    w->eFilt->selectAll();
    QTest::keyClick(w->eFilt, Qt::Key_Backspace);
    QCOMPARE(registerCodes(f->dm), (QStringList{"10И-1", "10И-2", "30И-3"}));
    QVERIFY(f->errors().isEmpty());
}

void TstBook::criterionChange()
{
    TfBook* w = f->open<TfBook>();
    typeText(w->eFilt, "физ");
    QCOMPARE(registerCodes(f->dm).size(), 2);
    // A new criterion drops both the typed text and the condition, so the count goes from 2 back
    // to 3.
    w->BoxFind->setCurrentIndex(4);
    QCOMPARE(w->eFilt->text(), QString());
    QVERIFY(!w->filtered());
    QCOMPARE(registerCodes(f->dm).size(), 3);
    // With the box already empty nothing changes.
    w->BoxFind->setCurrentIndex(0);
    QCOMPARE(registerCodes(f->dm).size(), 3);
}

void TstBook::conditionSurvivesAPageSwitch()
{
    TfBook* w = f->open<TfBook>();
    typeText(w->eFilt, "алг");
    // Алгебра, book 20, is in the register with a serial number only, so the inventory page has no
    // row for it.
    QCOMPARE(registerCodes(f->dm), QStringList{});
    w->pcIBooks->setCurrentWidget(w->tsRegistrBook);
    // The condition typed on the other page still applies here and now finds book 20.
    QCOMPARE(registerCodes(f->dm), QStringList{"20"});
    QCOMPARE(columnTexts(w->DBGrid1, 2), QStringList{"Алгебра"});
    w->eFilt->clear();
    // Clearing the box on this page shows its three rows again, and the inventory page is then
    // unfiltered as well.
    QCOMPARE(registerCodes(f->dm), (QStringList{"20", "30", "40"}));
    w->pcIBooks->setCurrentWidget(w->tsInvBook);
    QCOMPARE(registerCodes(f->dm).size(), 3);
}

void TstBook::lookupsOfArchivedAndMissingBooks()
{
    TfBook* w = f->open<TfBook>();
    w->pcIBooks->setCurrentWidget(w->tsRegistrBook);
    // Rows 20 (catalogue), 30 (archive only), 40 (nowhere).
    QCOMPARE(columnTexts(w->DBGrid1, 1), (QStringList{"15", "16", "17"}));
    // The title comes from the catalogue for 20 and from the archive for 30. Book 40 is in
    // neither, so its row stays in the register with blank cells.
    QCOMPARE(columnTexts(w->DBGrid1, 2), (QStringList{"Алгебра", "Механика", ""}));
    // Both books have year code 2, which is 2005; the numbers of copies below, 6 and 7, tell the
    // two source tables apart.
    QCOMPARE(columnTexts(w->DBGrid1, 3), (QStringList{"2005", "2005", ""}));
    QCOMPARE(columnTexts(w->DBGrid1, 4), (QStringList{"6", "7", ""}));
}

void TstBook::editingAndPostingThroughTheNavigator()
{
    TfBook* w = f->open<TfBook>();
    // The edits below go to the current record, so the test first makes sure that it is И-1.
    QCOMPARE(f->dm->tInventBook->field("INV_NUMBER")->asString(), "И-1");
    w->DBEdit2->setFocus();
    typeText(w->DBEdit2, "120 р.");
    // Moving from one box to the next must keep what was typed before: the three values are posted
    // together by one click.
    w->DBEdit1->setFocus();
    typeText(w->DBEdit1, "7");
    w->DBEdit3->setFocus();
    typeText(w->DBEdit3, "акт 3");
    w->nBook->button(uikit::DbNavigator::Post)->click();
    QCOMPARE(f->dm->tInventBook->state(), dbkit::DatasetState::Browse);
    // Asks the database itself, so values held only in the dataset would not pass.
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where INV_NUMBER = 'И-1' and PRISE = '120 р.' "
                        "and NOMER_RECORD = 7 and NOMER_ACTA_VYB = 'акт 3'"),
             1);
    // The registration page's serial number too.
    w->pcIBooks->setCurrentWidget(w->tsRegistrBook);
    w->DBEdit7->setFocus();
    // The first registration row is book 20 with serial number 15; selecting the text lets 99
    // replace it.
    w->DBEdit7->selectAll();
    typeText(w->DBEdit7, "99");
    w->nBook->button(uikit::DbNavigator::Post)->click();
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK where CODE_BOOK = 20 and SERIAL_NUMBER = '99'"), 1);
    QVERIFY(f->errors().isEmpty());
}

void TstBook::noWayToInsertARow()
{
    TfBook* w = f->open<TfBook>();
    QVERIFY(!(w->nBook->visibleButtons() & uikit::DbNavigator::Insert));
    // The whole set is compared, so a button added to the navigator fails here even if it is not
    // Insert.
    QCOMPARE(w->nBook->visibleButtons(),
             uikit::DbNavigator::First | uikit::DbNavigator::Prior | uikit::DbNavigator::Next
                 | uikit::DbNavigator::Last | uikit::DbNavigator::Delete | uikit::DbNavigator::Edit
                 | uikit::DbNavigator::Post);
    for (uikit::DbGrid* grid : {w->grBook, w->DBGrid1}) {
        // The grid's own page has to be in front before the grid can take the focus and the keys.
        w->pcIBooks->setCurrentWidget(grid == w->grBook ? w->tsInvBook : w->tsRegistrBook);
        grid->setFocus();
        // Insert, and Down on the last row, are the usual keys for starting a new row in a data
        // grid, so the cursor is put on the last row first.
        grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 1));
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(f->dm->tInventBook->state(), dbkit::DatasetState::Browse);
    }
    // Six is the number of INVENT_BOOK rows in the seed; the earlier tests change rows but add
    // none.
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK"), 6);
    // Nor on an empty register, where editing would start a row.
    typeText(w->eFilt, "ничего");
    QVERIFY(f->dm->tInventBook->isEmpty());
    // With no record to edit, both the Edit button and typing into a bound box could start a new
    // row. The dataset has to stay in Browse and report kNoNewRegisterRow first.
    w->nBook->button(uikit::DbNavigator::Edit)->click();
    w->DBEdit5->setFocus();
    typeText(w->DBEdit5, "5");
    QCOMPARE(f->dm->tInventBook->state(), dbkit::DatasetState::Browse);
    QVERIFY(!f->errors().isEmpty());
    QCOMPARE(f->errors().first(), TDM_frm::kNoNewRegisterRow);
    QCOMPARE(f->db.count("select count(*) from INVENT_BOOK"), 6);
    // The inventory number is shown, not changed.
    QVERIFY(!(w->grBook->model()->flags(w->grBook->model()->index(0, 2)) & Qt::ItemIsEditable));
}

void TstBook::authorsOnlyForCatalogueBooks()
{
    TfBook* w = f->open<TfBook>();
    // The current record belongs to book 10, so the grid lists its two authors.
    QCOMPARE(columnTexts(w->grAutors, 0), (QStringList{"Иванов И. И.", "Петров П. П."}));
    // The archived book's row: nothing to edit, and a clear refusal.
    QVERIFY(f->dm->tInventBook->locate("INV_NUMBER", "И-3"));
    // Moving the register's dataset is enough to change the authors grid. Book 30 is only in the
    // archive and has no authors to list.
    QCOMPARE(columnTexts(w->grAutors, 0), QStringList{});
    w->grAutors->setFocus();
    QTest::keyClick(w->grAutors, Qt::Key_Insert);
    // Exactly one message is expected, and below it no author row is begun or stored for book 30.
    QCOMPARE(f->errors(), QStringList{TDM_frm::kNotInCatalogue});
    QCOMPARE(f->dm->t_autors_book_inv->state(), dbkit::DatasetState::Browse);
    QCOMPARE(f->db.count("select count(*) from T_AUTORS_BOOK where CODE_BOOK = 30"), 0);
}

void TstBook::printChoosesTheReportByThePage()
{
    QStringList printed;
    // showReport is a static hook shared by all TfBook windows. Here it turns the prepared report
    // into CSV text, prefixed with the form's name, in place of a preview window.
    TfBook::showReport = [&](reports::TfQuickRepRegister& form) {
        printed << form.objectName() + "|" + reportkit::CsvExporter::toCsv(form.prepare());
    };
    TfBook* w = f->open<TfBook>();
    typeText(w->eFilt, "физ");
    w->Print->click();
    w->pcIBooks->setCurrentWidget(w->tsRegistrBook);
    w->Print->click();
    // Put back before the first check: a failed QCOMPARE leaves the function at once, and the hook
    // would then keep a reference to the local list printed.
    TfBook::showReport = [](reports::TfQuickRepRegister& form) { form.preview(); };
    QCOMPARE(printed.size(), 2);
    QVERIFY2(printed[0].startsWith("fQuickRepInventBook|Дата,"), qPrintable(printed[0]));
    // One line for each of the two inventory numbers of book 10; the typed condition keeps И-3 of
    // book 30 out.
    QCOMPARE(printed[0].count("Физика,Иванов И. И."), 2);
    QVERIFY(!printed[0].contains("И-3"));
    // The registration book under the same condition: no row, header only.
    QVERIFY(printed[1].startsWith("fQuickRepIRegBook|Дата,Порядковый"));
    // A single line break means the header alone, because book 10 has no row with a serial number.
    QCOMPARE(printed[1].count('\n'), 1);
}

QTEST_MAIN(TstBook)
#include "tst_book.moc"
