/*
 * Runs the program, optionally with the screenshot walk. The application is created first and
 * Startup last, so Startup's destructor still has the application and the dialogs object to work
 * with.
 */
#include "shell/ScreenshotTour.h"
#include "shell/ShellDialogs.h"
#include "shell/Startup.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    uikit::Application app(argc, argv);
    ShellDialogs dialogs;
    uikit::Dialogs::setInstance(&dialogs);

    // --screenshot DIR: an unattended walk through the windows, for checking the look.
    std::unique_ptr<ScreenshotTour> tour;
    const QStringList args = app.arguments();
    // Index 0 is the program's own name, and the option counts only when a directory follows it.
    if (const qsizetype i = args.indexOf(QStringLiteral("--screenshot")); i > 0 && i + 1 < args.size())
        tour = std::make_unique<ScreenshotTour>(args[i + 1]);

    Startup startup;
    // Must come before start(), which does not return until the splash wait is over.
    if (tour)
        tour->scheduleSplash(2000);
    startup.start();
    // A zero timer set here fires once exec() has its loop running.
    if (tour)
        QTimer::singleShot(0, &app, [&tour] { tour->walk(); });
    const int result = startup.exec();
    tour.reset();
    uikit::Dialogs::setInstance(nullptr);
    return result;
}
