#pragma once
// The screenshot tour: walks through the program's windows (splash, login,
// main window and its menus, About box, every reference-list editor, every
// window of the menu "Формы" with each page of its page controls, setup
// dialog), saves a picture of the screen at each and ends the program. It
// answers the login itself (password from ISC_PASSWORD, if any) and prints
// would-be message boxes on stderr, so that it runs unattended under a
// virtual X server. A window added to the menu is visited without a change
// here.

#include "shell/ShellDialogs.h"

#include <QDir>
#include <QString>

class QMdiSubWindow;
class QWidget;

class ScreenshotTour : public ShellDialogs {
public:
    // Installs itself as the program's dialogs while it lives.
    explicit ScreenshotTour(const QString& directory);
    ~ScreenshotTour() override;

    // To run while start-up waits for the splash timer.
    void scheduleSplash(int afterMs);
    // Runs the rest of the tour over the started main window, then closes it.
    void walk();

    void message(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    bool confirm(QWidget* parent, const QString& caption, const QString& text) override;
    std::optional<QString> password(QWidget* parent, const QString& databaseName,
                                    const QString& userName) override;
    std::optional<Login> login(QWidget* parent, const QString& databaseName, const QString& userName) override;

private:
    // Saves the screen, or `fallback` where the platform cannot grab a screen.
    void shoot(const QString& name, QWidget* fallback);
    void settle(int ms);
    // The window as it opened, then each further page of its page controls.
    void visit(const QString& name, QMdiSubWindow* window, QWidget* frame);

    QDir m_dir;
    int m_count = 0;
};
