#pragma once

#include "Platform.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

// A scripted system: files and registry in memory, failures on demand, and
// a console transcript. Paths and key names are taken literally.
class FakePlatform final : public gdsprep::Platform {
public:
    using Value = std::variant<std::int32_t, std::string>;

    gdsprep::PlatformFamily familyValue = gdsprep::PlatformFamily::WindowsNT;
    std::string windowsDir = "C:\\WINDOWS";
    std::string systemDir = "C:\\WINDOWS\\SYSTEM32";
    std::string currentDir = "C:\\Shelfwise";
    bool currentDirFails = false;

    std::map<std::string, std::vector<std::string>> files;
    std::set<std::string> unreadable;
    std::set<std::string> unwritable;
    int fileWrites = 0;

    bool keyDenied = false;
    std::string failingValue;
    int keyOpens = 0;
    int valueWrites = 0;
    std::map<std::string, std::map<std::string, Value>> registry;

    std::string console;
    // The console as it stood when the file was first read and the key opened:
    // a heading has to be out before the work it announces begins.
    std::string consoleAtRead;
    std::string consoleAtKeyOpen;

    gdsprep::PlatformFamily family() const override { return familyValue; }
    std::string windowsDirectory() const override { return windowsDir; }
    std::string systemDirectory() const override { return systemDir; }
    std::string currentDirectory() const override;
    std::vector<std::string> readTextLines(const std::string& path) override;
    void writeTextLines(const std::string& path, const std::vector<std::string>& lines) override;
    std::unique_ptr<gdsprep::RegistryKey> openLocalMachineKey(const std::string& keyPath) override;
    void write(std::string_view text) override { console += text; }

    void storeValue(const std::string& keyPath, const std::string& name, Value value);
};
