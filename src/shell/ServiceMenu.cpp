#include "shell/ServiceMenu.h"

#include "exchange/CopyCatalog.h"
#include "exchange/MarcExport.h"
#include "exchange/MarcImport.h"
#include "shell/Main.h"
#include "uikit/Application.h"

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

void addServiceCommands(TMainForm* mainForm, QMenu* menu)
{
    command(menu, "MarcImport", "Импорт MARC…", [mainForm] { TfMarcImport(mainForm).exec(); });
    command(menu, "MarcExport", "Экспорт MARC…", [mainForm] { TfMarcExport(mainForm).exec(); });
    command(menu, "CopyCatalog", "Поиск в других библиотеках…", [mainForm] { new TfCopyCatalog(mainForm->mdiArea()); });
}
