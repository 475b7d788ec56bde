// shelfwise-tour DIR: the program's start-up with the screenshot tour, for
// checking the look of every window under a virtual X server.

#include "ScreenshotTour.h"
#include "shell/Startup.h"
#include "uikit/Application.h"

#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    uikit::Application app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: shelfwise-tour DIR\n");
        return 2;
    }
    ScreenshotTour tour(args[1]);
    Startup startup;
    tour.scheduleSplash(2000);
    startup.start();
    QTimer::singleShot(0, &app, [&tour] { tour.walk(); });
    return startup.exec();
}
