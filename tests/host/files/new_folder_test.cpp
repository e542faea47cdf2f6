// A new folder's name rules and the failures of making one: each refused
// with its reason, and nothing made.
#include "host/core/files/new_folder.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::TempDir;

// Counts direct entries only; a dangling link counts as one, while . and .. do not.
long entriesIn(const std::string& dir) {
    return std::distance(std::filesystem::directory_iterator(dir),
                         std::filesystem::directory_iterator());
}

TEST(NewFolder, ANameIsMadeAsTyped) {
    TempDir dir;
    // An empty optional means the folder was made; a string holds the reason it was not. Leading
    // spaces, dashes and wildcard characters are kept as part of the name.
    for (const char* name : {"New Folder", "März 2025", ".hidden", "a.b", " lead", "-x", "*?"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(makeFolder(dir.path(), name), std::nullopt);
        EXPECT_TRUE(std::filesystem::is_directory(dir / name));
    }
}

TEST(NewFolder, RefusedNamesSayWhyAndMakeNothing) {
    TempDir dir;
    dir.mkdir("Taken");
    dir.write("file.txt", "x");
    // A link to nothing still occupies its name, though a check that follows links would find
    // nothing there.
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    struct Case {
        std::string name;
        const char* reason;
    };
    // The case with a null byte needs its explicit length, or the string would end at "a", a valid
    // name. The 300 letters break no rule about characters and fail only in the file system, where
    // the usual limit is 255 bytes, so the system's own error text is reported.
    const Case cases[] = {
        {"", "A new folder needs a name."},
        {"   ", "A new folder needs a name."},
        {"a\\b", "A folder's name cannot hold \\ or /."},
        {"a/b", "A folder's name cannot hold \\ or /."},
        {"/", "A folder's name cannot hold \\ or /."},
        {std::string("a\0b", 3), "A folder's name cannot hold \\ or /."},
        {".", "\".\" and \"..\" name folders that are there already."},
        {"..", "\".\" and \"..\" name folders that are there already."},
        {"Taken", "There is already a file or folder named Taken here."},
        {"file.txt", "There is already a file or folder named file.txt here."},
        {"dangling", "There is already a file or folder named dangling here."},
        {std::string(300, 'n'), "The folder cannot be made: File name too long."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeFolder(dir.path(), c.name), std::optional<std::string>(c.reason));
    }
    // The three are the folder, file and link set up above, so no refused case left anything
    // behind.
    EXPECT_EQ(entriesIn(dir.path()), 3);
    EXPECT_EQ(makeFolder(dir / "missing", "x"),
              std::optional<std::string>("The folder cannot be made: No such file or directory."));
}

// Root may write anywhere: the try runs as nobody, in a child.
TEST(NewFolder, ADirectoryWithoutPermissionIsRefused) {
    if (geteuid() == 0 && !testing::canBecomeNobody())
        GTEST_SKIP() << "cannot become nobody to lose root's rights";
    TempDir dir;
    const std::string locked = dir.mkdir("locked");
    // Nobody must be able to pass through the outer directory, so that the refusal comes from the
    // locked one, which can be read and entered but not written.
    chmod(dir.path().c_str(), 0755);
    chmod(locked.c_str(), 0555);
    const std::string result =
        testing::inChild([&] { return makeFolder(locked, "New Folder").value_or("made"); }, true);
    EXPECT_EQ(result, "You may not make a folder here: permission denied.");
    EXPECT_EQ(entriesIn(locked), 0);
}

TEST(NewFolder, AReadOnlyFileSystemIsRefused) {
    TempDir dir;
    const std::string mountPoint = dir.mkdir("ro");
    // The read-only tmpfs covers the folder in the child's own mount namespace, so the parent sees
    // no mount and has none to undo.
    const std::string result = testing::inChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            return "skip";
        return makeFolder(mountPoint, "New Folder").value_or("made");
    });
    if (result == "skip")
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, "No folder can be made here: the file system is read-only.");
}

}  // namespace
}  // namespace trovix
