// The basket window on a real catalogue: what it lists, putting a book back
// (whole or not at all), removing one for good, printing.

#include "BasketFixture.h"
#include "PreviewCapture.h"

#include "basket_archive/Basket.h"
#include "shell/Main.h"
#include "uikit/DbNavigator.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

// Drives the basket window, mostly by clicks and key presses, and checks the outcome in the grid,
// in SQL counts over the catalogue and basket tables, and in the messages the fixture collects.
// Each test builds its own BasketFixture; most move books into the basket with deleteBook before
// opening a TfBasket. The windows share one dataset, tBooksBask in the data module, so its rows
// and its current row are the same in whichever window is used. Restore and the navigator's Delete
// act on that current row, which is why some tests locate a book first.
class BasketTest : public QObject {
    Q_OBJECT
private slots:
    void designedTexts();
    void restoringTheOnlyBookBringsItBackWhole();
    void aRefusedRestoreChangesNothing();
    void activationShowsBooksDeletedMeanwhile();
    void purgeDeletesTheDocumentInsideBasaOnly();
    void emptyBasketRestoresNothingAndPrintsNoRows();
    void printsTheBasketAndTwoWindowsShareIt();
    void menuAndCardOpenNewWindows();
};

void BasketTest::designedTexts()
{
    BasketFixture f;
    TfBasket* w = f.open<TfBasket>();
    // The global follows the window: it is set on opening and must be null again after the delete
    // at the end.
    QCOMPARE(fBasket, w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Корзина"));
    QCOMPARE(w->size(), QSize(703, 311));
    QCOMPARE(w->Restore->text(), QStringLiteral("Восстановить запись"));
    QCOMPARE(w->Restore->toolTip(), QStringLiteral("Восстановить запись в картотеке"));
    QCOMPARE(w->BitBtn1->text(), QStringLiteral("Печать"));
    QCOMPARE(w->BitBtn1->toolTip(), QStringLiteral("Отчистить корзину"));
    using B = uikit::DbNavigator;
    QCOMPARE(w->nBask->visibleButtons(), B::First | B::Prior | B::Next | B::Last | B::Delete);
    // The trailing space belongs to the expected hint, as QCOMPARE compares strings exactly.
    QCOMPARE(w->nBask->hint(B::Prior), QStringLiteral("Предыдущая запись "));
    QCOMPARE(w->nBask->hint(B::Delete), QStringLiteral("Удалить запись"));
    // Only the first four headers are compared, so columns added after them don't fail this test.
    QCOMPARE(headerTexts(w->grBasket).mid(0, 4),
             (QStringList{"Дата", "Название книги", "Издательство", "Издание"}));
    QCOMPARE(w->grBasket->columnWidth(1), 195);
    delete w;
    QVERIFY(!fBasket);
}

void BasketTest::restoringTheOnlyBookBringsItBackWhole()
{
    BasketFixture f;
    // Read before the deletion, while the row is still in T_BOOKS; the last check compares it with
    // the restored one.
    const QVariant date = f.value("select DATA from T_BOOKS where CODE_BOOK = 10");
    f.deleteBook(10);
    QCOMPARE(f.count("select count(*) from T_BOOKS where CODE_BOOK = 10"), 0);
    TfBasket* w = f.open<TfBasket>();
    QCOMPARE(columnTexts(w->grBasket, 1), QStringList{"Физика"});

    // Enter on the focused button restores, as a click does.
    w->Restore->setFocus();
    QTest::keyClick(w->Restore, Qt::Key_Return);
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(columnTexts(w->grBasket, 1), QStringList{});
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK"), 0);
    // One count checks several columns together: it is 1 only if the row is back with its
    // document, pages and index intact, and 0 if one of them was lost.
    QCOMPARE(f.count("select count(*) from T_BOOKS where CODE_BOOK = 10 and NAME_DIR = 'Basa/10.txt' "
                     "and AMOUNT_PAGES = 320 and INDE_ = '22.3'"),
             1);
    // A restore that brought back the T_BOOKS row alone would give 0 in these link tables.
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK where CODE_BOOK = 10"), 2);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER where CODE_BOOK = 10"), 2);
    QCOMPARE(f.count("select count(*) from T_BETW_HEADING where CODE_BOOK = 10"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_SERIES where CODE_BOOK = 10"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_PREDMET where CODE_BOOK = 10"), 1);
    // The catalogue list shows it again, with the date it was first entered.
    QVERIFY(codes(f.dm->tBooks).contains(10));
    QCOMPARE(f.value("select DATA from T_BOOKS where CODE_BOOK = 10"), date);
}

