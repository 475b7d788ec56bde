/*
 * Builds the default services path; families other than Windows9x get the NT layout.
 */
#include "Platform.h"

namespace gdsprep {

std::string Platform::servicesFile(PlatformFamily family) const
{
    if (family == PlatformFamily::Windows9x)
        return windowsDirectory() + "\\services";
    return systemDirectory() + "\\drivers\\etc\\services";
}

} // namespace gdsprep
