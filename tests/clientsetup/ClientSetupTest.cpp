/*
 * Runs ClientSetup::run() against an in-memory platform and compares the exit code, the complete
 * console transcript, the services file and the registry with what is expected. A test takes the
 * platform from workstation(), changes the fields that make its case, runs the setup and then
 * inspects the same object, which has recorded the effects. Between them the cases fix the order
 * of the work: platform family first, then the services file, then the registry, where a failure
 * ends the run and leaves earlier steps in place.
 */
#include "ClientSetup.h"
#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using gdsprep::ClientSetup;
using gdsprep::PlatformFamily;

namespace {

const std::string Line(ClientSetup::ServiceLine);
const std::string Key(ClientSetup::KeyPath);
const std::string NtServices = "C:\\WINDOWS\\SYSTEM32\\drivers\\etc\\services";
const std::string Win9xServices = "C:\\WINDOWS\\services";
// The last element is an empty line, so comparing with withLine() also shows that the new line
// goes after a trailing blank line and doesn't replace it.
const std::vector<std::string> SomeServices = {"# services", "ftp              21/tcp", ""};

const std::string NtHeading = "Detecting Win32 Implimentation:Windows NT(supported)\n";

// A workstation where every step can succeed.
FakePlatform workstation()
{
    FakePlatform platform;
    platform.files[NtServices] = SomeServices;
    platform.files[Win9xServices] = SomeServices;
    return platform;
}

// Takes its argument by value, so the shared SomeServices stays unchanged. It models the one edit
// that is allowed: old lines in their old order, the new one at the end.
std::vector<std::string> withLine(std::vector<std::string> lines)
{
    lines.push_back(Line);
    return lines;
}

} // namespace

TEST(ClientSetup, ServiceLineKeepsItsBlanks)
{
    // The blanks are given as counts because a lost one is hard to see in a literal. The port
    // starts at offset 6 + 11 = 17 and the comment at 17 + 8 + 18 = 43. Lines are compared whole,
    // so changing the spacing would make the setup add a second line to files that already hold
    // this one.
    EXPECT_EQ(Line, "gds_db" + std::string(11, ' ') + "3050/tcp" + std::string(18, ' ')
                  + "# InterBase Server");
}

struct FamilyCase {
    const char* name;
    PlatformFamily family;
    std::string heading;
    std::string servicesFile;
    std::string otherFile;

    // GoogleTest finds this through argument-dependent lookup and prints the case name in its
    // messages instead of the bytes of the struct.
    friend void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }
};

class SupportedFamily : public testing::TestWithParam<FamilyCase> {};

TEST_P(SupportedFamily, AddsServiceLineToItsOwnFileAndWritesRegistry)
{
    const FamilyCase& c = GetParam();
    FakePlatform platform = workstation();
    platform.familyValue = c.family;

    EXPECT_EQ(ClientSetup(platform).run(), 0);

    EXPECT_EQ(platform.console, "Detecting Win32 Implimentation:" + c.heading + "\n"
                                "Adding Service record:Done\n"
                                "Adding Registry records:Done\n"
                                "All Done. Exiting...\n");
    // Both files start with the same lines, so an edit that went to the other family's file would
    // show up in one of these two comparisons.
    EXPECT_EQ(platform.files[c.servicesFile], withLine(SomeServices));
    EXPECT_EQ(platform.files[c.otherFile], SomeServices);
    // at() throws if the key was never opened, where operator[] would quietly create an empty one.
    const auto& values = platform.registry.at(Key);
    EXPECT_EQ(values.size(), 3u);
    // Comparing variants also compares which type they hold: the text "1" would not equal the
    // integer 1.
    EXPECT_EQ(values.at("UseCount"), FakePlatform::Value(std::int32_t{1}));
    EXPECT_EQ(values.at("Version"), FakePlatform::Value(std::string("WI-T5.6.0")));
    EXPECT_EQ(values.at("RootDirectory"), FakePlatform::Value(std::string("C:\\Shelfwise")));
}

