// Directory searches on small real trees: order, the directory's own entry,
// hidden and unrepresentable names, links, failures and the current directory.
#include "host/core/files/filesystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/core/system/host.h"
#include "host/core/system/settings.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

// Runs FileSystem searches over small trees built in a temporary directory. The settings map drive
// C: to the root of the tree and D: to its subdirectory d; a Host is made from them and a working
// directory, and a FileSystem on that host takes patterns written with drives and backslashes.
// findFirst starts a search and findNext moves it on, while fullName, current and lastError tell
// where it stands after each step. listDirectory is checked beside it, with host paths and no
// patterns.
Settings settingsFor(const TempDir& t, bool showHidden = false) {
    Settings s;
    s.drives = DriveMap({{'C', t.path()}, {'D', t / "d"}});
    s.showHidden = showHidden;
    return s;
}

// The full names of every entry a search delivers, in order.
std::vector<std::string> searchAll(FileSystem& fs, const std::string& pattern) {
    std::vector<std::string> names;
    // Passing the same pattern again continues the search; a different one would start anew. A
    // failed search gives an empty list just as no match does, so tests that care look at
    // lastError afterwards.
    for (bool more = fs.findFirst(pattern); more; more = fs.findNext(pattern)) {
        names.push_back(fs.fullName());
    }
    return names;
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the root of D:, and it stays empty.
        t.mkdir("d");
        t.write("README.TXT");
        t.mkdir("DATA/SUB");
        t.mkdir("DATA/alpha");
        // The numbers tell natural order from byte order: by value the files come as File1, file2,
        // file10, while plain text comparison would put file10 before file2.
        t.write("DATA/file10.txt");
        t.write("DATA/file2.txt");
        t.write("DATA/File1.TXT");
        t.write("DATA/notes", "no extension");
    }

    TempDir t;
};

TEST_F(FileSystemTest, DeliversTheDirectoryItselfFirstThenNaturalOrder) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    const std::vector<std::string> want = {
        "C:\\DATA",  // the directory itself, without the final '\'
        "C:\\DATA\\alpha", "C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt", "C:\\DATA\\file10.txt",
        "C:\\DATA\\notes", "C:\\DATA\\SUB",
    };
    // Here "*.*" also takes names without a dot, such as alpha and notes, so it selects the same
    // entries as "*".
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\*.*"), want);
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\*"), want);

    ASSERT_TRUE(fs.findFirst("C:\\DATA\\*.*"));
    ASSERT_NE(fs.current(), nullptr);
    // current() names the directory's own entry ".", while fullName() gives the path of the
    // directory for it.
    EXPECT_EQ(fs.current()->name, ".");
    EXPECT_TRUE(fs.current()->isDir);
    ASSERT_TRUE(fs.findNext());
    EXPECT_EQ(fs.current()->name, "alpha");
    EXPECT_TRUE(fs.current()->isDir);
    ASSERT_TRUE(fs.findNext());
    EXPECT_EQ(fs.current()->name, "File1.TXT");
    EXPECT_FALSE(fs.current()->isDir);
}

TEST_F(FileSystemTest, ThePatternDecidesWhichEntriesComeAndWhetherTheDirectoryDoes) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\*.txt"),
              (std::vector<std::string>{"C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt",
                                        "C:\\DATA\\file10.txt"}));
    // A pattern ending in a dot takes only names without an extension, files and directories
    // alike, and not the directory's own entry.
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\*."),
              (std::vector<std::string>{"C:\\DATA\\alpha", "C:\\DATA\\notes", "C:\\DATA\\SUB"}));
    // The question mark stands for one character, so file10.txt is left out.
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\FILE?.*"),
              (std::vector<std::string>{"C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt"}));
    EXPECT_EQ(searchAll(fs, "C:\\DATA\\*.bak"), std::vector<std::string>{});
    EXPECT_FALSE(fs.lastError().has_value());  // no match is not a failure
}

