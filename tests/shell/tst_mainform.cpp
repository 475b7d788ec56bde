// The main window's menu as the librarian sees it (captions, shortcuts,
// order), the About box, and "&Выход".

#include "ShellTest.h"
#include "shell/About.h"
#include "shell/Main.h"

#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

// Every item as "menu > caption | shortcut | name", in menu order.
void walk(const QList<QAction*>& actions, const QString& path, QStringList& out)
{
    for (QAction* a : actions) {
        // "Сервис" holds the added commands; its own test checks where it sits.
        if (a->objectName() == QLatin1String("Service1"))
            continue;
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        // The item goes in ahead of its submenu, so a parent row precedes its children. An action
        // without a shortcut leaves nothing between the bars, as in "Помо&щь |  | Help1".
        // PortableText keeps the shortcut the same under every system language.
        out << QStringLiteral("%1%2 | %3 | %4")
                   .arg(path, caption, a->shortcut().toString(QKeySequence::PortableText), a->objectName());
        // The caption joins the path with its ampersand kept, so the children of "Фор&мы" start
        // with "Фор&мы > ".
        if (QMenu* sub = a->menu())
            walk(sub->actions(), path + caption + QStringLiteral(" > "), out);
    }
}

} // namespace

// Each test builds its own TMainForm directly instead of going through Startup, so menu, About box
// and exit are checked on the window alone.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void menu();
    void itemsWithoutAWindowDoNothing();
    void aboutBoxIsNewAndModalEachTime();
    void exitClosesTheMainWindow();
};

void MainFormTest::menu()
{
    TMainForm main;
    // The constructor itself has to set the global MainForm; nothing in the test assigns it.
    QCOMPARE(MainForm, &main);
    QCOMPARE(main.windowTitle(), QStringLiteral("Библиотека"));
    QStringList items;
    walk(main.MainMenu1->actions(), QString(), items);
    const QStringList expected = {
        "Фор&мы | Ctrl+M | File1",
        "Фор&мы > &Каталожная карточка | Ctrl+K | Catalog",
        "Фор&мы > &Поиск | Ctrl+P | Find",
        "Фор&мы > &Факультет | Ctrl+F | N5",
        "Фор&мы > Книга суммарного &учета | Ctrl+U | N6",
        "Фор&мы > &Регистрационная и инвентарная книга | Ctrl+R | N3",
        "Фор&мы > Кор&зина | Ctrl+O | N2",
        "Фор&мы > &Архив | Ctrl+A | N4",
        "Фор&мы > &Настройка |  | N7",
        "Фор&мы > - |  | N1",
        "Фор&мы > &Выход | Ctrl+E | FileExitItem",
        "Справочники |  | N8",
        "Справочники > Издательство |  | NbAddPublishing",
        "Справочники > Издание |  | NbAddIssue",
        "Справочники > Год издания |  | NbAddYear",
        "Справочники > Автор |  | NbNewAutor",
        "Справочники > Категория автора |  | NbKategAutor",
        "Справочники > Авторский знак |  | NbAddAutorSing",
        "Справочники > Рубрика |  | NbAddHeading",
        "Справочники > Серия |  | NbAddSeries",
        "Справочники > Предмет |  | NbPredmet",
        "Помо&щь |  | Help1",
        "Помо&щь > &О программе |  | HelpAboutItem",
    };
    QCOMPARE(items, expected);
    // The one added item stands between the reference lists and the help.
    const QList<QAction*> top = main.MainMenu1->actions();
    // menuAction() is the action that stands for a submenu in its parent, which makes the two
    // positions comparable. walk() skipped Service1, so the list above says nothing about its
    // place.
    QCOMPARE(top.indexOf(main.Service1->menuAction()), top.indexOf(main.N8->menuAction()) + 1);
    QCOMPARE(main.Service1->title(), QStringLiteral("&Сервис"));
    // Every command of "Сервис" has a letter of its own, underlined.
    QStringList letters;
    for (QAction* a : main.Service1->actions()) {
        if (a->isSeparator())
            continue;
        const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
        // The ampersand needs a character after it: in a caption that ends with "&", amp + 1
        // equals the size and the check fails.
        QVERIFY2(amp >= 0 && amp + 1 < a->text().size(), qPrintable(a->text()));
        // Lower case makes "&А" and "&а" count as the same letter, since a mnemonic ignores case.
        const QString letter = a->text().mid(amp + 1, 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(a->text()));
        letters << letter;
    }
}

void MainFormTest::itemsWithoutAWindowDoNothing()
{
    TMainForm main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QWidgetList before = QApplication::topLevelWidgets();
    // The submenu's own shortcut opens no window.
    QTest::keyClick(&main, Qt::Key_M, Qt::ControlModifier);
    // Runs the event loop for a moment, so that a window whose opening was merely queued by the
    // key would exist before the lists are compared.
    QTest::qWait(20);
    QVERIFY(main.isVisible());
    QVERIFY(main.mdiArea()->subWindowList().isEmpty());
    QCOMPARE(QApplication::topLevelWidgets(), before);
    QVERIFY(!QApplication::activePopupWidget());
}

void MainFormTest::aboutBoxIsNewAndModalEachTime()
{
    TMainForm main;
    main.show();
    QList<TAboutBox*> seen;
    for (int i = 0; i < 2; ++i) {
        bool inspected = false;
        // trigger() blocks while the box is open, so the checks are queued beforehand and run
        // inside the box's own event loop.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box, AboutBox);
            seen << box;
            QCOMPARE(box->windowTitle(), QStringLiteral("О программе"));
            QCOMPARE(box->size(), QSize(300, 214));
            QCOMPARE(box->ProductName->text(), QStringLiteral("Библиотека"));
            QCOMPARE(box->Version->text(), QStringLiteral("Версия 2.0"));
            QVERIFY(!box->Image1->pixmap().isNull());
            QCOMPARE(box->OKButton->text(), QStringLiteral("OK"));
            QVERIFY(box->OKButton->isDefault());
            QCOMPARE(box->focusWidget(), box->OKButton);
            QVERIFY(box->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
            // Reached only when the checks above passed: a failing one returns from the lambda
            // alone, and the outer function learns of it through this flag.
            inspected = true;
            QTest::mouseClick(box->OKButton, Qt::LeftButton);
        });
        main.HelpAboutItem->trigger();  // returns when the box is closed
        QVERIFY(inspected);
        // The global still points to the box after it closes; the box is hidden at this point, not
        // yet destroyed.
        QVERIFY(!AboutBox->isVisible());
    }
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0] != seen[1]);
}

void MainFormTest::exitClosesTheMainWindow()
{
    // Created with new because WA_DeleteOnClose makes Qt delete the window, which must not happen
    // to an object on the stack.
    auto* main = new TMainForm;
    main->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TMainForm> guard = main;
    main->show();
    QSignalSpy closed(main, &TMainForm::closed);
    main->FileExitItem->trigger();
    QCOMPARE(closed.count(), 1);
    // The signal arrives during trigger(), but Qt defers the deletion to the event loop, so the
    // guard is polled until it turns null.
    QTRY_VERIFY(!guard);
}

SHELL_TEST_MAIN(MainFormTest)
#include "tst_mainform.moc"