INSTANTIATE_TEST_SUITE_P(ClientSetup, SupportedFamily, testing::Values(
    FamilyCase{"Windows9x", PlatformFamily::Windows9x, "Windows 9x(supported)", Win9xServices, NtServices},
    FamilyCase{"WindowsNT", PlatformFamily::WindowsNT, "Windows NT(supported)", NtServices, Win9xServices}));

struct UnsupportedCase {
    const char* name;
    // A plain number, cast to PlatformFamily in the test, so that a case can pass any 32-bit
    // value.
    std::uint32_t family;
    std::string console;

    friend void PrintTo(const UnsupportedCase& c, std::ostream* os) { *os << c.name; }
};

class UnsupportedFamily : public testing::TestWithParam<UnsupportedCase> {};

TEST_P(UnsupportedFamily, EndsAtOnceTouchingNothing)
{
    FakePlatform platform = workstation();
    platform.familyValue = static_cast<PlatformFamily>(GetParam().family);

    // An unsupported or unknown system is a normal end with exit code 0. Code 1 is kept for steps
    // that were tried and failed.
    EXPECT_EQ(ClientSetup(platform).run(), 0);

    EXPECT_EQ(platform.console, GetParam().console);
    EXPECT_EQ(platform.consoleAtRead, "");
    EXPECT_EQ(platform.fileWrites, 0);
    EXPECT_EQ(platform.keyOpens, 0);
}

// The lambda turns the case name into part of the test name. GoogleTest accepts only letters,
// digits and underscores there and wants each name to be unique within the suite, which also binds
// cases added later.
INSTANTIATE_TEST_SUITE_P(ClientSetup, UnsupportedFamily, testing::Values(
    UnsupportedCase{"Win32s", 0, "Detecting Win32 Implimentation:Win32s(not supported)\nExiting...\n"},
    UnsupportedCase{"Three", 3, "Detecting Win32 Implimentation:Unknown\n"},
    UnsupportedCase{"AllOnes", 0xFFFFFFFFu, "Detecting Win32 Implimentation:Unknown\n"}),
    [](const testing::TestParamInfo<UnsupportedCase>& info) { return std::string(info.param.name); });

struct ServicesCase {
    const char* name;
    std::vector<std::string> lines;
    bool present;

    friend void PrintTo(const ServicesCase& c, std::ostream* os) { *os << c.name; }
};

class ServicesContent : public testing::TestWithParam<ServicesCase> {};

TEST_P(ServicesContent, AppendsLineOnlyWhenNoLineEqualsItIgnoringCase)
{
    const ServicesCase& c = GetParam();
    FakePlatform platform = workstation();
    platform.files[NtServices] = c.lines;

    EXPECT_EQ(ClientSetup(platform).run(), 0);

    const std::string result = c.present ? "Present" : "Done";
    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:" + result + "\n"
                                "Adding Registry records:Done\n"
                                "All Done. Exiting...\n");
    EXPECT_EQ(platform.files[NtServices], c.present ? c.lines : withLine(c.lines));
    // Equal contents alone would not tell an untouched file from one rewritten with the same
    // lines. The counter does: no write at all when the line is present.
    EXPECT_EQ(platform.fileWrites, c.present ? 0 : 1);
}

