/*
 * Drives the application's main window through its menus, dialogs and forms and saves a numbered
 * PNG of each step. While the object exists it also answers for uikit::Dialogs: messages go to
 * stderr, questions get a no and login dialogs accept themselves, so nothing waits for a person.
 * walk() triggers an action, lets events run in settle() and then calls shoot(). Where a dialog
 * blocks that sequence, a timer set beforehand takes the picture and closes it. MainForm must
 * exist before walk(), which ends by queuing the close of the main window.
 */
#include "ScreenshotTour.h"

#include "backup/TfBackup.h"
#include "labels/TfLabels.h"
#include "forms/Add.h"
#include "shell/About.h"
#include "shell/Main.h"
#include "shell/setup.h"
#include "uikit/LoginDialog.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

ScreenshotTour::ScreenshotTour(const QString& directory) : m_dir(directory)
{
    // Creates the directory itself along with any missing parents.
    m_dir.mkpath(QStringLiteral("."));
    uikit::Dialogs::setInstance(this);
}

// Unregisters the tour, so that uikit::Dialogs is not left pointing at a destroyed object.
ScreenshotTour::~ScreenshotTour()
{
    uikit::Dialogs::setInstance(nullptr);
}

// Prefers the whole screen, which shows windows in their surroundings, and grabs the fallback
// widget where the platform gives no screen picture. A failed save is reported and the tour goes
// on.
void ScreenshotTour::shoot(const QString& name, QWidget* fallback)
{
    QPixmap picture;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        picture = screen->grabWindow(0);
    if (picture.isNull() && fallback)
        picture = fallback->grab();
    // The counter is padded to two digits so that files sort in the order taken, as in
    // 01-splash.png and 02-main.png. A number is used up even if saving fails.
    const QString file = m_dir.filePath(QStringLiteral("%1-%2.png").arg(++m_count, 2, 10, QLatin1Char('0')).arg(name));
    if (!picture.save(file))
        std::fprintf(stderr, "screenshot: cannot save %s\n", qPrintable(file));
}

// Waits at least ms while events keep running; a plain sleep would hold up the painting and the
// timers that the pictures depend on.
void ScreenshotTour::settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The timer captures this, so the tour must still exist when it fires, and events must be
// processed by then.
void ScreenshotTour::scheduleSplash(int afterMs)
{
    QTimer::singleShot(afterMs, qApp, [this] { shoot(QStringLiteral("splash"), QApplication::activeWindow()); });
}

void ScreenshotTour::walk()
{
    TMainForm* main = MainForm;
    settle(800);
    shoot(QStringLiteral("main"), main);

    for (QMenu* menu : {main->File1, main->N8, main->Service1, main->Help1}) {
        if (!menu->menuAction()->isVisible())
            continue;
        // Opens the menu without a blocking exec(), so the walk can go on to picture and hide it.
        main->MainMenu1->setActiveAction(menu->menuAction());
        settle(400);
        shoot(QStringLiteral("menu-") + menu->objectName(), menu);
        menu->hide();
        settle(200);
    }

    // Set before the trigger because the dialog holds up the code below until it is closed. The
    // timer fires inside the dialog's own event loop, and accept() lets the walk continue.
    QTimer::singleShot(600, qApp, [this] {
        shoot(QStringLiteral("about"), AboutBox);
        if (AboutBox)
            AboutBox->accept();
    });
    main->HelpAboutItem->trigger();

    const QStringList lists = {"publishers", "editions", "years",   "authors",  "categories",
                               "signs",      "headings", "series", "subjects", "faculties"};
    for (int i = 0; i < lists.size(); ++i) {
        // The position in lists is cast to RefList, so the names must stay in the order of that
        // enumeration or the pictures get wrong names.
        TfAdd* editor = TfAdd::open(TfAdd::RefList(i), main->mdiArea());
        settle(500);
        shoot(QStringLiteral("add-") + lists[i], editor);
        if (editor->subWindow())
            editor->subWindow()->close();
        settle(200);
    }

    // Every window of the menu "Формы" in the frame (the setup dialog and
    // the exit apart), each page of its page controls.
    for (QAction* command : main->File1->actions()) {
        if (command->isSeparator() || command == main->N7 || command == main->FileExitItem)
            continue;
        // trigger() does not return the window it opened, so new ones are found by comparing the
        // lists before and after. A command that opens several windows has each of them visited.
        const QList<QMdiSubWindow*> before = main->mdiArea()->subWindowList();
        command->trigger();
        settle(800);
        for (QMdiSubWindow* window : main->mdiArea()->subWindowList())
            if (!before.contains(window))
                visit(command->objectName(), window, main);
    }

    // The added commands of "Сервис": labels (with their preview) and backup.
    if (auto* labels = main->Service1->findChild<QAction*>(QStringLiteral("ServiceLabels"))) {
        labels->trigger();
        settle(500);
        if (auto* window = main->findChild<TfLabels*>()) {
            shoot(QStringLiteral("service-labels"), window);
            window->rbList->setChecked(true);
            window->bPreview->click();
            settle(800);
            shoot(QStringLiteral("service-labels-preview"), window->preview());
            if (window->preview())
                window->preview()->close();
            window->bCloseClick();
            settle(200);
        }
    }
    if (auto* backup = main->Service1->findChild<QAction*>(QStringLiteral("ServiceBackup"))) {
        backup->trigger();
        settle(500);
        if (auto* window = main->findChild<TfBackup*>()) {
            shoot(QStringLiteral("service-backup"), window);
            window->bBackup->click();
            settle(300);
            shoot(QStringLiteral("service-backup-done"), window);
            window->bCloseClick();
            settle(200);
        }
    }

    // No timer is set here, unlike for the about box: this step relies on the trigger returning
    // while the setup window is still open.
    main->N7->trigger();
    settle(500);
    shoot(QStringLiteral("setup"), fSetup);
    if (fSetup)
        fSetup->close();

    // Queued instead of called directly, so walk() returns to its caller before the main window
    // closes.
    QTimer::singleShot(0, main, &QWidget::close);
}

