/*
 * Collects the commands that register themselves and finds them by name.
 */
#include "admin/Command.h"

#include <cstdio>
#include <cstdlib>

namespace admin {

namespace {
// A static inside the function is built on first use, so registrations from other files may run in
// any order.
std::vector<Command>& registry()
{
    static std::vector<Command> list;
    return list;
}
} // namespace

CommandRegistration::CommandRegistration(Command command)
{
    registry().push_back(command);
}

const std::vector<Command>& commands()
{
    return registry();
}

// The pointer holds until another command is registered.
const Command* findCommand(const QString& name)
{
    for (const Command& c : registry())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void fail(const QString& message)
{
    std::fprintf(stderr, "shelfwise-admin: %s\n", message.simplified().toLocal8Bit().constData());
    std::exit(1);
}

} // namespace admin