// Only letter case may differ. "SingleBlanks" has the same service, port and comment, yet other
// spacing makes it another line, so the setup appends its own below it. One extra blank at either
// end has the same effect.
INSTANTIATE_TEST_SUITE_P(ClientSetup, ServicesContent, testing::Values(
    ServicesCase{"Empty", {}, false},
    ServicesCase{"OtherServicesOnly", SomeServices, false},
    ServicesCase{"Exact", {"ftp 21/tcp", Line, "telnet 23/tcp"}, true},
    ServicesCase{"UpperCase", {"GDS_DB           3050/TCP                  # INTERBASE SERVER"}, true},
    ServicesCase{"MixedCase", {"Gds_Db           3050/Tcp                  # interbase server"}, true},
    ServicesCase{"SingleBlanks", {"gds_db 3050/tcp # InterBase Server"}, false},
    ServicesCase{"Tabs", {"gds_db\t\t3050/tcp\t\t# InterBase Server"}, false},
    ServicesCase{"TrailingBlank", {Line + " "}, false},
    ServicesCase{"LeadingBlank", {" " + Line}, false},
    ServicesCase{"WithoutComment", {"gds_db           3050/tcp"}, false}),
    [](const testing::TestParamInfo<ServicesCase>& info) { return std::string(info.param.name); });

TEST(ClientSetup, HeadingsReachTheConsoleBeforeTheirWorkStarts)
{
    FakePlatform platform = workstation();

    ClientSetup(platform).run();

    // Neither snapshot contains the result word of the step it was taken in, so the result is
    // printed after the work and not together with the heading.
    EXPECT_EQ(platform.consoleAtRead, NtHeading + "Adding Service record:");
    EXPECT_EQ(platform.consoleAtKeyOpen, NtHeading + "Adding Service record:Done\n"
                                         "Adding Registry records:");
}

TEST(ClientSetup, SecondRunFindsLineAndWritesRegistryAgain)
{
    FakePlatform platform = workstation();
    ASSERT_EQ(ClientSetup(platform).run(), 0);
    // Only the transcript and the registry are emptied. The services file and the counters carry
    // over, so the counts below cover both runs: one file write from the first, and 3 + 3 = 6
    // registry values.
    platform.console.clear();
    platform.registry.clear();

    EXPECT_EQ(ClientSetup(platform).run(), 0);

    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:Present\n"
                                "Adding Registry records:Done\n"
                                "All Done. Exiting...\n");
    EXPECT_EQ(platform.files[NtServices], withLine(SomeServices));
    EXPECT_EQ(platform.fileWrites, 1);
    EXPECT_EQ(platform.valueWrites, 6);
    EXPECT_EQ(platform.registry.at(Key).size(), 3u);
}

TEST(ClientSetup, RootDirectoryFollowsTheCurrentDirectory)
{
    FakePlatform platform = workstation();
    platform.currentDir = "D:\\Library\\Catalogue";
    ASSERT_EQ(ClientSetup(platform).run(), 0);
    EXPECT_EQ(platform.registry.at(Key).at("RootDirectory"),
              FakePlatform::Value(std::string("D:\\Library\\Catalogue")));

    // The root of a drive keeps its trailing backslash. This is a second run on the same platform,
    // so it also shows that an existing RootDirectory is replaced.
    platform.currentDir = "E:\\";
    ASSERT_EQ(ClientSetup(platform).run(), 0);
    EXPECT_EQ(platform.registry.at(Key).at("RootDirectory"), FakePlatform::Value(std::string("E:\\")));
}

struct ServicesFailure {
    const char* name;
    // A plain function pointer, so only lambdas without captures fit. They can still use
    // NtServices because it has namespace scope.
    void (*arrange)(FakePlatform&);
    std::string message;

    friend void PrintTo(const ServicesFailure& c, std::ostream* os) { *os << c.name; }
};

class ServicesFileFailure : public testing::TestWithParam<ServicesFailure> {};

TEST_P(ServicesFileFailure, ReportsErrorAndLeavesRegistryAlone)
{
    FakePlatform platform = workstation();
    GetParam().arrange(platform);

    EXPECT_EQ(ClientSetup(platform).run(), 1);

    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:Error\n" + GetParam().message + "\n");
    // The fake counts an opening before it decides whether to refuse it, so zero means that the
    // registry wasn't even tried after the services file failed.
    EXPECT_EQ(platform.keyOpens, 0);
    EXPECT_TRUE(platform.registry.empty());
}

