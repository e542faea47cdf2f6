// DOS paths: parsing, the drive map, and translation to host paths and back,
// with a fake lookup for the rules and a small real tree for the disk lookup.
#include "host/core/paths/dospath.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

const std::optional<std::string> kNone = std::nullopt;

TEST(ParseDosPath, ResolvesDotsAndNeverClimbsAboveTheRoot) {
    // A `formatted` without a value means the parse must fail; `components` is then not looked at.
    struct Case {
        std::string dos;
        std::optional<std::string> formatted;  // formatDosPath of the result
        std::vector<std::string> components;
    };
    // A closing separator survives formatting, but one left before a final dot does not:
    // C:\DATA\.\X\. becomes C:\DATA\X. Names keep their case while the drive letter is raised.
    // C:DATA is read from the root, as there is no current directory for a drive. The NUL case
    // gives its length, 6, because the literal alone would end at the NUL.
    const std::vector<Case> cases = {
        {"C:\\", "C:\\", {}},
        {"C:", "C:\\", {}},
        {"c:\\data\\sub", "C:\\data\\sub", {"data", "sub"}},
        {"C:\\DATA\\SUB\\", "C:\\DATA\\SUB\\", {"DATA", "SUB"}},
        {"C:\\DATA\\..\\X", "C:\\X", {"X"}},
        {"C:\\DATA\\.\\X\\.", "C:\\DATA\\X", {"DATA", "X"}},
        {"C:\\..", "C:\\", {}},
        {"C:\\..\\..\\etc", "C:\\etc", {"etc"}},
        {"C:\\A\\..\\..\\B\\", "C:\\B\\", {"B"}},
        {"C:\\\\DATA\\\\\\SUB", "C:\\DATA\\SUB", {"DATA", "SUB"}},
        {"C:/DATA/SUB/", "C:\\DATA\\SUB\\", {"DATA", "SUB"}},
        {"C:DATA", "C:\\DATA", {"DATA"}},
        {"C:\\a b\\caf\xc3\xa9", "C:\\a b\\caf\xc3\xa9", {"a b", "caf\xc3\xa9"}},
        {"", kNone, {}},
        {"C", kNone, {}},
        {"\\DATA", kNone, {}},
        {"1:\\", kNone, {}},
        {"CD:\\", kNone, {}},
        {std::string("C:\\a\0b", 6), kNone, {}},  // a NUL would cut the host path short
    };
    for (const auto& c : cases) {
        auto parsed = parseDosPath(c.dos);
        // Stops at a mismatch, so past the `continue` both the parsed path and the expected text
        // have a value.
        ASSERT_EQ(parsed.has_value(), c.formatted.has_value()) << c.dos;
        if (!parsed)
            continue;
        EXPECT_EQ(formatDosPath(*parsed), *c.formatted) << c.dos;
        EXPECT_EQ(parsed->components, c.components) << c.dos;
        // Holds for the entries written with a small c as well.
        EXPECT_EQ(parsed->drive, 'C') << c.dos;
    }
}

TEST(DriveMap, ListsLettersInOrderAndNormalisesRoots) {
    // The letters are given out of order, one in lower case and one that is no letter. The last is
    // dropped, and the rest are listed as C, D, H. D's root loses the double slash and the dot,
    // and x is cancelled by the two dots after it.
    DriveMap map({{'h', "/home/ann/"}, {'C', "/"}, {'D', "/srv//data/./x/.."}, {'1', "/bad"}});
    EXPECT_EQ(map.drives(), "CDH");
    EXPECT_EQ(map.root('H'), "/home/ann");
    EXPECT_EQ(map.root('h'), "/home/ann");
    EXPECT_EQ(map.root('D'), "/srv/data");
    EXPECT_EQ(map.root('C'), "/");
    EXPECT_EQ(map.root('E'), kNone);
    EXPECT_EQ(DriveMap().drives(), "");
}

