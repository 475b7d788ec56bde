#pragma once

#include "Platform.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gdsprep {

// Prepares a workstation for the InterBase client: names the service port in
// the TCP/IP services file and writes the client's registry values, telling
// the console what it does as it goes.
class ClientSetup {
public:
    static constexpr std::string_view ServiceLine =
        "gds_db           3050/tcp                  # InterBase Server";
    static constexpr std::string_view KeyPath =
        "\\SOFTWARE\\InterBase Corp\\InterBase\\CurrentVersion";
    static constexpr std::string_view ClientVersion = "WI-T5.6.0";

    explicit ClientSetup(Platform& platform);

    // Runs every step and returns the process exit code: 0 when the run ends
    // normally (an unsupported platform included), 1 when a step failed.
    int run();

    // Whether the services file already names the service. Letter case does
    // not matter; blanks do, so an entry spaced otherwise is not ours.
    static bool hasServiceLine(const std::vector<std::string>& lines);

private:
    void addServiceRecord(PlatformFamily family);
    void addRegistryRecords();
    // Runs one step; on failure reports it as the run time would report an
    // unhandled error and returns false.
    bool attempt(const std::function<void()>& step);
    void writeLine(std::string_view text);

    Platform& platform_;
};

} // namespace gdsprep
