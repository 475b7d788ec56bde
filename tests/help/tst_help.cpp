// The guide as F1 shows it: the built guide holds every window's page and
// anchor, and F1 pressed in each window the menus open shows that window's
// page; a window that names no page fails here, not in a librarian's hands.

#include "DataModuleFixture.h"
#include "help/F1Key.h"
#include "help/HelpTopics.h"
#include "help/HelpWindow.h"
#include "shell/Main.h"
#include "uikit/Dialogs.h"
#include "uikit/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

namespace {

// Cuts a page name at its first #: "backup.html#restore" gives "backup.html", and a name without
// an anchor comes back whole.
QString pageWithoutAnchor(const QString& page)
{
    return page.section(QLatin1Char('#'), 0, 0);
}

// The page the help window shows after F1 in `w`.
QString pressF1(QWidget* w)
{
    // The key goes to the widget that holds the window's focus, as a real key press would; a
    // window with no focus widget gets the key itself.
    QWidget* target = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(target, Qt::Key_F1);
    QApplication::processEvents();
    auto* help = QApplication::topLevelWidgets().isEmpty() ? nullptr : [] {
        // The help window is looked up by object name and must be visible, so one that was closed
        // but still exists is not mistaken for an answer to this key press.
        for (QWidget* t : QApplication::allWidgets())
            if (t->objectName() == QLatin1String("fHelp") && t->isVisible())
                return static_cast<help::HelpWindow*>(t);
        return static_cast<help::HelpWindow*>(nullptr);
    }();
    // A readable marker instead of an empty string, so a failed comparison says what went wrong.
    if (!help)
        return QStringLiteral("<no help window>");
    const QString page = help->currentPage();
    // Closed before returning, so that the next call cannot read the page left by this one.
    help->close();
    QApplication::processEvents();
    return page;
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void guideHoldsEveryTopic();
    void helpWindowHasContentsIndexAndSearch();
    void f1ShowsThePageOfEachWindow();

private:
    // A member, so the directory outlives every test function and is removed with the test object.
    QTemporaryDir m_cache;
};

void HelpTest::initTestCase()
{
    // The engine's collection and search index go to a cache of this run.
    qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
    // When initTestCase fails, Qt Test skips the other functions, so a missing guide gives this
    // one message.
    QVERIFY2(!help::HelpWindow::guideFile().isEmpty(), "the guide is not built beside the program");
}

void HelpTest::guideHoldsEveryTopic()
{
    help::HelpWindow window(help::HelpWindow::guideFile());
    QVERIFY(window.hasGuide());
    QVERIFY(window.hasPage(help::contentsPage()));
    QVERIFY(!window.hasPage(QStringLiteral("no-such-page.html")));
    for (const help::Topic& t : help::topics()) {
        QVERIFY2(window.hasPage(t.page), qPrintable(t.window + QStringLiteral(": ") + t.page));
        // Takes what follows the first #: "backup.html#restore" gives "restore". A topic without #
        // gives an empty string, and its page check above is enough.
        const QString anchor = t.page.section(QLatin1Char('#'), 1);
        if (anchor.isEmpty())
            continue;
        // The anchor is searched for in the browser's current document, so the page has to be
        // opened first.
        window.openPage(t.page);
        QVERIFY2(window.browser->document()->toHtml().contains(QStringLiteral("name=\"%1\"").arg(anchor)),
                 qPrintable(t.window + QStringLiteral(": no anchor ") + anchor));
    }
}

void HelpTest::helpWindowHasContentsIndexAndSearch()
{
    help::HelpWindow window(help::HelpWindow::guideFile());
    QCOMPARE(window.tabs->count(), 3);
    // tabText keeps the ampersand that marks the shortcut letter, so these comparisons fix the
    // shortcuts as well as the words.
    QCOMPARE(window.tabs->tabText(0), QStringLiteral("&Содержание"));
    QCOMPARE(window.tabs->tabText(1), QStringLiteral("&Указатель"));
    QCOMPARE(window.tabs->tabText(2), QStringLiteral("П&оиск"));
    window.openPage(QStringLiteral("backup.html#restore"));
    QCOMPARE(window.currentPage(), QStringLiteral("backup.html#restore"));
    QVERIFY(window.browser->toPlainText().contains(QStringLiteral("Восстановление")));
    // An unknown page falls back to the contents rather than a blank window.
    window.openPage(QStringLiteral("missing.html"));
    QCOMPARE(window.currentPage(), help::contentsPage());
}

void HelpTest::f1ShowsThePageOfEachWindow()
{
    DataModuleFixture db;
    DM_frm = &db.start();
    uikit::ScriptedDialogs dialogs;
    uikit::Dialogs::setInstance(&dialogs);
    auto* main = new TMainForm;
    help::installF1(main);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));

    QCOMPARE(pressF1(main), help::pageFor(main));

    QStringList seen;
    QList<QAction*> actions;
    // Gathers the plain commands of three menus. Separators and entries that open a submenu are
    // left out, as are two commands named here, which the loop below never triggers.
    for (QMenu* menu : {main->File1, main->N8, main->Service1})
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->menu() && a->objectName() != QLatin1String("FileExitItem") &&
                a->objectName() != QLatin1String("ServiceGuide"))
                actions << a;
    for (QAction* a : actions) {
        // The top-level windows that exist before the command runs; whatever is not in this set
        // afterwards is new. The list is held in a variable so that both iterators come from the
        // same copy.
        const QSet<QWidget*> before = [] {
            const QList<QWidget*> all = QApplication::topLevelWidgets();
            return QSet<QWidget*>(all.begin(), all.end());
        }();
        // MDI children are not top-level widgets, so they are noticed by a growing count instead.
        const int children = main->mdiArea()->subWindowList().size();
        QString modalPage, modalName;
        // A command that opens a modal dialog returns only when it closes:
        // F1 is pressed inside it, then it is closed.
        QTimer::singleShot(0, [&] {
            // If the command opens no modal dialog, the timer fires in processEvents below, finds
            // nothing, and modalName stays empty. Either way it runs while the locals it captured
            // still exist.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalName = modal->objectName();
                modalPage = pressF1(modal);
                modal->close();
            }
        });
        a->trigger();
        QApplication::processEvents();
        QWidget* opened = nullptr;
        // subWindowList returns windows in creation order by default, so the last one is the
        // newest.
        if (main->mdiArea()->subWindowList().size() > children)
            opened = main->mdiArea()->subWindowList().last()->widget();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (!opened && !before.contains(t) && t->isVisible() && t->objectName() != QLatin1String("fHelp"))
                opened = t;
        QString name, page;
        // A modal dialog is already closed here, so what the timer stored is used. A modal without
        // an object name would fall into the other branch.
        if (!modalName.isEmpty()) {
            name = modalName;
            page = modalPage;
        } else {
            QVERIFY2(opened, qPrintable(a->objectName() + QStringLiteral(" opened no window")));
            name = opened->objectName();
            page = pressF1(opened);
        }
        const auto topic = std::find_if(help::topics().begin(), help::topics().end(),
                                        [&](const help::Topic& t) { return t.window == name; });
        QVERIFY2(topic != help::topics().end(),
                 qPrintable(QStringLiteral("window %1 (from %2) names no page of the guide").arg(name, a->objectName())));
        // Anchors are dropped on both sides, so a window whose topic points into the middle of a
        // page passes if the right page is shown.
        QCOMPARE(pageWithoutAnchor(page), pageWithoutAnchor(topic->page));
        if (!name.isEmpty() && opened && opened != main)
            opened->close();
        QApplication::processEvents();
        seen << name;
    }
    // Guards against a loop that passes because the menus yielded too little.
    QVERIFY(seen.contains(QStringLiteral("fCatalog")));
    QVERIFY(seen.contains(QStringLiteral("fAdd")));
    // The form goes first, while the dialogs and the database fixture still exist; then the two
    // globals let go of locals that end with this function.
    delete main;
    uikit::Dialogs::setInstance(nullptr);
    DM_frm = nullptr;
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
