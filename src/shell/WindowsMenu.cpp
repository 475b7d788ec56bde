/*
 * Adds a submenu that lists the frame's child windows and offers to arrange or close them. Its
 * content is rebuilt whenever it is about to show, so titles, numbers and the check mark match the
 * frame at that moment.
 */
#include "shell/WindowsMenu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

QMenu* addWindowsMenu(QMenu* service, QMdiArea* frame)
{
    QMenu* menu = service->addMenu(QStringLiteral("&Окна"));
    menu->setObjectName(QStringLiteral("ServiceWindows"));
    menu->menuAction()->setObjectName(QStringLiteral("ServiceWindows"));
    // Filled each time it opens: windows come and go.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, frame] {
        // Also deletes the actions of the previous showing, which the menu owns, and their
        // connections with them.
        menu->clear();
        const QList<QMdiSubWindow*> windows = frame->subWindowList();
        const auto arrange = [&](const char* name, const QString& caption, void (QMdiArea::*how)()) {
            QAction* a = menu->addAction(caption);
            a->setObjectName(QString::fromLatin1(name));
            a->setEnabled(!windows.isEmpty());
            QObject::connect(a, &QAction::triggered, frame, how);
        };
        arrange("WindowsCascade", QStringLiteral("&Каскадом"), &QMdiArea::cascadeSubWindows);
        arrange("WindowsTile", QStringLiteral("&Мозаикой"), &QMdiArea::tileSubWindows);
        arrange("WindowsCloseAll", QStringLiteral("&Закрыть все"), &QMdiArea::closeAllSubWindows);
        if (windows.isEmpty())
            return;
        menu->addSeparator();
        for (int i = 0; i < windows.size(); ++i) {
            QMdiSubWindow* sub = windows[i];
            // The first nine windows get a digit as access key, "&1 " to "&9 "; the tenth is plain
            // "10 ", since an access key is a single character.
            const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
            QAction* a = menu->addAction(number + sub->windowTitle());
            a->setCheckable(true);
            a->setChecked(sub == frame->activeSubWindow());
            QObject::connect(a, &QAction::triggered, frame, [frame, sub] {
                // The window may have gone since the menu was filled. The pointer is just compared
                // until the frame confirms it still holds that window.
                if (frame->subWindowList().contains(sub)) {
                    // Brings a minimized window back to its normal size before it is activated.
                    sub->showNormal();
                    frame->setActiveSubWindow(sub);
                }
            });
        }
    });
    return menu;
}