TEST(NormaliseHostPath, IsLexical) {
    // Two dots remove the name before them without a look at the disk. In /a/../../b the first
    // pair cancels a, the second has nothing left to remove at the root, and /b remains. Relative
    // and empty paths come back as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/", "/"},        {"//", "/"},          {"/a/b/", "/a/b"},
        {"/a//b", "/a/b"}, {"/a/./b", "/a/b"},   {"/a/b/..", "/a"},
        {"/..", "/"},      {"/a/../../b", "/b"}, {"relative/x", "relative/x"},
        {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(normaliseHostPath(in), want) << in;
}

// A lookup that answers from a table and remembers what it was asked.
struct FakeLookup {
    std::map<std::pair<std::string, std::string>, std::string> found;
    std::vector<std::pair<std::string, std::string>> asked;

    // The returned function points back to this object, which must therefore outlive it and stay
    // where it is.
    ComponentLookup fn() {
        return
            [this](const std::string& dir, const std::string& name) -> std::optional<std::string> {
                // Recorded before the search, so questions that find nothing are remembered too.
                asked.emplace_back(dir, name);
                auto it = found.find({dir, name});
                if (it == found.end())
                    return std::nullopt;
                return it->second;
            };
    }
};

TEST(DosToHost, UsesTheLookupAndKeepsMissingComponentsAsWritten) {
    const DriveMap map({{'C', "/"}, {'H', "/home/ann"}});
    FakeLookup fake;
    // The directory in each key is the host path as found so far. After "data" is answered with
    // "DATA", the next question is about /DATA, not /data.
    fake.found = {
        {{"/", "data"}, "DATA"},
        {{"/DATA", "sub"}, "Sub"},
        {{"/home/ann", "WIN.INI"}, "win.ini"},
        {{"/home/ann", "docs"}, "docs"},
    };
    struct Case {
        std::string dos;
        std::optional<std::string> host;
    };
    const std::vector<Case> cases = {
        {"C:\\", "/"},
        {"C:", "/"},
        {"c:\\data\\sub\\", "/DATA/Sub"},
        {"C:\\data\\sub\\new.txt", "/DATA/Sub/new.txt"},  // not found: as written
        {"C:\\data\\NEW\\sub", "/DATA/NEW/sub"},          // below a missing one too
        {"H:\\WIN.INI", "/home/ann/win.ini"},
        {"h:\\docs\\..\\WIN.INI", "/home/ann/win.ini"},
        {"H:\\..\\..\\etc\\passwd", "/home/ann/etc/passwd"},  // never above the root
        {"Q:\\data", kNone},                                  // unmapped drive
        {"\\data", kNone},
        {"data", kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dosToHost(map, c.dos, fake.fn()), c.host) << c.dos;
    }
}

TEST(DosToHost, StopsAskingBelowAMissingComponent) {
    const DriveMap map({{'C', "/"}});
    FakeLookup fake;
    fake.found = {{{"/", "a"}, "a"}};
    EXPECT_EQ(dosToHost(map, "C:\\a\\b\\c\\d", fake.fn()), "/a/b/c/d");
    // Once b is not found in /a, nothing can exist below it, so c and d are appended without a
    // question. Just two questions are left, in path order.
    const std::vector<std::pair<std::string, std::string>> want = {{"/", "a"}, {"/a", "b"}};
    EXPECT_EQ(fake.asked, want);
}

TEST(HostToDos, TheLongestDriveRootWins) {
    // The roots are nested: W lies within H and H within C, so a path below W fits all three.
    const DriveMap map({{'C', "/"}, {'H', "/home/ann"}, {'W', "/home/ann/.local/share/win"}});
    struct Case {
        std::string host;
        std::optional<std::string> dos;
    };
    // The path is normalised before a root is chosen, so /home/ann/../bob belongs to C and not to
    // H. In the NUL case the length, 14, takes in the bytes after the NUL.
    const std::vector<Case> cases = {
        {"/", "C:\\"},
        {"/etc/passwd", "C:\\etc\\passwd"},
        {"/home", "C:\\home"},
        {"/home/ann", "H:\\"},
        {"/home/ann/", "H:\\"},
        {"/home/ann/x/y", "H:\\x\\y"},
        {"/home/annex", "C:\\home\\annex"},  // a root matches whole components only
        {"/home/ann/.local/share/win/system", "W:\\system"},
        {"/home/ann/.local/share/win", "W:\\"},
        {"/home/ann/../bob", "C:\\home\\bob"},
        {"/home//ann/./x", "H:\\x"},
        {"/home/ann/caf\xc3\xa9\xff", "H:\\caf\xc3\xa9\xff"},  // bytes pass through
        {"/home/ann/a\\b", kNone},                             // no DOS path can carry the name
        {std::string("/home/ann/x\0/y", 14), kNone},           // a NUL would cut it short
        {"relative/x", kNone},
        {"", kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostToDos(map, c.host), c.dos) << c.host;

    // Without a drive at / a host path outside the other roots has no DOS form at all.
    const DriveMap noRoot({{'H', "/home/ann"}});
    EXPECT_EQ(hostToDos(noRoot, "/etc"), kNone);
    EXPECT_EQ(hostToDos(noRoot, "/home/ann/x"), "H:\\x");
}

TEST(HostToDos, SameRootTwiceGivesTheFirstLetter) {
    // E is listed first but D wins: the order of the letters counts, not the order in which the
    // drives were given.
    const DriveMap map({{'E', "/srv"}, {'D', "/srv"}});
    EXPECT_EQ(hostToDos(map, "/srv/x"), "D:\\x");
}

TEST(LookupOnDisk, ExactNameFirstThenTheFirstIgnoringCase) {
    TempDir t;
    // Three names that differ only in case, which needs a file system that tells case apart.
    // Capitals sort before small letters in byte order, so README.TXT is first, then Readme.txt,
    // then readme.txt.
    t.write("README.TXT");
    t.write("Readme.txt");
    t.write("readme.txt");
    t.write("win.ini");
    t.mkdir("Data");
    ASSERT_EQ(symlink("nowhere", (t / "Dangling").c_str()), 0);

    struct Case {
        std::string name;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {"readme.txt", "readme.txt"},  // exact, although others match too
        {"Readme.txt", "Readme.txt"},
        {"README.txt", "README.TXT"},  // first of the three in byte order
        {"WIN.INI", "win.ini"},
        {"data", "Data"},
        {"DANGLING", "Dangling"},  // a dangling link is still an entry
        {"Dangling", "Dangling"},
        {"missing", kNone},
        {"win.in", kNone},
        {"", kNone},
        {"Data/../win.ini", kNone},
        {std::string("win.ini\0x", 9), kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lookupOnDisk(t.path(), c.name), c.want) << c.name;
    // A directory that is missing, or is really a file, gives no match, just as an absent name
    // does.
    EXPECT_EQ(lookupOnDisk(t / "nope", "x"), kNone);
    EXPECT_EQ(lookupOnDisk(t / "win.ini", "x"), kNone);
}

TEST(DosToHost, OnTheDiskReachesAFileOfEitherCase) {
    TempDir t;
    t.write("Tables/dirs.db", "rows");
    t.write("Tables/FILES.DB");
    const DriveMap map({{'C', t.path()}});
    // With no lookup passed, the names are matched against the real directory, one component at a
    // time.
    EXPECT_EQ(dosToHost(map, "C:\\TABLES\\DIRS.DB"), t / "Tables/dirs.db");
    EXPECT_EQ(dosToHost(map, "c:\\tables\\files.db"), t / "Tables/FILES.DB");
    EXPECT_EQ(dosToHost(map, "C:\\tables\\new\\x.db"), t / "Tables/new/x.db");
    EXPECT_EQ(testing::readFile(*dosToHost(map, "C:\\TABLES\\DIRS.DB")), "rows");
}

}  // namespace
}  // namespace trovix
