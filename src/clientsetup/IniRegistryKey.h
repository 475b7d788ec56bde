#pragma once

#include "RegistryKey.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gdsprep {

// A registry key kept as one section of a small text store, for systems
// without a registry:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\InterBase Corp\InterBase\CurrentVersion]
//   UseCount=1
//   Version=WI-T5.6.0
//   RootDirectory=/opt/shelfwise
//
// One name=value per line, value names and sections matched ignoring ASCII
// case as the registry matches them. Other sections and lines are kept as
// they are. A backslash, CR or LF in a value is written as \\, \r or \n so
// that no value can break out of its line.
class IniRegistryKey final : public RegistryKey {
public:
    // Opens the section, creating the store, its directory and the section
    // when missing; nullptr when the store cannot be read or written.
    static std::unique_ptr<IniRegistryKey> open(const std::string& storePath,
                                                const std::string& section);

    void writeInteger(const std::string& name, std::int32_t value) override;
    void writeString(const std::string& name, const std::string& value) override;

    static std::string escape(std::string_view value);

private:
    IniRegistryKey(std::string storePath, std::string section, std::vector<std::string> lines);

    std::size_t sectionLine() const;
    void setValue(const std::string& name, const std::string& text);
    void save() const;

    std::string storePath_;
    std::string section_;
    std::vector<std::string> lines_;
};

} // namespace gdsprep
