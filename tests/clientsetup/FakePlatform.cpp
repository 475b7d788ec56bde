/*
 * Carries out file and registry calls on the maps in FakePlatform and raises the failures a test
 * has asked for. File and value failures are thrown with a message, a refused key is a null
 * pointer. Keys pass their writes back to the platform that opened them, so they must not outlive
 * it.
 */
#include "FakePlatform.h"

#include <stdexcept>

namespace {

class FakeKey final : public gdsprep::RegistryKey {
public:
    FakeKey(FakePlatform& platform, std::string path)
        : platform_(platform), path_(std::move(path)) {}

    void writeInteger(const std::string& name, std::int32_t value) override
    {
        platform_.storeValue(path_, name, value);
    }
    void writeString(const std::string& name, const std::string& value) override
    {
        platform_.storeValue(path_, name, value);
    }

private:
    FakePlatform& platform_;
    std::string path_;
};

} // namespace

std::string FakePlatform::currentDirectory() const
{
    if (currentDirFails)
        throw std::runtime_error("no current directory");
    return currentDir;
}

std::vector<std::string> FakePlatform::readTextLines(const std::string& path)
{
    // Filled by the first read that finds text on the console; later reads leave it alone.
    if (consoleAtRead.empty())
        consoleAtRead = console;
    if (unreadable.count(path))
        throw std::runtime_error("cannot read " + path);
    const auto file = files.find(path);
    if (file == files.end())
        throw std::runtime_error("no file " + path);
    return file->second;
}

void FakePlatform::writeTextLines(const std::string& path, const std::vector<std::string>& lines)
{
    if (unwritable.count(path))
        throw std::runtime_error("cannot write " + path);
    files[path] = lines;
    ++fileWrites;
}

std::unique_ptr<gdsprep::RegistryKey> FakePlatform::openLocalMachineKey(const std::string& keyPath)
{
    // Refused openings count too, and only the first takes the snapshot.
    if (keyOpens++ == 0)
        consoleAtKeyOpen = console;
    if (keyDenied)
        return nullptr;
    // Creates the key even if no value follows.
    registry[keyPath];
    return std::make_unique<FakeKey>(*this, keyPath);
}

void FakePlatform::storeValue(const std::string& keyPath, const std::string& name, Value value)
{
    // Checked before storing, so a failed value is neither kept nor counted.
    if (name == failingValue)
        throw std::runtime_error("cannot set " + name);
    registry[keyPath][name] = std::move(value);
    ++valueWrites;
}
