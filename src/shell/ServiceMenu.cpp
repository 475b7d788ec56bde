#include "shell/ServiceMenu.h"

#include "backup/DailyBackup.h"
#include "backup/TfBackup.h"
#include "labels/TfLabels.h"
#include "shell/Main.h"
#include "uikit/Application.h"

#include <QAction>
#include <QMenu>

void addServiceCommands(TMainForm* mainForm, QMenu* menu)
{
    QAction* labelsItem = menu->addAction(QStringLiteral("Этикетки…"));
    labelsItem->setObjectName(QStringLiteral("ServiceLabels"));
    QObject::connect(labelsItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfLabels(mainForm->mdiArea()); }); });
    QAction* backupItem = menu->addAction(QStringLiteral("Резервная копия…"));
    backupItem->setObjectName(QStringLiteral("ServiceBackup"));
    QObject::connect(backupItem, &QAction::triggered, mainForm,
                     [mainForm] { uikit::guarded([mainForm] { new TfBackup(mainForm->mdiArea()); }); });
}

void runServicesAtExit(const QString& programDir, const QString& databaseName)
{
    // The run's transaction is committed by now, so the copy holds all of it.
    uikit::guarded([&] { backup::DailyBackup(programDir).runAtExit(databaseName); });
}
