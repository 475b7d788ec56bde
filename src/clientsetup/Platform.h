#pragma once

#include "RegistryKey.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gdsprep {

// The values the system reports as its platform id. A system may report a
// value outside these three; callers must be ready for it.
enum class PlatformFamily : std::uint32_t {
    Win32s = 0,
    Windows9x = 1,
    WindowsNT = 2,
};

// Everything the setup console asks of the operating system. The console
// logic sees nothing else, so each branch can be driven by a test double.
class Platform {
public:
    virtual ~Platform() = default;

    virtual PlatformFamily family() const = 0;
    virtual std::string windowsDirectory() const = 0;
    virtual std::string systemDirectory() const = 0;

    // Where the TCP/IP services file of a family lies. The default is the
    // Windows layout: 9x keeps it in the Windows directory, NT under
    // drivers\etc of the system directory. A layer on a system with another
    // layout overrides it.
    virtual std::string servicesFile(PlatformFamily family) const;

    // The process's working directory as the system reports it; throws
    // std::runtime_error when the system cannot report it.
    virtual std::string currentDirectory() const = 0;

    // A text file as a list of lines without their line ends (CR LF, LF or a
    // lone CR all end a line). Throws std::runtime_error when the file is
    // missing or cannot be read.
    virtual std::vector<std::string> readTextLines(const std::string& path) = 0;

    // Replaces the file by the lines, each ended by the system's line end.
    // Throws std::runtime_error when the file cannot be written.
    virtual void writeTextLines(const std::string& path,
                                const std::vector<std::string>& lines) = 0;

    // Opens a key under HKEY_LOCAL_MACHINE, creating it when missing;
    // nullptr when it can be neither opened nor created.
    virtual std::unique_ptr<RegistryKey> openLocalMachineKey(const std::string& keyPath) = 0;

    // Console output; the text is on the console when the call returns.
    virtual void write(std::string_view text) = 0;
};

} // namespace gdsprep
