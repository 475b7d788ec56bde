// The program: the application with its error handler and real dialogs, and
// the start-up sequence.

#include "shell/ShellDialogs.h"
#include "shell/Startup.h"
#include "uikit/Application.h"
#include "uikit/Dialogs.h"

int main(int argc, char** argv)
{
    uikit::Application app(argc, argv);
    ShellDialogs dialogs;
    uikit::Dialogs::setInstance(&dialogs);
    Startup startup;
    startup.start();
    const int result = startup.exec();
    uikit::Dialogs::setInstance(nullptr);
    return result;
}