void BasketTest::aRefusedRestoreChangesNothing()
{
    BasketFixture f;
    // Must come before the inserts below: while book 20 is in the catalogue it holds И-20, and the
    // same unique index would refuse book 40.
    f.deleteBook(20);
    // Another book takes the inventory number meanwhile: the catalogue's
    // unique index refuses the fourth statement.
    f.dm->runStatements({QStringLiteral("insert into T_BOOKS (CODE_BOOK, NAME_BOOK) values (40, 'Геометрия')"),
                         QStringLiteral("insert into T_BETW_INV_NUMBER values (40, 'И-20')")});
    TfBasket* w = f.open<TfBasket>();
    QTest::mouseClick(w->Restore, Qt::LeftButton);
    QCOMPARE(f.errors().size(), 1);
    // Which book, which number, that nothing was restored; the server's text below.
    QVERIFY2(f.errors()[0].startsWith(QStringLiteral("Книга «Алгебра» не восстановлена: инвентарный номер И-20 уже "
                                                     "есть у другой книги каталога. Ничего не восстановлено")),
             qPrintable(f.errors()[0]));
    // A blank line parts the explanation from the server's text, whose wording is not compared.
    QVERIFY(f.errors()[0].contains(QStringLiteral("\n\n")));
    // The refusal comes at the fourth statement, after three have run. No catalogue row here, with
    // the basket rows still there below, shows those three were undone too.
    QCOMPARE(f.count("select count(*) from T_BOOKS where CODE_BOOK = 20"), 0);
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK where CODE_BOOK = 20"), 1);
    QCOMPARE(f.count("select count(*) from T_BETW_INV_NUMBER_BASK where CODE_BOOK = 20"), 1);
    QCOMPARE(columnTexts(w->grBasket, 1), QStringList{"Алгебра"});
}

void BasketTest::activationShowsBooksDeletedMeanwhile()
{
    BasketFixture f;
    TfBasket* basket = f.open<TfBasket>();
    TfBasket* other = f.open<TfBasket>();
    // The windows open on an empty basket, so the row expected below can't have been read at
    // opening.
    QCOMPARE(columnTexts(basket->grBasket, 1), QStringList{});
    f.deleteBook(30);
    f.activate(basket);
    QCOMPARE(columnTexts(basket->grBasket, 1), QStringList{"Химия"});
    // Both windows show the one basket list.
    QCOMPARE(columnTexts(other->grBasket, 1), QStringList{"Химия"});
    // The row the librarian was on stays current across activations.
    f.deleteBook(10);
    // Activation re-reads the list; without it locate might not find book 10, deleted just before.
    f.activate(other);
    QVERIFY(f.dm->tBooksBask->locate(QStringLiteral("CODE_BOOK"), 10));
    f.activate(basket);
    QCOMPARE(f.dm->tBooksBask->field(QStringLiteral("CODE_BOOK"))->asInt(), 10);
}

