#pragma once
// "Сервис": the commands beyond the designed program (record exchange, copy
// cataloguing, labels, backup). Each feature adds its items here; the designed
// menus stay as they are.

class QMenu;
class TMainForm;

void addServiceCommands(TMainForm* mainForm, QMenu* menu);
