#pragma once
// The program's start-up, in its order: the splash window and its wait, the
// data module (configuration, connection, datasets), the main window; then
// the message loop, and at the end the main window before the data module,
// whose release commits the run's transaction.

#include <QString>

class TfAvi;
class TMainForm;

class Startup {
public:
    // `programDir` (with trailing separator) holds the video and the
    // configuration; empty: the executable's directory. `splashInterval` is
    // the splash timer's wait in milliseconds.
    explicit Startup(const QString& programDir = QString(), int splashInterval = 3000);
    // Releases the main window, then the data module, then the splash; after
    // a normal end, runs the added features' exit services (ServiceMenu.h).
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Splash, wait, data module, main window (shown maximized). A failure of
    // the data module's start-up shows one error box; the rest goes on. A
    // catalogue of another version is upgraded or refused first
    // (CatalogueVersion.h); refused, there is no main window.
    void start();
    // The message loop, until the main window closes; 1 at once when there
    // is no main window.
    int exec();

    QString programDir() const { return m_programDir; }
    TfAvi* splash() const { return m_splash; }
    TMainForm* mainWindow() const { return m_mainWindow; }

private:
    QString m_programDir;
    int m_splashInterval;
    TfAvi* m_splash = nullptr;
    TMainForm* m_mainWindow = nullptr;
    // The main window was closed by the librarian (not a failed start-up).
    bool m_closedNormally = false;
};