void BasketTest::purgeDeletesTheDocumentInsideBasaOnly()
{
    BasketFixture f;
    // The folder is appended without a separator, so programDir has to end with a slash.
    const QString inBasa = f.db.programDir + QStringLiteral("Basa/10.txt");
    // Lies in the program's directory but beside Basa, so a check against the program's directory
    // alone would not pass this test.
    const QString outside = f.db.programDir + QStringLiteral("outside.txt");
    for (const QString& path : {inBasa, outside}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("документ");
    }
    QFile::setPermissions(inBasa, QFile::ReadOwner);  // read-only, as attached
    // The card stores the copy's full path.
    f.dm->runStatements({QStringLiteral("update T_BOOKS set NAME_DIR = '%1' where CODE_BOOK = 10").arg(inBasa),
                         QStringLiteral("update T_BOOKS set NAME_DIR = '%1' where CODE_BOOK = 20").arg(outside)});
    // The updates went past the open dataset; reopening it makes it read the new NAME_DIR values
    // before the books are deleted.
    f.dm->tBooks->close();
    f.dm->tBooks->open();
    f.deleteBook(10);
    f.deleteBook(20);
    TfBasket* w = f.open<TfBasket>();
    for (int code : {10, 20}) {
        QVERIFY(f.dm->tBooksBask->locate(QStringLiteral("CODE_BOOK"), code));
        // Queued before the click, because the question is asked while the click is being handled;
        // each pass needs its own answer.
        f.dialogs.answerConfirm(true);
        QTest::mouseClick(w->nBask->button(uikit::DbNavigator::Delete), Qt::LeftButton);
    }
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(f.count("select count(*) from T_BOOKS_BASK"), 0);
    QCOMPARE(f.count("select count(*) from T_AUTORS_BOOK_BASK"), 0);
    QVERIFY(!QFile::exists(inBasa));
    // Book 20's record is gone for good as well, yet its file stays.
    QVERIFY(QFile::exists(outside));
}

void BasketTest::emptyBasketRestoresNothingAndPrintsNoRows()
{
    BasketFixture f;
    TfBasket* w = f.open<TfBasket>();
    const int books = f.count("select count(*) from T_BOOKS");
    QTest::mouseClick(w->Restore, Qt::LeftButton);
    QVERIFY(f.errors().isEmpty());
    QCOMPARE(f.count("select count(*) from T_BOOKS"), books);
    // The click runs inside the capture, which hands back the report that the click produced.
    const auto report = PreviewCapture::run([&] { QTest::mouseClick(w->BitBtn1, Qt::LeftButton); });
    QVERIFY(report);
    QCOMPARE(report->title, TfBasket::kPrintTitle);
    QCOMPARE(PreviewCapture::csvLines(*report).size(), 1);  // the column header only
}

void BasketTest::printsTheBasketAndTwoWindowsShareIt()
{
    BasketFixture f;
    f.deleteBook(10);
    f.deleteBook(30);
    f.open<TfBasket>();
    TfBasket* w = f.open<TfBasket>();
    const auto report = PreviewCapture::run([&] { QTest::mouseClick(w->BitBtn1, Qt::LeftButton); });
    QVERIFY(report);
    const QStringList lines = PreviewCapture::csvLines(*report);
    // The column header and two books.
    QCOMPARE(lines.size(), 3);
    // Searching the joined lines leaves the order of the books open, while the fragment still
    // fixes the order of the values within a row.
    QVERIFY(lines.join('\n').contains(QStringLiteral("Физика,Наука,2-е изд.,1999")));
    QVERIFY(lines.join('\n').contains(QStringLiteral("Химия")));
    const QString text = PreviewCapture::pdfText(*report, f.db.programDir + QStringLiteral("basket.pdf"));
    QVERIFY2(text.contains(QStringLiteral("Книги в корзине")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Физика")));
}

void BasketTest::menuAndCardOpenNewWindows()
{
    BasketFixture f;
    TMainForm main;
    main.N2->trigger();
    main.N2->trigger();
    QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
    // subWindowList gives creation order by default, so last() is the window of the second
    // trigger.
    QVERIFY(qobject_cast<TfBasket*>(main.mdiArea()->subWindowList().last()->widget()));
    // The loop walks a returned copy of the list, so deleting windows doesn't disturb it.
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        delete s;
}

// The Q_OBJECT class is defined in this .cpp, so its moc output is included here, after the class.
QTEST_MAIN(BasketTest)
#include "tst_basket.moc"
