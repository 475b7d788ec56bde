/*
 * Runs two setup steps in order, the service line and then the registry values, doing its file,
 * registry and console work through the Platform it is given. A step reports success by returning
 * and failure by throwing; attempt() turns the exception into console text and false, which run()
 * turns into exit code 1. A failed registry step does not undo the service line already added.
 */
#include "ClientSetup.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace gdsprep {

// The blanks of the service line are part of it: name, 11 blanks, port and
// protocol, 18 blanks, comment.
static_assert(ClientSetup::ServiceLine.size() == 61);

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The service line is plain ASCII, so ASCII folding decides every line that
// could possibly equal it.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The lengths are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

} // namespace

ClientSetup::ClientSetup(Platform& platform)
    : platform_(platform)
{
}

int ClientSetup::run()
{
    // Written without a line end, so the outcome joins it: "Detecting Win32 Implimentation:Windows
    // NT(supported)".
    platform_.write("Detecting Win32 Implimentation:");
    const PlatformFamily family = platform_.family();
    switch (family) {
    case PlatformFamily::Win32s:
        writeLine("Win32s(not supported)");
        writeLine("Exiting...");
        return 0;
    case PlatformFamily::Windows9x:
        writeLine("Windows 9x(supported)");
        break;
    case PlatformFamily::WindowsNT:
        writeLine("Windows NT(supported)");
        break;
    // Returning here, as for Win32s, comes before either step, so nothing has been changed.
    default:
        writeLine("Unknown");
        return 0;
    }

    platform_.write("Adding Service record:");
    if (!attempt([&] { addServiceRecord(family); }))
        return 1;

    platform_.write("Adding Registry records:");
    if (!attempt([&] { addRegistryRecords(); }))
        return 1;

    writeLine("All Done. Exiting...");
    return 0;
}

bool ClientSetup::hasServiceLine(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return equalsIgnoringCase(line, ServiceLine);
    });
}

void ClientSetup::addServiceRecord(PlatformFamily family)
{
    const std::string path = platform_.servicesFile(family);
    std::vector<std::string> lines = platform_.readTextLines(path);
    // Leaving before the write makes a repeated run harmless: the line is not added twice and the
    // file is not rewritten.
    if (hasServiceLine(lines)) {
        writeLine("Present");
        return;
    }
    lines.emplace_back(ServiceLine);
    platform_.writeTextLines(path, lines);
    writeLine("Done");
}

void ClientSetup::addRegistryRecords()
{
    const std::unique_ptr<RegistryKey> key =
        platform_.openLocalMachineKey(std::string(KeyPath));
    // A null key becomes an exception so that attempt() reports it like any other failure.
    if (!key)
        throw std::runtime_error("Registry Assess Error");
    // The count is set to 1 on each run, not incremented.
    key->writeInteger("UseCount", 1);
    key->writeString("Version", std::string(ClientVersion));
    key->writeString("RootDirectory", platform_.currentDirectory());
    writeLine("Done");
}

// Only exceptions derived from std::exception are turned into false; a step throwing anything else
// would end run() itself.
bool ClientSetup::attempt(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        writeLine("Error");
        writeLine(error.what());
        return false;
    }
}

void ClientSetup::writeLine(std::string_view text)
{
    std::string line(text);
    line += '\n';
    platform_.write(line);
}

} // namespace gdsprep
