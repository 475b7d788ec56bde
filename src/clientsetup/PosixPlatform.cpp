/*
 * Maps the setup console's system calls onto a POSIX tree. The root is fixed at construction, and
 * the services and registry paths are built from it, so changing the root moves both together.
 * File work goes to TextFile and registry keys to IniRegistryKey. The working directory and paths
 * given by the caller are used as they are, without the root.
 */
#include "PosixPlatform.h"

#include "IniRegistryKey.h"
#include "TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace gdsprep {

namespace {

std::string rootFromEnvironment()
{
    const char* root = std::getenv(PosixPlatform::RootVariable);
    return root ? std::string(root) : std::string();
}

} // namespace

PosixPlatform::PosixPlatform()
    : PosixPlatform(rootFromEnvironment())
{
}

PosixPlatform::PosixPlatform(std::string root)
    : root_(std::move(root))
{
    // Paths are made by appending "/etc...", so trailing slashes go first: "/tmp/box/" becomes
    // "/tmp/box", and "/" becomes empty, which gives plain "/etc/services".
    while (!root_.empty() && root_.back() == '/')
        root_.pop_back();
}

PlatformFamily PosixPlatform::family() const
{
    return PlatformFamily::WindowsNT;
}

std::string PosixPlatform::windowsDirectory() const
{
    return root_ + "/etc";
}

std::string PosixPlatform::systemDirectory() const
{
    return root_ + "/etc";
}

std::string PosixPlatform::servicesFile(PlatformFamily) const
{
    return root_ + "/etc/services";
}

std::string PosixPlatform::registryStore() const
{
    return root_ + "/etc/shelfwise/gdsprep-registry.ini";
}

std::string PosixPlatform::currentDirectory() const
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        throw std::runtime_error("Cannot get the current directory. " + error.message());
    return current.string();
}

std::vector<std::string> PosixPlatform::readTextLines(const std::string& path)
{
    return TextFile::readLines(path);
}

void PosixPlatform::writeTextLines(const std::string& path, const std::vector<std::string>& lines)
{
    // LF, not CR LF: the services file is read by the system's own tools.
    TextFile::writeLines(path, lines, "\n");
}

std::unique_ptr<RegistryKey> PosixPlatform::openLocalMachineKey(const std::string& keyPath)
{
    // The section name gets exactly one backslash after the hive when the key has at most one in
    // front: "Software" and "\Software" both give "HKEY_LOCAL_MACHINE\Software".
    std::string section = "HKEY_LOCAL_MACHINE";
    if (keyPath.empty() || keyPath.front() != '\\')
        section += '\\';
    section += keyPath;
    return IniRegistryKey::open(registryStore(), section);
}

void PosixPlatform::write(std::string_view text)
{
    // The view need not end in a zero byte, so its length is passed. The flush keeps the promise
    // that text is out on return.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace gdsprep
