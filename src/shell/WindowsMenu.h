#pragma once
// "Сервис → Окна": the child windows open in the frame, one item each (the
// chosen one comes to the front), and the frame's arrangements: cascade,
// tile, close all.

class QMdiArea;
class QMenu;

QMenu* addWindowsMenu(QMenu* service, QMdiArea* frame);
