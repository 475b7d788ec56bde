// The main menu's command "&Каталожная карточка" on a real catalogue: a new
// card every time, all of them on the one book list.

#include "CardWindowFixture.h"
#include "shell/Main.h"

#include <QMdiArea>
#include <QToolButton>

class MainMenuCardTest : public QObject {
    Q_OBJECT
private slots:
    void init() { f = std::make_unique<CardWindowFixture>(); }
    void cleanup() { f.reset(); }
    void mainMenuOpensANewCardEachTime();

private:
    std::unique_ptr<CardWindowFixture> f;
};

void MainMenuCardTest::mainMenuOpensANewCardEachTime()
{
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.Catalog->trigger();
    TfCatalog* first = fCatalog;
    main.Catalog->trigger();
    QVERIFY(first);
    QVERIFY(fCatalog != first);
    QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
    // Both show the one current book.
    QTest::mouseClick(fCatalog->nBooks->button(uikit::DbNavigator::Last), Qt::LeftButton);
    QCOMPARE(first->eName->text(), QStringLiteral("Химия"));
    QCOMPARE(main.Catalog->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
}

QTEST_MAIN(MainMenuCardTest)
#include "tst_mainmenu.moc"