TEST_F(FileSystemTest, SeveralPatternsGiveOneSearchOfEachEntryOnce) {
    Host host(settingsFor(t), t.path());
    using Names = std::vector<std::string>;
    auto several = [&](FileSystem& fs, const Names& patterns) {
        Names names;
        // findNext without an argument carries on with the whole list of patterns given to
        // findFirst.
        for (bool more = fs.findFirst("C:\\DATA\\", patterns); more; more = fs.findNext())
            names.push_back(fs.fullName());
        return names;
    };
    // Read afresh and from a listing a move already holds: the same entries.
    for (bool inScope : {false, true}) {
        SCOPED_TRACE(inScope ? "kept listing" : "fresh listing");
        // Kept outside the if block so that the scope lasts to the end of this pass, while the
        // FileSystem that first read the directory is already gone.
        std::optional<ListingScope> scope;
        if (inScope) {
            scope.emplace();
            FileSystem first(host);
            ASSERT_TRUE(first.findFirst("C:\\DATA\\*.*"));
        }
        FileSystem fs(host);
        // File1.TXT matches two of the patterns and file2.txt two as well, yet each comes once.
        // The order is that of the directory and not that of the patterns: notes is given first
        // below but comes after alpha.
        EXPECT_EQ(several(fs, {"file1*", "*.txt", "FILE2.TXT"}),
                  (Names{"C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt", "C:\\DATA\\file10.txt"}));
        EXPECT_EQ(several(fs, {"notes", "*."}),
                  (Names{"C:\\DATA\\alpha", "C:\\DATA\\notes", "C:\\DATA\\SUB"}));
        // The directory's own entry comes first when any pattern matches it.
        const Names all = several(fs, {"*.bak", "*.*"});
        // The directory itself and its six entries.
        ASSERT_EQ(all.size(), 7u);
        EXPECT_EQ(all.front(), "C:\\DATA");
        EXPECT_EQ(several(fs, {"*.bak", ""}), Names{});
        EXPECT_EQ(several(fs, {}), Names{});
        EXPECT_FALSE(fs.lastError().has_value());
    }
}

TEST_F(FileSystemTest, ADriveRootHasNoEntryForItself) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    const std::vector<std::string> want = {"C:\\d", "C:\\DATA", "C:\\README.TXT"};
    EXPECT_EQ(searchAll(fs, "C:\\*.*"), want);
    EXPECT_EQ(searchAll(fs, "C:*.*"), want);  // no directory: the root of C:
    // D: is both empty and a root, so nothing at all is delivered, and that is still no failure.
    EXPECT_EQ(searchAll(fs, "D:\\*.*"), std::vector<std::string>{});
    EXPECT_FALSE(fs.lastError().has_value());
}

TEST_F(FileSystemTest, NeverDeliversTheParentEntry) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    using Names = std::vector<std::string>;
    // The pattern ".." gives an empty result without an error, even though the directory searched
    // exists.
    const struct {
        const char* pattern;
        Names names;
    } cases[] = {
        {"C:\\DATA\\*.*",
         {"C:\\DATA", "C:\\DATA\\alpha", "C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt",
          "C:\\DATA\\file10.txt", "C:\\DATA\\notes", "C:\\DATA\\SUB"}},
        {"C:\\DATA\\.*", {"C:\\DATA"}},  // the directory itself, never its parent
        {"C:\\DATA\\..", {}},
        {"C:\\*.*", {"C:\\d", "C:\\DATA", "C:\\README.TXT"}},  // a root has no entry of itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchAll(fs, c.pattern), c.names) << c.pattern;
        EXPECT_FALSE(fs.lastError().has_value()) << c.pattern;
    }
}

TEST_F(FileSystemTest, FullNamesKeepTheDirectoryAsWrittenAndNamesAsOnDisk) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    // The ".." is resolved by dropping "sub" before it, and the drive letter becomes a capital.
    // The rest of the directory stays in the case typed, but the file names come from disk.
    EXPECT_EQ(searchAll(fs, "c:\\data\\sub\\..\\*.TXT"),
              (std::vector<std::string>{"C:\\data\\File1.TXT", "C:\\data\\file2.txt",
                                        "C:\\data\\file10.txt"}));
    ASSERT_TRUE(fs.findFirst("c:\\data\\*.*"));
    EXPECT_EQ(fs.fullName(), "C:\\data");
    // Doubled backslashes count as one, and SUB is empty, so only its own entry is left.
    EXPECT_EQ(searchAll(fs, "C:\\\\DATA\\\\SUB\\*.*"), std::vector<std::string>{"C:\\DATA\\SUB"});
}

