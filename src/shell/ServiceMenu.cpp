#include "shell/ServiceMenu.h"

#include "accounts/Login.h"
#include "accounts/TfHistory.h"
#include "accounts/TfRightsGuard.h"
#include "accounts/TfUsers.h"
#include "backup/DailyBackup.h"
#include "backup/TfBackup.h"
#include "backup/TfRestore.h"
#include "exchange/CopyCatalog.h"
#include "exchange/MarcExport.h"
#include "exchange/MarcImport.h"
#include "help/HelpWindow.h"
#include "labels/TfLabels.h"
#include "data/DM.h"
#include "provision/TfFundCharts.h"
#include "provision/TfProvision.h"
#include "shell/Main.h"
#include "shell/WindowsMenu.h"
#include "uikit/Application.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {

QAction* command(QMenu* menu, const char* name, const char* caption, std::function<void()> run)
{
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, menu, [run] { uikit::guarded(run); });
    return action;
}

} // namespace

// What the role may not do is not offered: the added commands, the designed
// reference-list editors, and the editing of lists in every window.
void applyRights(TMainForm* mainForm, const QList<QPair<QAction*, accounts::Right>>& service)
{
    const accounts::Rights& rights = accounts::currentRights();
    for (const auto& [action, right] : service)
        action->setEnabled(rights.may(right));
    for (QAction* list : {mainForm->NbAddPublishing, mainForm->NbAddIssue, mainForm->NbAddYear, mainForm->NbNewAutor,
                          mainForm->NbKategAutor, mainForm->NbAddAutorSing, mainForm->NbAddHeading, mainForm->NbAddSeries})
        list->setEnabled(rights.may(accounts::Right::Catalogue));
    mainForm->NbPredmet->setEnabled(rights.may(accounts::Right::Catalogue) || rights.may(accounts::Right::Faculty));
    if (DM_frm)
        accounts::restrictDataModule(*DM_frm);
    QObject::connect(mainForm->mdiArea(), &QMdiArea::subWindowActivated, mainForm, [](QMdiSubWindow* sub) {
        if (sub)
            accounts::restrictWindow(sub->widget());
    });
}

void addServiceCommands(TMainForm* mainForm, QMenu* menu)
{
    using accounts::Right;
    QList<QPair<QAction*, Right>> service;
    service << qMakePair(command(menu, "MarcImport", "&Импорт MARC…", [mainForm] { TfMarcImport(mainForm).exec(); }),
                         Right::Marc);
    service << qMakePair(command(menu, "MarcExport", "&Экспорт MARC…", [mainForm] { TfMarcExport(mainForm).exec(); }),
                         Right::Marc);
    service << qMakePair(command(menu, "CopyCatalog", "&Поиск в других библиотеках…",
                                 [mainForm] { new TfCopyCatalog(mainForm->mdiArea()); }),
                         Right::Marc);
    menu->addSeparator();
    QAction* labelsItem = menu->addAction(QStringLiteral("Эти&кетки…"));
    labelsItem->setObjectName(QStringLiteral("ServiceLabels"));
    QObject::connect(labelsItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfLabels(mainForm->mdiArea()); }); });
    QAction* backupItem = menu->addAction(QStringLiteral("&Резервная копия…"));
    backupItem->setObjectName(QStringLiteral("ServiceBackup"));
    QObject::connect(backupItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfBackup(mainForm->mdiArea()); }); });
    QAction* restoreItem =
        command(menu, "ServiceRestore", "&Восстановить из копии…", [mainForm] { new TfRestore(mainForm->mdiArea()); });
    service << qMakePair(labelsItem, Right::Catalogue) << qMakePair(backupItem, Right::Backup)
            << qMakePair(restoreItem, Right::Backup);
    menu->addSeparator();
    service << qMakePair(command(menu, "ServiceProvision", "Книгообеспече&нность…",
                                 [mainForm] { new TfProvision(mainForm->mdiArea()); }),
                         Right::Faculty);
    command(menu, "ServiceFundCharts", "&Диаграммы фонда…", [mainForm] { new TfFundCharts(mainForm->mdiArea()); });
    menu->addSeparator();
    QAction* users = command(menu, "ServiceUsers", "По&льзователи…", [mainForm] { new TfUsers(mainForm->mdiArea()); });
    service << qMakePair(users, Right::Users);
    command(menu, "ServiceHistory", "Ис&тория изменений…", [mainForm] { new TfHistory(mainForm->mdiArea()); });
    // The catalogue card's current book, without touching the designed card.
    command(menu, "ServiceBookHistory", "История текущей кни&ги…", [mainForm] {
        if (DM_frm && DM_frm->tBooks->active() && !DM_frm->tBooks->isEmpty())
            TfHistory::forBook(mainForm->mdiArea(), DM_frm->tBooks->field(QStringLiteral("CODE_BOOK"))->asInt());
        else
            new TfHistory(mainForm->mdiArea());
    });
    applyRights(mainForm, service);
    menu->addSeparator();
    // F1 opens the page of the window in front; this opens the contents.
    command(menu, "ServiceGuide", "Р&уководство пользователя\tF1", [] { help::HelpWindow::showPage(QStringLiteral("index.html")); });
    addWindowsMenu(menu, mainForm->mdiArea());
}

void runServicesAtExit(const QString& programDir, const QString& databaseName)
{
    // The run's transaction is committed by now, so the copy holds all of it.
    uikit::guarded([&] { backup::DailyBackup(programDir).runAtExit(databaseName); });
}
