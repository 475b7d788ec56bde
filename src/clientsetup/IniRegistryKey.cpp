/*
 * Keeps the whole store in memory as lines and edits one section of it. open() loads the lines,
 * adds the section header if it is missing and saves; each later write finds the section again,
 * changes or inserts one line and rewrites the whole file. The file is not read again after
 * open(), so changes made to it elsewhere in the meantime are overwritten by the next write.
 */
#include "IniRegistryKey.h"

#include "TextFile.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace gdsprep {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool isSectionHeader(const std::string& line)
{
    // The length test guards front() and back() on an empty line and the size() - 2 in
    // sectionLine().
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

bool isBlank(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

std::unique_ptr<IniRegistryKey> IniRegistryKey::open(const std::string& storePath,
                                                     const std::string& section)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path parent = fs::path(storePath).parent_path();
    // A bare file name has an empty parent path, so there is no directory to create.
    if (!parent.empty()) {
        fs::create_directories(parent, error);
        if (error)
            return nullptr;
    }

    std::vector<std::string> lines;
    try {
        // A store that does not exist yet sets no error and leaves lines empty; only a failed
        // check returns nullptr.
        if (fs::exists(storePath, error))
            lines = TextFile::readLines(storePath);
        else if (error)
            return nullptr;
        std::unique_ptr<IniRegistryKey> key(
            new IniRegistryKey(storePath, section, std::move(lines)));
        // sectionLine() returns the line count when no header matches.
        if (key->sectionLine() == key->lines_.size()) {
            // A blank line sets the new section off from earlier text; an empty store starts
            // directly with the header.
            if (!key->lines_.empty() && !isBlank(key->lines_.back()))
                key->lines_.emplace_back();
            key->lines_.push_back('[' + section + ']');
        }
        // Saving at once both creates the key and proves the store writable,
        // as opening a registry key for writing does.
        key->save();
        return key;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

IniRegistryKey::IniRegistryKey(std::string storePath, std::string section,
                               std::vector<std::string> lines)
    : storePath_(std::move(storePath))
    , section_(std::move(section))
    , lines_(std::move(lines))
{
}

void IniRegistryKey::writeInteger(const std::string& name, std::int32_t value)
{
    setValue(name, std::to_string(value));
}

void IniRegistryKey::writeString(const std::string& name, const std::string& value)
{
    setValue(name, escape(value));
}

std::string IniRegistryKey::escape(std::string_view value)
{
    // Doubling the backslash keeps escapes distinct from literal text: C:\new becomes C:\\new,
    // while a real line feed becomes \n.
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::size_t IniRegistryKey::sectionLine() const
{
    // The brackets are stripped before comparing, and the first matching header wins if a section
    // occurs twice.
    const auto header = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
        return isSectionHeader(line)
            && sameName(std::string_view(line).substr(1, line.size() - 2), section_);
    });
    return static_cast<std::size_t>(header - lines_.begin());
}

void IniRegistryKey::setValue(const std::string& name, const std::string& text)
{
    // Relies on open() having put the header into lines_; the section runs from there to the next
    // header or the end of the store.
    const std::size_t header = sectionLine();
    std::size_t end = header + 1;
    while (end < lines_.size() && !isSectionHeader(lines_[end]))
        ++end;

    // New values go after the section's last non-blank line, so blank lines before the next header
    // stay there. With "[A]", "x=1", "", "[B]", header is 0, end is 3 and insertAt becomes 2, just
    // below x=1.
    std::size_t insertAt = header + 1;
    bool replaced = false;
    for (std::size_t i = header + 1; i < end; ++i) {
        const std::string& line = lines_[i];
        const std::size_t equals = line.find('=');
        // Only the text before the first '=' is the name, so a value may itself contain '='.
        // Blanks around the name count in the comparison.
        if (equals != std::string::npos && sameName(std::string_view(line).substr(0, equals), name)) {
            lines_[i] = name + '=' + text;
            replaced = true;
            break;
        }
        if (!isBlank(line))
            insertAt = i + 1;
    }
    if (!replaced)
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), name + '=' + text);

    // The error is replaced by one naming the value. lines_ keeps the change even then, so a later
    // successful save writes it too.
    try {
        save();
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Failed to set data for '" + name + "'");
    }
}

void IniRegistryKey::save() const
{
    TextFile::writeLines(storePath_, lines_, "\n");
}

} // namespace gdsprep
