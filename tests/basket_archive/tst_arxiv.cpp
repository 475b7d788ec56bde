// The archive window on a real catalogue: the search and filter strip, the
// details of the current archived book, activation, editing and printing.

#include "BasketFixture.h"
#include "PreviewCapture.h"

#include "basket_archive/Arxiv.h"
#include "data/Criteria.h"
#include "uikit/DbEdit.h"
#include "uikit/DbLookupComboBox.h"
#include "uikit/DbNavigator.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Физика (10) and Алгебра (20) archived with their lists; Физика then deleted
// from the catalogue. Two more archived codes, 12 and 123, tell a key locate
// from a text one.
class ArchiveFixture : public BasketFixture {
public:
    // The base class seeds the catalogue first, then the two extra rows go straight into
    // T_BOOKS_ARXIV. Books 12 and 123 therefore exist in the archive alone, with a title and a
    // date but no authors, inventory numbers or headings.
    ArchiveFixture()
        : BasketFixture({"insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, DATA) values (12, 'Оптика', current_timestamp)",
                         "insert into T_BOOKS_ARXIV (CODE_BOOK, NAME_BOOK, DATA) values (123, 'Оптика и волны', current_timestamp)"})
    {
        // Both copies are taken while the books still stand in the catalogue, so this has to come
        // before deleteBook(10). Book 30 is left out on purpose: it is the one a test can archive
        // later.
        dm->copyToArchive(10);
        dm->copyToArchive(20);
        deleteBook(10);
    }
};

// Takes the list by value, so the caller's order stays untouched. Duplicates are kept, which
// matters where a book is listed once per match. Used because the unfiltered select has no ORDER
// BY and promises no order.
QList<int> sorted(QList<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Each test builds its own ArchiveFixture, and the data-driven one builds it anew for each row, so
// an edit or a deletion in one never reaches another.
class ArxivTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheFilterPageWithEveryArchivedBook();
    // Qt Test pairs this slot with the next by the "_data" suffix and runs the next once per row
    // added here. Rename both together.
    void filterByEveryCriterionUsesTheArchiveLists_data();
    void filterByEveryCriterionUsesTheArchiveLists();
    void searchPageDropsTheFilterAndKeepsThePattern();
    void criterionChangeEmptiesBothPatterns();
    void quickFindLocatesByTheIntegerKey();
    void activationShowsBooksArchivedMeanwhileAndKeepsTheFilter();
    void detailsFollowTheArchivedBook();
    void editingAndDeletingAnArchivedBook();
    void printsTheArchiveAsFiltered();
};

void ArxivTest::opensOnTheFilterPageWithEveryArchivedBook()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    // The window announces itself through the global fArxiv, which is checked again after the
    // delete at the end of this test.
    QCOMPARE(fArxiv, w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Архив"));
    QCOMPARE(w->size(), QSize(711, 466));
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet3);
    QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Поиск"));
    QCOMPARE(w->PageControl1->tabText(1), QStringLiteral("Фильтр"));
    QVERIFY(w->rbFind1->isChecked());
    QCOMPARE(w->rbFind2->text(), QStringLiteral("После нажатия кнопки \"Найти\""));
    QStringList items;
    for (int i = 0; i < w->BoxFind->count(); ++i)
        items << w->BoxFind->itemText(i);
    // The other tests pick a criterion by its position, such as 0 for the title, 4 for the author
    // and 5 for the code. Inserting or reordering items shifts what those numbers select.
    QCOMPARE(items, data::archiveCriterionItems());
    QCOMPARE(items.size(), 12);
    QCOMPARE(w->BoxFind->currentIndex(), 0);
    // Captions and hints here are compared to the letter, including the trailing spaces in some of
    // them, so tidying a text in the window breaks the test.
    QCOMPARE(w->PageControl3->tabText(2), QStringLiteral("Рубрика,сeрия,предмет"));
    QCOMPARE(w->PageControl3->currentWidget(), w->TabSheet7);
    QCOMPARE(w->grPredmet->toolTip(), QStringLiteral("Список предметов "));
    QCOMPARE(w->Print->toolTip(), QStringLiteral("Печать карточки"));
    QCOMPARE(w->DBNavigator1->hint(uikit::DbNavigator::Prior), QStringLiteral("Предыдущая запись "));
    QCOMPARE(w->GridAllCarts->columnWidth(1), 223);
    // 10 is still listed although its catalogue book was deleted, and 30 is absent because nothing
    // has archived it yet.
    QCOMPARE(sorted(codes(f.dm->tBooksArxiv)), (QList<int>{10, 12, 20, 123}));
    // The list shows five rows and more; the date of archiving shows whole.
    QCoreApplication::processEvents();
    const int rowHeight = w->GridAllCarts->verticalHeader()->defaultSectionSize();
    QVERIFY(w->GridAllCarts->viewport()->height() >= 5 * rowHeight);
    const QString date = w->GridAllCarts->model()->index(0, 0).data().toString();
    QVERIFY2(w->GridAllCarts->fontMetrics().horizontalAdvance(date) + 6 <= w->GridAllCarts->columnWidth(0),
             qPrintable(date));
    // Deleting the window must also reset the global, or code that tests fArxiv would go on to use
    // a destroyed window.
    delete w;
    QVERIFY(!fArxiv);
}