// The first picture shows the window as opened; the other pages follow with a number. Three pages
// with the first one shown give name, name-1 and name-2.
void ScreenshotTour::visit(const QString& name, QMdiSubWindow* window, QWidget* frame)
{
    shoot(name, frame);
    int shot = 0;
    for (QTabWidget* pages : window->findChildren<QTabWidget*>()) {
        const int shown = pages->currentIndex();
        for (int page = 0; page < pages->count(); ++page) {
            // Visibility is tested for each page, since a page control nested in another one's
            // hidden page would only repeat the same picture.
            if (page == shown || !pages->isVisible())
                continue;
            pages->setCurrentIndex(page);
            settle(400);
            shoot(QStringLiteral("%1-%2").arg(name).arg(++shot), frame);
        }
        // Goes back to the page shown at first, so that the next page control is met in the
        // window's original state.
        pages->setCurrentIndex(shown);
    }
    window->close();
    settle(200);
}

void ScreenshotTour::message(QWidget*, const QString& caption, const QString& text)
{
    std::fprintf(stderr, "message [%s]: %s\n", qPrintable(caption), qPrintable(text));
}

void ScreenshotTour::error(QWidget*, const QString& caption, const QString& text)
{
    std::fprintf(stderr, "error [%s]: %s\n", qPrintable(caption), qPrintable(text));
}

// Answers no to everything, so a step that asks for confirmation first is not carried out by the
// tour.
bool ScreenshotTour::confirm(QWidget*, const QString& caption, const QString& text)
{
    std::fprintf(stderr, "question [%s]: %s -> no\n", qPrintable(caption), qPrintable(text));
    return false;
}

std::optional<QString> ScreenshotTour::password(QWidget* parent, const QString& databaseName,
                                                const QString& userName)
{
    const std::unique_ptr<uikit::LoginDialog> dialog = createLoginDialog(databaseName, userName, parent);
    // exec() blocks until the dialog is closed, so the timer is set first. Capturing the local
    // pointer by reference works because exec() returns before it goes out of scope.
    QTimer::singleShot(700, dialog.get(), [this, &dialog] {
        shoot(QStringLiteral("login"), dialog.get());
        dialog->accept();
    });
    dialog->exec();
    // The password comes from the environment whatever the dialog holds. An unset variable gives
    // an empty string, not an empty optional.
    return qEnvironmentVariable("ISC_PASSWORD");
}

// A librarian's login (the user name editable): pictured and accepted as
// offered, like the password dialog above.
std::optional<uikit::Dialogs::Login> ScreenshotTour::login(QWidget* parent, const QString& databaseName,
                                                           const QString& userName)
{
    const std::unique_ptr<uikit::LoginDialog> dialog = createLoginDialog(databaseName, userName, parent, true);
    QTimer::singleShot(700, dialog.get(), [this, &dialog] {
        shoot(QStringLiteral("login"), dialog.get());
        dialog->accept();
    });
    dialog->exec();
    // Here the user name is taken from the dialog, with blanks trimmed, and only the password from
    // the environment.
    return Login{dialog->userName().trimmed(), qEnvironmentVariable("ISC_PASSWORD")};
}
