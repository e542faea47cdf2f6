// The Windows profile rules for reading INI files.
#include "host/core/system/profile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

// Checks how a value is looked up in INI text by section and key. Most of the work is a table of
// small texts, each run through profileValue by one parameterised test, so a new rule needs only a
// new row. The tests at the end go through readProfileFile instead, to cover what a path can add:
// a missing file, a directory or a FIFO where the file should be.
struct ProfileCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    const char* expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.what; }

class ProfileRules : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileRules, GiveTheValueWindowsWould) {
    const ProfileCase& c = GetParam();
    EXPECT_EQ(profileValue(c.text, c.section, c.key), c.expected) << c.what;
}

// The blanks around the doc line are deliberate: they are what the trimming case relies on.
// Several rows share this text, so a change here affects them all.
const char* const kWinIni =
    "[windows]\n"
    "load=\n"
    "[Extensions]\n"
    "txt=notepad.exe ^.txt\n"
    "  doc = write.exe ^.doc  \n"
    "c=edit.exe ^.c\n";

// A missing key, a missing section and an empty value all give the same blank result. Trimming
// comes before quotes are stripped, so \" a b \" keeps its inner blanks, and a lone quote is not
// taken as a pair. In the row where the first section wins, [E] and [e] are the same name: the
// search stops at the end of the first, which has no k, and never reaches k=2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRules,
    ::testing::Values(
        ProfileCase{"plain", kWinIni, "Extensions", "txt", "notepad.exe ^.txt"},
        ProfileCase{"section ignores case", kWinIni, "EXTENSIONS", "txt", "notepad.exe ^.txt"},
        ProfileCase{"key ignores case", kWinIni, "Extensions", "TXT", "notepad.exe ^.txt"},
        ProfileCase{"key and value trimmed", kWinIni, "extensions", "doc", "write.exe ^.doc"},
        ProfileCase{"one-letter key", kWinIni, "Extensions", "c", "edit.exe ^.c"},
        ProfileCase{"missing key", kWinIni, "Extensions", "pdf", ""},
        ProfileCase{"missing section", kWinIni, "Ports", "txt", ""},
        ProfileCase{"key of another section", kWinIni, "windows", "txt", ""},
        ProfileCase{"empty value", kWinIni, "windows", "load", ""},
        ProfileCase{"empty key gives blank", "[E]\n=oops\n", "E", "", ""},
        ProfileCase{"empty text", "", "E", "k", ""},
        ProfileCase{"double quotes stripped", "[E]\nk=\" a b \"\n", "E", "k", " a b "},
        ProfileCase{"single quotes stripped", "[E]\nk='x'\n", "E", "k", "x"},
        ProfileCase{"unmatched quotes kept", "[E]\nk=\"x'\n", "E", "k", "\"x'"},
        ProfileCase{"one quote kept", "[E]\nk=\"\n", "E", "k", "\""},
        ProfileCase{"inner quotes kept", "[E]\nk=a \"b\" c\n", "E", "k", "a \"b\" c"},
        ProfileCase{"quotes on part only kept", "[E]\nk=\"a\" b\n", "E", "k", "\"a\" b"},
        ProfileCase{"comment line", "[E]\n;k=1\nk=2\n", "E", "k", "2"},
        ProfileCase{"indented comment line", "[E]\n   ;k=1\nk=2\n", "E", "k", "2"},
        ProfileCase{"semicolon inside a value", "[E]\nk=a ; b\n", "E", "k", "a ; b"},
        ProfileCase{"commented section header", ";[E]\nk=1\n[E]\nk=2\n", "E", "k", "2"},
        ProfileCase{"first key wins", "[E]\nk=1\nK=2\n", "E", "k", "1"},
        ProfileCase{"first section wins", "[E]\na=1\n[e]\nk=2\n", "E", "k", ""},
        ProfileCase{"section name trimmed", "[ E ]\nk=1\n", "E", "k", "1"},
        ProfileCase{"header followed by text", "[E] ; note\nk=1\n", "E", "k", "1"},
        ProfileCase{"section ends at the next", "[E]\n[F]\nk=1\n", "E", "k", ""},
        ProfileCase{"CRLF lines", "[E]\r\nk=v\r\nj=w\r\n", "E", "k", "v"},
        ProfileCase{"no final newline", "[E]\nk=v", "E", "k", "v"},
        ProfileCase{"byte order mark", "\xEF\xBB\xBF[E]\nk=v\n", "E", "k", "v"},
        ProfileCase{"tabs trimmed", "[E]\n\tk\t=\tv\t\n", "E", "k", "v"},
        ProfileCase{"line without = skipped", "[E]\nk\nk=v\n", "E", "k", "v"},
        ProfileCase{"backslashes and commas kept", "[E]\nk=C:\\A,B\\\n", "E", "k", "C:\\A,B\\"},
        ProfileCase{"= inside a value", "[E]\nk=a=b\n", "E", "k", "a=b"},
        ProfileCase{"key with inner blank", "[E]\nmy key = v\n", "E", "my key", "v"},
        ProfileCase{"keys before any section", "k=v\n[E]\n", "E", "k", ""}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique in the suite. So \"one-letter key\" becomes one_letter_key, and two descriptions
        // that differ only in punctuation would clash.
        std::string name;
        for (char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(ReadProfileFile, ReadsAFileAndGivesBlankWhenThereIsNone) {
    testing::TempDir dir;
    const std::string ini = dir.write("win.ini", "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
    EXPECT_EQ(readProfileFile(ini, "extensions", "TXT"), "notepad.exe ^.txt");
    EXPECT_EQ(readProfileFile(dir / "missing.ini", "Extensions", "txt"), "");
    // A directory can be opened for reading on Linux although reading it fails, so this is a
    // different path from the missing file.
    EXPECT_EQ(readProfileFile(dir.mkdir("adir"), "Extensions", "txt"), "");
}

TEST(ReadProfileFile, FifoInPlaceOfTheFileDoesNotHang) {
    testing::TempDir dir;
    const std::string fifo = dir / "win.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // In a child with an alarm: a read that waits for a writer ends there.
    const std::string outcome = testing::inChild([&]() -> std::string {
        // Opening a FIFO to read normally blocks until a writer comes, and none does here. SIGALRM
        // ends the child after ten seconds, so the test run itself cannot hang.
        alarm(10);
        const std::string value = readProfileFile(fifo, "Extensions", "txt");
        return value.empty() ? "" : "read " + value;
    });
    EXPECT_EQ(outcome, "");
}

}  // namespace
}  // namespace trovix
