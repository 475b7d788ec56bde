/*
 * Fills the service menu with the added features and runs their work at program exit. Most items
 * go through command(), which names the action and runs its code under uikit::guarded(), so an
 * exception ends in the error report instead of leaving the handler. TMainForm calls
 * addServiceCommands() while building its menu; Startup's destructor calls runServicesAtExit()
 * after releasing the data module.
 */
#include "shell/ServiceMenu.h"

#include "backup/DailyBackup.h"
#include "backup/TfBackup.h"
#include "backup/TfRestore.h"
#include "exchange/CopyCatalog.h"
#include "exchange/MarcExport.h"
#include "exchange/MarcImport.h"
#include "help/HelpWindow.h"
#include "labels/TfLabels.h"
#include "provision/TfFundCharts.h"
#include "provision/TfProvision.h"
#include "shell/Main.h"
#include "shell/WindowsMenu.h"
#include "uikit/Application.h"

#include <QAction>
#include <QMenu>

namespace {

// The menu is the context object of the connection, so the stored function is dropped when the
// menu goes. The lambda keeps its own copy of `run`, which outlives this call.
QAction* command(QMenu* menu, const char* name, const char* caption, std::function<void()> run)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, menu, [run] { uikit::guarded(run); });
    return action;
}

} // namespace

void addServiceCommands(TMainForm* mainForm, QMenu* menu)
{
    // Both MARC dialogs live on the stack and block in exec() until closed; the windows created
    // with `new` below sit in the frame and leave the program usable beside them.
    command(menu, "MarcImport", "&Импорт MARC…", [mainForm] { TfMarcImport(mainForm).exec(); });
    command(menu, "MarcExport", "&Экспорт MARC…", [mainForm] { TfMarcExport(mainForm).exec(); });
    command(menu, "CopyCatalog", "&Поиск в других библиотеках…", [mainForm] { new TfCopyCatalog(mainForm->mdiArea()); });
    menu->addSeparator();
    QAction* labelsItem = menu->addAction(QStringLiteral("Эти&кетки…"));
    labelsItem->setObjectName(QStringLiteral("ServiceLabels"));
    QObject::connect(labelsItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfLabels(mainForm->mdiArea()); }); });
    QAction* backupItem = menu->addAction(QStringLiteral("&Резервная копия…"));
    backupItem->setObjectName(QStringLiteral("ServiceBackup"));
    QObject::connect(backupItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfBackup(mainForm->mdiArea()); }); });
    command(menu, "ServiceRestore", "&Восстановить из копии…", [mainForm] { new TfRestore(mainForm->mdiArea()); });
    menu->addSeparator();
    command(menu, "ServiceProvision", "Книгообеспече&нность…", [mainForm] { new TfProvision(mainForm->mdiArea()); });
    command(menu, "ServiceFundCharts", "&Диаграммы фонда…", [mainForm] { new TfFundCharts(mainForm->mdiArea()); });
    menu->addSeparator();
    // F1 opens the page of the window in front; this opens the contents.
    command(menu, "ServiceGuide", "Р&уководство пользователя\tF1", [] { help::HelpWindow::showPage(QStringLiteral("index.html")); });
    // Takes the frame itself, so mdiArea() must already be valid here, not just when an item is
    // chosen.
    addWindowsMenu(menu, mainForm->mdiArea());
}

// Called from a destructor, where an escaping exception would terminate the program; guarded()
// catches and reports a failed backup.
void runServicesAtExit(const QString& programDir, const QString& databaseName)
{
    // The run's transaction is committed by now, so the copy holds all of it.
    uikit::guarded([&] { backup::DailyBackup(programDir).runAtExit(databaseName); });
}
