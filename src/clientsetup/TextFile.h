#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gdsprep {

// Whole-file text reading and writing with the error checks the console
// needs: a file that exists but cannot be read (a directory, an I/O error)
// is a failure, not an empty list.
class TextFile {
public:
    // Lines without their ends; CR LF, LF and a lone CR each end a line, and
    // a last line without an end still counts. Throws std::runtime_error.
    static std::vector<std::string> readLines(const std::string& path);

    // Replaces the file; every line is followed by lineEnd. Throws
    // std::runtime_error when the file cannot be created or fully written.
    static void writeLines(const std::string& path, const std::vector<std::string>& lines,
                           std::string_view lineEnd);
};

} // namespace gdsprep