void ArxivTest::filterByEveryCriterionUsesTheArchiveLists_data()
{
    QTest::addColumn<int>("criterion");
    QTest::addColumn<QString>("text");
    // The expected codes are in ascending order because the result passes through sorted() before
    // the comparison.
    QTest::addColumn<QList<int>>("expected");
    // Физика's catalogue copy is gone: only the archive's own lists find it.
    QTest::newRow("author") << 4 << "иванов" << QList<int>{10};
    // "ов" occurs in both Иванов and Петров, the two authors of book 10, so the book comes back
    // once per matching author and not once in all.
    QTest::newRow("author, every match") << 4 << "ов" << QList<int>{10, 10};
    // И-1 and И-2 belong to book 10 and И-20 to book 20, which gives 10, 10, 20. The lower-case
    // pattern also shows that case is ignored.
    QTest::newRow("inventory number") << 6 << "и-" << QList<int>{10, 10, 20};
    QTest::newRow("heading") << 7 << "физ" << QList<int>{10};
    QTest::newRow("series") << 8 << "студ" << QList<int>{10};
    QTest::newRow("title") << 0 << "оптика" << QList<int>{12, 123};
    // The code is matched as text here: "12" finds 12 and also 123.
    QTest::newRow("code") << 5 << "12" << QList<int>{12, 123};
    QTest::newRow("no match") << 0 << "zzz" << QList<int>{};
}

void ArxivTest::filterByEveryCriterionUsesTheArchiveLists()
{
    QFETCH(int, criterion);
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    // The criterion comes before the pattern, since changing it empties both pattern boxes.
    w->BoxFind->setCurrentIndex(criterion);
    typeText(w->EditFilt, text);
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(sorted(codes(f.dm->tBooksArxiv)), expected);
    // Emptied, the whole archive in the server's order.
    w->EditFilt->clear();
    // The statement is compared exactly, trailing space included: an empty pattern must leave no
    // condition and no ordering behind.
    QCOMPARE(f.dm->tBooksArxiv->sql(), QStringLiteral("SELECT * FROM t_books_arxiv "));
    QCOMPARE(codes(f.dm->tBooksArxiv).size(), 4);
}

void ArxivTest::searchPageDropsTheFilterAndKeepsThePattern()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    typeText(w->EditFilt, QStringLiteral("алг"));
    QCOMPARE(codes(f.dm->tBooksArxiv), QList<int>{20});
    // Turning to the search page is the only step between the two checks, so the page change
    // itself must lift the filter. The typed text stays in its box.
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    QCOMPARE(sorted(codes(f.dm->tBooksArxiv)), (QList<int>{10, 12, 20, 123}));
    QCOMPARE(w->EditFilt->text(), QStringLiteral("алг"));
}