TEST_F(FileSystemTest, HiddenNamesFollowTheSetting) {
    t.write("DATA/.hidden");
    t.mkdir("DATA/.git");
    {
        Host host(settingsFor(t, false), t.path());
        FileSystem fs(host);
        auto names = searchAll(fs, "C:\\DATA\\*.*");
        // The same seven as without the two dot names: the directory and its six visible entries.
        EXPECT_EQ(names.size(), 7u);
        for (const auto& n : names)
            EXPECT_EQ(n.find("\\."), std::string::npos) << n;
        // Asking for a hidden name in full does not get round the setting; it counts as no match
        // and not as an error.
        EXPECT_FALSE(fs.findFirst("C:\\DATA\\.hidden"));
        EXPECT_FALSE(fs.lastError().has_value());
    }
    {
        Host host(settingsFor(t, true), t.path());
        FileSystem fs(host);
        // ".*" matches the directory's own entry "." as well as the names that begin with a dot.
        EXPECT_EQ(searchAll(fs, "C:\\DATA\\.*"),
                  (std::vector<std::string>{"C:\\DATA", "C:\\DATA\\.git", "C:\\DATA\\.hidden"}));
        ASSERT_TRUE(fs.findFirst("C:\\DATA\\.HIDDEN"));
        EXPECT_EQ(fs.fullName(), "C:\\DATA\\.hidden");
    }
}

TEST_F(FileSystemTest, ANameHoldingABackslashIsNeverDelivered) {
    // A backslash is an ordinary character in a name on disk, but in a full name it separates
    // directories: C:\DATA\a\b.txt would mean b.txt inside a.
    t.write("DATA/a\\b.txt");
    t.write("DATA/.x\\y");
    // With hidden names left out, the dot alone would drop ".x\y". Only the pass that shows them
    // proves that the backslash does.
    for (bool hidden : {false, true}) {
        Host host(settingsFor(t, hidden), t.path());
        FileSystem fs(host);
        EXPECT_EQ(searchAll(fs, "C:\\DATA\\*.*"),
                  (std::vector<std::string>{"C:\\DATA", "C:\\DATA\\alpha", "C:\\DATA\\File1.TXT",
                                            "C:\\DATA\\file2.txt", "C:\\DATA\\file10.txt",
                                            "C:\\DATA\\notes", "C:\\DATA\\SUB"}))
            << (hidden ? "hidden shown" : "hidden left out");
        // The plain listing leaves these names out too, so the rule does not depend on a pattern.
        auto listed = listDirectory(t / "DATA", hidden);
        ASSERT_TRUE(listed.ok());
        std::vector<std::string> names;
        for (const auto& e : *listed)
            names.push_back(e.name);
        // Sorted by bytes to make the comparison independent of the listing's own order; capitals
        // come before small letters here.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"File1.TXT", "SUB", "alpha", "file10.txt",
                                                   "file2.txt", "notes"}));
    }
}

TEST_F(FileSystemTest, ANameOfInvalidUtf8ReachesALaterOpenUnchanged) {
    // A hex escape takes in every hex digit that follows it. Here each one ends at a '-', a
    // backslash or a '.', so the bytes are as meant.
    const std::string odd = "caf\xe9-\xff\xfe.txt";  // Latin-1 bytes, not UTF-8
    t.write("DATA/" + odd, "odd content");
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    ASSERT_TRUE(fs.findFirst("C:\\DATA\\caf*"));
    EXPECT_EQ(fs.current()->name, odd);
    const std::string full = fs.fullName();
    EXPECT_EQ(full, "C:\\DATA\\" + odd);
    // The name goes back to a host path and is opened. If any byte had been replaced on the way,
    // the file would not be found.
    auto hostPath = host.toHost(full);
    ASSERT_TRUE(hostPath.has_value());
    EXPECT_EQ(testing::readFile(*hostPath), "odd content");
    ASSERT_TRUE(fs.findFirst(full));  // and by its name alone
    EXPECT_EQ(fs.current()->name, odd);
}

