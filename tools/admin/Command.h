#pragma once
// Commands of shelfwise-admin beyond create and generate. Each lives in a file
// of its own under commands/ and registers itself, so adding one touches no
// shared table. A command gets the arguments after its name and returns the
// exit code; it reports failures with fail().

#include <QStringList>

#include <vector>

namespace admin {

struct Command {
    const char* name;
    // One or more usage lines, each starting with "shelfwise-admin ".
    const char* usage;
    int (*run)(const QStringList& args);
};

// Registers a command at start-up: `static admin::CommandRegistration r{{...}};`
struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

// One line on stderr, then exit code 1.
[[noreturn]] void fail(const QString& message);

} // namespace admin