void ArxivTest::criterionChangeEmptiesBothPatterns()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    typeText(w->EditFind, QStringLiteral("опт"));
    // No button is pressed: with rbFind1 checked by default, typing alone runs the search and
    // finds Оптика and Оптика и волны.
    QCOMPARE(columnTexts(w->GridFind).size(), 2);
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    typeText(w->EditFilt, QStringLiteral("опт"));
    QCOMPARE(codes(f.dm->tBooksArxiv).size(), 2);
    // A pattern typed for titles means nothing to the author criterion. Besides both boxes, the
    // search query must close and the list must return from two books to four.
    w->BoxFind->setCurrentIndex(4);
    QVERIFY(w->EditFilt->text().isEmpty());
    QVERIFY(w->EditFind->text().isEmpty());
    QVERIFY(!f.dm->qBooks_Find_Arxiv->active());
    QCOMPARE(codes(f.dm->tBooksArxiv).size(), 4);
}

void ArxivTest::quickFindLocatesByTheIntegerKey()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    w->BoxFind->setCurrentIndex(5);
    // Only on the button.
    w->rbFind2->setChecked(true);
    typeText(w->EditFind, QStringLiteral("12"));
    QVERIFY(!f.dm->qBooks_Find_Arxiv->active());
    QTest::mouseClick(w->bFind, Qt::LeftButton);
    const QStringList found = columnTexts(w->GridFind);
    QCOMPARE(found.size(), 2);
    for (int row = 0; row < found.size(); ++row) {
        const QModelIndex index = w->GridFind->model()->index(row, 0);
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the grid itself.
        QTest::mouseClick(w->GridFind->viewport(), Qt::LeftButton, {}, w->GridFind->visualRect(index).center());
        // Read after the click, because the click moves the result's own cursor. The archive must
        // then stand on the same code: a partial text match for 12 could stop on 123 instead.
        const int expected = f.dm->qBooks_Find_Arxiv->field(QStringLiteral("Q_CODE_BOOK"))->asInt();
        QCOMPARE(f.dm->tBooksArxiv->field(QStringLiteral("CODE_BOOK"))->asInt(), expected);
    }
    // The keyboard: Tab from the pattern reaches the criterion beside it, on
    // either page; Enter on the focused "Найти" searches.
    QCOMPARE(w->EditFind->nextInFocusChain(), w->BoxFind);
    // typeText adds to what the box holds, so "12" becomes "123". The grid keeps its two old rows
    // until the search is asked for, and then only book 123 remains.
    typeText(w->EditFind, QStringLiteral("3"));
    QCOMPARE(columnTexts(w->GridFind).size(), 2);
    QTest::keyClick(w->bFind, Qt::Key_Return);
    QCOMPARE(columnTexts(w->GridFind).size(), 1);
    w->PageControl1->setCurrentWidget(w->TabSheet3);
    QCOMPARE(w->EditFilt->nextInFocusChain(), w->BoxFind);
}

void ArxivTest::activationShowsBooksArchivedMeanwhileAndKeepsTheFilter()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    QWidget other;
    auto* sub = f.frame->addSubWindow(&other);
    sub->show();
    // No archived title contains "х", so the list starts empty and the one book that turns up
    // later must come from the re-read on activation.
    typeText(w->EditFilt, QStringLiteral("х"));
    QCOMPARE(codes(f.dm->tBooksArxiv), QList<int>{});
    f.dm->copyToArchive(30);  // Химия, from the catalogue card meanwhile
    // The window has to lose activation first, since activating the one already active changes
    // nothing. Getting only 30 back, not all five archived books, shows that the filter was
    // applied again.
    f.activate(&other);
    f.activate(w);
    QCOMPARE(codes(f.dm->tBooksArxiv), QList<int>{30});
    // The widget lives on the stack, so it is taken out of its subwindow while both still exist.
    f.frame->removeSubWindow(&other);
}

