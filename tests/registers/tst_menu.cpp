// The main menu opens a new register or summary book window each time.

#include "RegistersFixture.h"
#include "registers/Book.h"
#include "registers/SumBook.h"
#include "shell/Main.h"

#include <QMdiArea>
#include <QMdiSubWindow>

class TstMenu : public QObject {
    Q_OBJECT
private slots:
    void eachUseOpensANewWindow();
};

void TstMenu::eachUseOpensANewWindow()
{
    // Declared before the main window, so C++ destroys it after the main window.
    RegistersFixture f;
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(main.N6->text(), "Книга суммарного &учета");
    QCOMPARE(main.N3->text(), "&Регистрационная и инвентарная книга");
    // Each action fires twice in a row. A handler that raised an open window instead of making one
    // would leave a count of 1 below.
    for (QAction* item : {main.N6, main.N6, main.N3, main.N3})
        item->trigger();
    int sumBooks = 0;
    int books = 0;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList()) {
        // The cast gives null for another class, and the comparison adds 0 or 1.
        sumBooks += qobject_cast<TfSumBook*>(sub->widget()) != nullptr;
        books += qobject_cast<TfBook*>(sub->widget()) != nullptr;
        // Fixed size, centred in the frame.
        QCOMPARE(sub->widget()->size(), qobject_cast<TfBook*>(sub->widget()) ? QSize(773, 485) : QSize(773, 432));
    }
    QCOMPARE(sumBooks, 2);
    QCOMPARE(books, 2);
    QVERIFY(f.errors().isEmpty());
    main.mdiArea()->closeAllSubWindows();
    // Polled because closed windows may leave the list only once the event loop has run.
    QTRY_VERIFY(main.mdiArea()->subWindowList().isEmpty());
}

QTEST_MAIN(TstMenu)
#include "tst_menu.moc"
