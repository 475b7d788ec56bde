#include "shell/ServiceMenu.h"

#include "shell/Main.h"

#include <QMenu>

void addServiceCommands(TMainForm* mainForm, QMenu* menu)
{
    Q_UNUSED(mainForm);
    Q_UNUSED(menu);
}