void ArxivTest::detailsFollowTheArchivedBook()
{
    ArchiveFixture f;
    // The catalogue stands on another book with another author sign.
    QVERIFY(f.dm->tBooks->locate(QStringLiteral("CODE_BOOK"), 30));
    TfArxiv* w = f.open<TfArxiv>();
    QVERIFY(f.dm->tBooksArxiv->locate(QStringLiteral("CODE_BOOK"), 10));
    QCOMPARE(w->eAutorSign->currentText(), QStringLiteral("И20"));
    QCOMPARE(w->eAccentCode->text(), QStringLiteral("10"));
    QCOMPARE(w->eIndex->text(), QStringLiteral("22.3"));
    QCOMPARE(columnTexts(w->grAutors), (QStringList{"Иванов И. И.", "Петров П. П."}));
    QCOMPARE(columnTexts(w->grInvNumber), (QStringList{"И-1", "И-2"}));
    QCOMPARE(columnTexts(w->grHeading), QStringList{"Физика"});
    QCOMPARE(columnTexts(w->grSeries), QStringList{"Библиотека студента"});
    QCOMPARE(columnTexts(w->grPredmet), QStringList{"Общая физика"});
    // Only the dataset's cursor moves here, without a click in the grid, and the sign and the
    // lists must follow it.
    QVERIFY(f.dm->tBooksArxiv->locate(QStringLiteral("CODE_BOOK"), 20));
    QCOMPARE(w->eAutorSign->currentText(), QStringLiteral("П30"));
    QCOMPARE(columnTexts(w->grInvNumber), QStringList{"И-20"});
    QVERIFY(w->eIndex->isReadOnly());
}

void ArxivTest::editingAndDeletingAnArchivedBook()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    QVERIFY(f.dm->tBooksArxiv->locate(QStringLiteral("CODE_BOOK"), 20));
    const int row = f.dm->tBooksArxiv->currentRow();
    // The title cell, corrected and left.
    const QModelIndex title = w->GridAllCarts->model()->index(row, 1);
    QVERIFY(w->GridAllCarts->model()->setData(title, QStringLiteral("Алгебра и начала анализа")));
    f.dm->tBooksArxiv->post();
    // Asks the database by SQL instead of reading the dataset, so the correction must really have
    // been stored by post().
    QCOMPARE(f.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 20 and NAME_BOOK = 'Алгебра и начала анализа'"), 1);
    // Down on the last row makes no new archived record.
    f.dm->tBooksArxiv->last();
    w->GridAllCarts->setFocus();
    QTest::keyClick(w->GridAllCarts, Qt::Key_Down);
    QTest::keyClick(w->GridAllCarts, Qt::Key_Insert);
    // Browse means that neither key has opened a new record, which the unchanged count of four
    // confirms.
    QCOMPARE(f.dm->tBooksArxiv->state(), dbkit::DatasetState::Browse);
    QCOMPARE(codes(f.dm->tBooksArxiv).size(), 4);
    // Deleting asks first; "no" keeps the book.
    QVERIFY(f.dm->tBooksArxiv->locate(QStringLiteral("CODE_BOOK"), 20));
    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    f.dialogs.answerConfirm(false);
    QTest::mouseClick(w->DBNavigator1->button(uikit::DbNavigator::Delete), Qt::LeftButton);
    QCOMPARE(f.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 20"), 1);
    f.dialogs.answerConfirm(true);
    QTest::mouseClick(w->DBNavigator1->button(uikit::DbNavigator::Delete), Qt::LeftButton);
    QCOMPARE(f.count("select count(*) from T_BOOKS_ARXIV where CODE_BOOK = 20"), 0);
    // One question per click: the refused deletion and the accepted one.
    QCOMPARE(f.dialogs.count(uikit::ScriptedDialogs::Kind::Confirm), 2);
}

void ArxivTest::printsTheArchiveAsFiltered()
{
    ArchiveFixture f;
    TfArxiv* w = f.open<TfArxiv>();
    typeText(w->EditFilt, QStringLiteral("опт"));
    const auto report = PreviewCapture::run([&] { QTest::mouseClick(w->Print, Qt::LeftButton); });
    // Stops the test when no preview was captured, before the report is dereferenced below.
    QVERIFY(report);
    const QString text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("archive.pdf"));
    QVERIFY2(text.contains(QStringLiteral("Книги в архиве")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Оптика и волны")));
    // Алгебра and Физика are both in the archive, so their absence shows that the report prints
    // the filtered list and not the whole table.
    QVERIFY(!text.contains(QStringLiteral("Алгебра")));
    QVERIFY(!text.contains(QStringLiteral("Физика")));
}

// Supplies main() with an application object and runs the slots in declaration order. The moc
// include below is needed because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ArxivTest)
#include "tst_arxiv.moc"