TEST_F(FileSystemTest, LinksAreFollowedForTheirType) {
    // The targets are relative to the directory holding the link, so "SUB" means DATA/SUB. symlink
    // does not check its target, which is why the dangling link can be made.
    ASSERT_EQ(symlink("SUB", (t / "DATA/linkdir").c_str()), 0);
    ASSERT_EQ(symlink("file2.txt", (t / "DATA/linkfile").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (t / "DATA/linkdangling").c_str()), 0);
    auto listed = listDirectory(t / "DATA", false);
    ASSERT_TRUE(listed.ok());
    std::map<std::string, bool> isDir;
    for (const auto& e : *listed)
        isDir[e.name] = e.isDir;
    EXPECT_TRUE(isDir.at("linkdir"));
    EXPECT_FALSE(isDir.at("linkfile"));
    EXPECT_FALSE(isDir.at("linkdangling"));  // delivered, as a file
    EXPECT_TRUE(isDir.at("SUB"));
    EXPECT_FALSE(isDir.at("notes"));

    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    // A search by literal name has to give the same types as the listing above.
    ASSERT_TRUE(fs.findFirst("C:\\DATA\\LINKDIR"));
    EXPECT_TRUE(fs.current()->isDir);
    ASSERT_TRUE(fs.findFirst("C:\\DATA\\linkdangling"));
    EXPECT_FALSE(fs.current()->isDir);
}

TEST_F(FileSystemTest, AMissingDirectoryGivesFalseWithAReason) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    struct Case {
        const char* pattern;
        const char* subject;
        std::string reason;
    };
    // The reason is the system's own text for the error, except for an unknown drive, which has no
    // host directory to ask about. The subject is the directory without its final backslash, which
    // only a root keeps.
    const std::vector<Case> cases = {
        {"C:\\NOPE\\*.*", "C:\\NOPE", std::strerror(ENOENT)},
        {"C:\\NOPE\\README.TXT", "C:\\NOPE", std::strerror(ENOENT)},  // the lookup path too
        {"C:\\README.TXT\\*.*", "C:\\README.TXT", std::strerror(ENOTDIR)},
        {"Q:\\*.*", "Q:\\", "no such drive"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(fs.findFirst(c.pattern)) << c.pattern;
        ASSERT_TRUE(fs.lastError().has_value()) << c.pattern;
        EXPECT_EQ(fs.lastError()->op, "Cannot read directory");
        EXPECT_EQ(fs.lastError()->subject, c.subject);
        EXPECT_EQ(fs.lastError()->reason, c.reason) << c.pattern;
        // After a failure there is no current entry, so the name is empty and the pointer null.
        EXPECT_EQ(fs.fullName(), "");
        EXPECT_EQ(fs.current(), nullptr);
    }
    // A later search that works clears the reason.
    EXPECT_TRUE(fs.findFirst("C:\\*.*"));
    EXPECT_FALSE(fs.lastError().has_value());

    auto listed = listDirectory(t / "NOPE", false);
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.error().op, "Cannot read directory");
    // listDirectory was given a host path and names that in its error, where a search names the
    // drive path.
    EXPECT_EQ(listed.error().subject, t / "NOPE");
    EXPECT_EQ(listed.error().reason, std::strerror(ENOENT));
}

TEST_F(FileSystemTest, AnUnreadableDirectoryGivesFalseWithAReason) {
    if (geteuid() == 0 && !testing::canBecomeNobody())
        GTEST_SKIP() << "root reads every directory, and changing the user id is refused here";
    t.mkdir("DATA/locked");
    t.write("DATA/locked/inside.txt");
    // The child needs to pass through these two directories as another user. Otherwise the refusal
    // could come from one of them and not from the locked directory.
    chmod(t.path().c_str(), 0755);
    chmod((t / "DATA").c_str(), 0755);
    ASSERT_EQ(chmod((t / "DATA/locked").c_str(), 0), 0);
    // Root reads every directory: the check runs as nobody in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first, since a process that has given up root may no longer set
        // it. When the tests do not run as root, no change is needed and the mode 0 is enough.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // The child leaves only through _exit, which runs neither the destructors of its copy of
        // the fixture nor the exit handlers of the test program. Each check has its own exit code,
        // which the parent reports.
        Host host(settingsFor(t), t.path());
        FileSystem fs(host);
        if (fs.findFirst("C:\\DATA\\locked\\*.*"))
            _exit(11);
        if (!fs.lastError() || fs.lastError()->reason != std::strerror(EACCES))
            _exit(12);
        if (fs.lastError()->subject != "C:\\DATA\\locked")
            _exit(13);
        // A literal name in an unreadable directory must fail with the reason too, and not pass
        // for a file that is not there.
        if (fs.findFirst("C:\\DATA\\locked\\INSIDE.TXT"))
            _exit(14);
        if (!fs.lastError() || fs.lastError()->reason != std::strerror(EACCES))
            _exit(15);
        if (!fs.findFirst("C:\\DATA\\*.*"))
            _exit(16);  // the parent is still fine
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only a child that exited by itself has an exit status; one ended by a signal stops the test
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed check " << WEXITSTATUS(status);
}

