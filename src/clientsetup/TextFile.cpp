/*
 * Reads and writes whole text files through C stdio in binary mode, so that line ends are handled
 * here and not by the library. Both methods hold the full content in memory, and failures leave as
 * std::runtime_error with the path and the system's reason.
 */
#include "TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace gdsprep {

namespace {

struct FileCloser {
    // Runs only for a non-null pointer, so a failed fopen needs no special care. It drops fclose's
    // result, which is why writeLines closes by hand.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::runtime_error fileError(const char* what, const std::string& path, int error)
{
    return std::runtime_error(std::string(what) + " \"" + path + "\". " + std::strerror(error));
}

} // namespace

std::vector<std::string> TextFile::readLines(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw fileError("Cannot open file", path, errno);

    std::string content;
    char buffer[8192];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    // fread returns 0 both at the end and on an error; without this check a failed read would pass
    // as a short file.
    if (std::ferror(file.get()))
        throw fileError("Cannot read file", path, errno);

    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        // "a\r\n\rb" gives "a", "" and "b": the pair counts once, the lone CR ends an empty line.
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

void TextFile::writeLines(const std::string& path, const std::vector<std::string>& lines,
                          std::string_view lineEnd)
{
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += lineEnd;
    }

    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (!raw)
        throw fileError("Cannot create file", path, errno);
    FilePtr file(raw);
    const bool written = std::fwrite(content.data(), 1, content.size(), raw) == content.size()
        && std::fflush(raw) == 0;
    // Saved before fclose, which may overwrite errno and hide the reason of the failed write.
    const int writeErrno = errno;
    // fclose reports errors a buffered write may only discover at the end.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed)
        throw fileError("Cannot write file", path, written ? errno : writeErrno);
}

} // namespace gdsprep
