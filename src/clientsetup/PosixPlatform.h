#pragma once

#include "Platform.h"

#include <string>

namespace gdsprep {

// The console's view of a POSIX system, which it treats as the NT family:
//   services file   <root>/etc/services
//   registry        <root>/etc/shelfwise/gdsprep-registry.ini, one section
//                   per key (see IniRegistryKey)
// <root> is empty unless the environment variable GDSPREP_ROOT names another
// tree, which is how the console is run against a sandbox.
class PosixPlatform final : public Platform {
public:
    static constexpr const char* RootVariable = "GDSPREP_ROOT";

    // Takes the root from GDSPREP_ROOT.
    PosixPlatform();
    explicit PosixPlatform(std::string root);

    PlatformFamily family() const override;
    // The configuration directory plays the part of both Windows directories.
    std::string windowsDirectory() const override;
    std::string systemDirectory() const override;
    std::string servicesFile(PlatformFamily family) const override;
    std::string registryStore() const;

    std::string currentDirectory() const override;
    std::vector<std::string> readTextLines(const std::string& path) override;
    void writeTextLines(const std::string& path, const std::vector<std::string>& lines) override;
    std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& keyPath) override;
    void write(std::string_view text) override;

private:
    std::string root_;
};

} // namespace gdsprep
