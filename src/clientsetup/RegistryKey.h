#pragma once

#include <cstdint>
#include <string>

namespace gdsprep {

// An open registry key. Each value is stored the moment it is written, so a
// later failure leaves the earlier values in place, as the registry does.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;

    // Both throw std::runtime_error when the value cannot be stored.
    virtual void writeInteger(const std::string& name, std::int32_t value) = 0;
    virtual void writeString(const std::string& name, const std::string& value) = 0;
};

} // namespace gdsprep