TEST_F(FileSystemTest, ALiteralNameIsFoundIgnoringCase) {
    t.write("tables/dirs.db", "table");
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    ASSERT_TRUE(fs.findFirst("C:\\TABLES\\DIRS.DB"));
    // The directory part stays as typed, and only the last name is taken from disk, where it is in
    // small letters.
    EXPECT_EQ(fs.fullName(), "C:\\TABLES\\dirs.db");
    EXPECT_FALSE(fs.current()->isDir);
    EXPECT_FALSE(fs.findNext());
    ASSERT_TRUE(fs.findFirst("c:\\Tables\\dirs.db"));
    EXPECT_EQ(fs.fullName(), "C:\\Tables\\dirs.db");
    // toHost ignores case as well, so the typed name leads to the file itself.
    EXPECT_EQ(testing::readFile(*host.toHost("C:\\TABLES\\DIRS.DB")), "table");
    EXPECT_TRUE(host.isFile("C:\\tables\\DIRS.db"));

    EXPECT_FALSE(fs.findFirst("C:\\TABLES\\FILES.DB"));
    EXPECT_FALSE(fs.lastError().has_value());  // the directory is fine; the file is not there
    // Without a final backslash this looks for an entry called "data" in the root, so the name
    // comes back as on disk, DATA, and not as typed.
    ASSERT_TRUE(fs.findFirst("C:\\data"));
    EXPECT_TRUE(fs.current()->isDir);
    EXPECT_EQ(fs.fullName(), "C:\\DATA");
}

// A name without wildcards is a pattern like any other: every name that
// equals it ignoring case, in the search's order, whichever case was typed.
TEST_F(FileSystemTest, ALiteralNameDeliversEveryCaseOfIt) {
    // These pairs differ only in case and need a file system that keeps them apart.
    t.write("CASES/README.TXT");
    t.write("CASES/readme.txt");
    t.write("CASES/Readme.Txt.bak");
    t.mkdir("CASES/ReadMe.TXT.d");
    t.mkdir("CASES/SUB");
    t.mkdir("CASES/sub");
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    // Natural order puts small letters before capitals.
    const std::vector<std::string> both = {"C:\\CASES\\readme.txt", "C:\\CASES\\README.TXT"};
    for (const char* pattern :
         {"C:\\CASES\\Readme.txt", "C:\\CASES\\README.TXT", "C:\\CASES\\readme.txt"})
        EXPECT_EQ(searchAll(fs, pattern), both) << pattern;
    EXPECT_EQ(searchAll(fs, "C:\\CASES\\readme.*"),
              (std::vector<std::string>{"C:\\CASES\\readme.txt", "C:\\CASES\\README.TXT",
                                        "C:\\CASES\\Readme.Txt.bak", "C:\\CASES\\ReadMe.TXT.d"}));
    EXPECT_EQ(searchAll(fs, "C:\\CASES\\Sub"),
              (std::vector<std::string>{"C:\\CASES\\sub", "C:\\CASES\\SUB"}));
    std::vector<std::string> many;
    // Each of the two patterns matches both files, yet each file comes once.
    ASSERT_TRUE(fs.findFirst("C:\\CASES\\", {"readme.TXT", "README.txt"}));
    // findFirst already stands on the first entry, so it is collected before findNext moves on.
    do
        many.push_back(fs.fullName());
    while (fs.findNext());
    EXPECT_EQ(many, both);
}

