#pragma once
// "Сервис": the commands beyond the designed program (record exchange, copy
// cataloguing, labels, backup). Each feature adds its items here; the designed
// menus stay as they are.

#include <QString>

class QMenu;
class TMainForm;

void addServiceCommands(TMainForm* mainForm, QMenu* menu);

// What the added features do when the program ends normally, after the data
// module committed and closed the database: the daily backup, when it is on.
void runServicesAtExit(const QString& programDir, const QString& databaseName);
