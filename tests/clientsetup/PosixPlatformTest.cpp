// The real console against a sandbox tree: GDSPREP_ROOT moves /etc/services
// and the registry store under a temporary directory.

#include "ClientSetup.h"
#include "IniRegistryKey.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string Line(gdsprep::ClientSetup::ServiceLine);
const std::string Section =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\InterBase Corp\\InterBase\\CurrentVersion]";

// Makes one shell word of the text. Nothing can be escaped inside single quotes, so a quote in the
// text closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content)
{
    // SetUp() doesn't create etc, so the parent directories are made here. An existing file is
    // replaced.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

struct Outcome {
    // Stays -1 if the program could not be started or was ended by a signal. Real exit codes run
    // from 0 to 255, so the two can't be confused.
    int exitCode = -1;
    std::string output;
};

class Sandbox : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "gdsprep-XXXXXX").string();
        // mkdtemp() replaces the X's in the buffer itself, so it needs a writable string, and
        // pattern holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        services = root / "etc" / "services";
        store = root / "etc" / "shelfwise" / "gdsprep-registry.ini";
        programDir = root / "opt" / "shelfwise";
        fs::create_directories(programDir);
    }

    void TearDown() override { fs::remove_all(root); }

    // Runs the built program from dir, stdout and stderr together.
    Outcome run(const fs::path& dir) const
    {
        // The && keeps the program from starting in the wrong directory if cd fails, and the
        // variable is set for this one command only.
        const std::string command = "cd " + quoted(dir.string()) + " && GDSPREP_ROOT="
            + quoted(root.string()) + " " + quoted(GDSPREP_EXECUTABLE) + " 2>&1";
        Outcome result;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return result;
        char buffer[4096];
        std::size_t got = 0;
        // Reads to the end before pclose(), so the program can write all its output without
        // meeting a closed pipe.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.output.append(buffer, got);
        const int status = pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    fs::path root;
    fs::path services;
    fs::path store;
    fs::path programDir;
};

const std::string NtHeading = "Detecting Win32 Implimentation:Windows NT(supported)\n";

} // namespace

TEST_F(Sandbox, FirstRunAddsLineAndCreatesStoreSecondFindsLine)
{
    // Mixes CRLF, LF, an empty line and a last line without an end. After the update every line
    // ends in a single LF, tabs and the empty line are kept, and the new line doesn't run into "#
    // end".
    writeFile(services, "ftp\t\t21/tcp\r\nssh\t\t22/tcp # SSH\n\n# end");

    const Outcome first = run(programDir);

    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, NtHeading + "Adding Service record:Done\n"
                                        "Adding Registry records:Done\n"
                                        "All Done. Exiting...\n");
    const std::string updated = "ftp\t\t21/tcp\nssh\t\t22/tcp # SSH\n\n# end\n" + Line + "\n";
    EXPECT_EQ(readFile(services), updated);
    const std::string values = Section + "\nUseCount=1\nVersion=WI-T5.6.0\nRootDirectory="
        + programDir.string() + "\n";
    EXPECT_EQ(readFile(store), values);

    const Outcome second = run(programDir);

    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.output, NtHeading + "Adding Service record:Present\n"
                                         "Adding Registry records:Done\n"
                                         "All Done. Exiting...\n");
    EXPECT_EQ(readFile(services), updated);
    // The same text again: the second run replaces the three values where they stand and adds no
    // second set.
    EXPECT_EQ(readFile(store), values);
}

TEST_F(Sandbox, RunFromAnotherDirectoryUpdatesOnlyOurValues)
{
    writeFile(services, "GDS_DB           3050/TCP                  # interbase server\r\n");
    // The other section has a UseCount of its own, which must stay 7. In our section "usecount=9"
    // is matched regardless of case and becomes "UseCount=1" in the same place, Extra survives,
    // and the two missing values go after it.
    writeFile(store, "; kept\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nUseCount=7\n\n"
                   + Section + "\nusecount=9\nExtra=x\n");
    const fs::path elsewhere = root / "home" / "librarian";
    fs::create_directories(elsewhere);

    const Outcome result = run(elsewhere);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, NtHeading + "Adding Service record:Present\n"
                                         "Adding Registry records:Done\n"
                                         "All Done. Exiting...\n");
    // The CRLF is still there because a file that already has the line is not rewritten.
    EXPECT_EQ(readFile(services), "GDS_DB           3050/TCP                  # interbase server\r\n");
    EXPECT_EQ(readFile(store), "; kept\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\nUseCount=7\n\n"
                               + Section + "\nUseCount=1\nExtra=x\nVersion=WI-T5.6.0\n"
                               "RootDirectory=" + elsewhere.string() + "\n");
}

TEST_F(Sandbox, MissingServicesFileFailsBeforeRegistry)
{
    const Outcome result = run(programDir);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, NtHeading + "Adding Service record:Error\n"
                                         "Cannot open file \"" + services.string()
                                         + "\". No such file or directory\n");
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(Sandbox, UnreadableServicesFileFails)
{
    // A directory in place of the file: unreadable even for root.
    fs::create_directories(services);

    const Outcome result = run(programDir);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, NtHeading + "Adding Service record:Error\n"
                                         "Cannot read file \"" + services.string()
                                         + "\". Is a directory\n");
    EXPECT_FALSE(fs::exists(store));
}

TEST_F(Sandbox, StoreThatCannotBeCreatedIsRegistryAccessError)
{
    writeFile(services, Line + "\n");
    // A plain file where the store's directory belongs.
    writeFile(store.parent_path(), "");

    const Outcome result = run(programDir);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, NtHeading + "Adding Service record:Present\n"
                                         "Adding Registry records:Error\n"
                                         "Registry Assess Error\n");
}

TEST_F(Sandbox, StoredValueCannotBreakOutOfItsLine)
{
    auto key = gdsprep::IniRegistryKey::open(store.string(), "K");
    ASSERT_NE(key, nullptr);

    // The value holds two line feeds and a final backslash. Each line feed is stored as the two
    // characters \n and the backslash is doubled, so the section header and "UseCount=5" remain
    // text within one value.
    key->writeString("RootDirectory", "/srv/a\n[K]\nUseCount=5\\");

    // The key is still open here, so the value has to be in the file by the time writeString()
    // returns.
    EXPECT_EQ(readFile(store), "[K]\nRootDirectory=/srv/a\\n[K]\\nUseCount=5\\\\\n");
}