TEST_F(FileSystemTest, FindNextContinuesOnlyTheSamePattern) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    ASSERT_TRUE(fs.findNext("C:\\DATA\\*.txt"));  // no search yet: starts one
    EXPECT_EQ(fs.fullName(), "C:\\DATA\\File1.TXT");
    ASSERT_TRUE(fs.findNext("C:\\DATA\\*.txt"));
    EXPECT_EQ(fs.fullName(), "C:\\DATA\\file2.txt");
    // The search for "*.txt" was not finished; it is dropped, and the new one begins at its own
    // first match.
    ASSERT_TRUE(fs.findNext("C:\\DATA\\file1*"));  // another pattern starts anew
    EXPECT_EQ(fs.fullName(), "C:\\DATA\\File1.TXT");
    ASSERT_TRUE(fs.findNext("C:\\DATA\\file1*"));
    EXPECT_EQ(fs.fullName(), "C:\\DATA\\file10.txt");
    EXPECT_FALSE(fs.findNext("C:\\DATA\\file1*"));
    // Repeating the pattern of an ended search does not start it over, or a loop on findNext would
    // never end.
    EXPECT_FALSE(fs.findNext("C:\\DATA\\file1*"));  // an ended search stays ended
    EXPECT_FALSE(fs.findNext());
}

TEST_F(FileSystemTest, SetDirChangesTheDirectoryOnlyWhenItExists) {
    Host host(settingsFor(t), t.path());
    FileSystem fs(host);
    EXPECT_EQ(fs.drives(), "CD");
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\");  // the working directory is C:'s root

    ASSERT_TRUE(fs.setDir("C:\\"));
    EXPECT_EQ(fs.getDrive(), "C:");
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\");
    ASSERT_TRUE(fs.setDir("C:\\DATA"));
    EXPECT_EQ(fs.getDir(), "\\DATA\\");
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\DATA\\");
    ASSERT_TRUE(fs.setDir("c:\\data\\sub\\"));
    // Only the drive letter is made a capital; the directory keeps the case typed, and a final
    // backslash in the argument is not doubled.
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\data\\sub\\");

    // An unknown drive, a missing directory and a file are all refused, and the directory set
    // before stays in force.
    EXPECT_FALSE(fs.setDir("Q:\\"));
    EXPECT_FALSE(fs.setDir("C:\\NOPE"));
    EXPECT_FALSE(fs.setDir("C:\\README.TXT"));
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\data\\sub\\");

    // A drive alone means its root.
    ASSERT_TRUE(fs.setDir("D:"));
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "D:\\");
}

TEST_F(FileSystemTest, APatternWithoutADriveSearchesTheObjectsDirectory) {
    Host host(settingsFor(t), t / "DATA");
    FileSystem fs(host);
    EXPECT_EQ(fs.getDrive() + fs.getDir(), "C:\\DATA\\");
    EXPECT_EQ(searchAll(fs, "*.TXT"),
              (std::vector<std::string>{"C:\\DATA\\File1.TXT", "C:\\DATA\\file2.txt",
                                        "C:\\DATA\\file10.txt"}));
    EXPECT_EQ(searchAll(fs, "SUB\\*.*"), std::vector<std::string>{"C:\\DATA\\SUB"});
    // A leading backslash without a drive means the root of the current drive.
    EXPECT_EQ(searchAll(fs, "\\*.TXT"), std::vector<std::string>{"C:\\README.TXT"});
}

TEST(ListDirectory, LeavesOutDotEntriesAndSortsNaturally) {
    TempDir t;
    // B2 has to land between b1 and b10, which takes both comparing numbers by value and ignoring
    // case.
    for (const char* name : {"b10", "B2", "a", "b1", ".hid"})
        t.write(name);
    auto listed = listDirectory(t.path(), true);
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> names;
    for (const auto& e : *listed)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hid", "a", "b1", "B2", "b10"}));

    // "a" is a file, so listing it fails with the system's reason and does not give an empty list.
    auto empty = listDirectory(t / "a", false);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().reason, std::strerror(ENOTDIR));
}

}  // namespace
}  // namespace trovix