INSTANTIATE_TEST_SUITE_P(ClientSetup, ServicesFileFailure, testing::Values(
    ServicesFailure{"Missing", [](FakePlatform& p) { p.files.erase(NtServices); },
                    "no file " + NtServices},
    ServicesFailure{"Unreadable", [](FakePlatform& p) { p.unreadable.insert(NtServices); },
                    "cannot read " + NtServices},
    ServicesFailure{"NotWritable", [](FakePlatform& p) { p.unwritable.insert(NtServices); },
                    "cannot write " + NtServices}),
    [](const testing::TestParamInfo<ServicesFailure>& info) { return std::string(info.param.name); });

TEST(ClientSetup, UnwritableFileWithLinePresentIsNoFailure)
{
    FakePlatform platform = workstation();
    platform.files[NtServices] = withLine(SomeServices);
    // With the line already there nothing is written, so the write failure prepared here never
    // comes up.
    platform.unwritable.insert(NtServices);

    EXPECT_EQ(ClientSetup(platform).run(), 0);
    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:Present\n"
                                "Adding Registry records:Done\n"
                                "All Done. Exiting...\n");
}

TEST(ClientSetup, KeyThatCannotBeOpenedFailsWithRegistryAccessError)
{
    FakePlatform platform = workstation();
    platform.keyDenied = true;

    EXPECT_EQ(ClientSetup(platform).run(), 1);

    // A refused key comes back as a null pointer without any message, so the text is the program's
    // own. Its spelling is part of the expected output.
    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:Done\n"
                                "Adding Registry records:Error\n"
                                "Registry Assess Error\n");
    // The line added to the services file stays when the registry step fails; nothing is rolled
    // back.
    EXPECT_EQ(platform.files[NtServices], withLine(SomeServices));
    EXPECT_EQ(platform.valueWrites, 0);
}

struct ValueFailure {
    const char* name;
    void (*arrange)(FakePlatform&);
    std::string message;
    // Must be listed in alphabetical order, since the test collects the names from a std::map.
    // RootDirectory would therefore come before UseCount, although it is written last.
    std::vector<std::string> keptValues;

    friend void PrintTo(const ValueFailure& c, std::ostream* os) { *os << c.name; }
};

class RegistryValueFailure : public testing::TestWithParam<ValueFailure> {};

TEST_P(RegistryValueFailure, ReportsErrorAndKeepsEarlierValues)
{
    FakePlatform platform = workstation();
    GetParam().arrange(platform);

    EXPECT_EQ(ClientSetup(platform).run(), 1);

    EXPECT_EQ(platform.console, NtHeading + "Adding Service record:Done\n"
                                "Adding Registry records:Error\n" + GetParam().message + "\n");
    std::vector<std::string> kept;
    // Opening the key creates it in the fake, so at() succeeds even in the case where no value was
    // stored.
    for (const auto& [name, value] : platform.registry.at(Key))
        kept.push_back(name);
    EXPECT_EQ(kept, GetParam().keptValues);
}

// The cases follow the order of writing: UseCount, Version, RootDirectory. Failing at Version
// leaves one value, and failing to get the current directory leaves two, which shows that the
// first two are stored by then.
INSTANTIATE_TEST_SUITE_P(ClientSetup, RegistryValueFailure, testing::Values(
    ValueFailure{"UseCount", [](FakePlatform& p) { p.failingValue = "UseCount"; },
                 "cannot set UseCount", {}},
    ValueFailure{"Version", [](FakePlatform& p) { p.failingValue = "Version"; },
                 "cannot set Version", {"UseCount"}},
    ValueFailure{"CurrentDirectory", [](FakePlatform& p) { p.currentDirFails = true; },
                 "no current directory", {"UseCount", "Version"}}),
    [](const testing::TestParamInfo<ValueFailure>& info) { return std::string(info.param.name); });
