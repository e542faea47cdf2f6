// The failures a user must see, as the status line words them: what could
// not be done, the path concerned, and why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/form/harness.h"
#include "tests/support/in_child.h"

namespace trovix::testing {
namespace {

// The fixture runs the form on a temporary machine prepared so that particular actions must fail.
// Each test provokes one failure through the form and compares the recorded status line word for
// word.
class ErrorMessages : public ::testing::Test {
protected:
    // Drive Q: is mapped to "gone" inside the temporary directory, which is never created.
    ErrorMessages() : h("WORK", {{'Q', "gone"}}) {
        h.dir.mkdir("c/DATA/LOCKED");
        h.dir.write("c/DATA/prog.exe", "MZ\x90");
        h.dir.write("c/DATA/x.xyz", "z");
        // The [Extensions] entry hands x.xyz to nothere.exe, which is not created either, so the
        // failure names the program and not the document.
        h.dir.write("win/win.ini", "[Extensions]\nxyz=nothere.exe ^.xyz\n");
        h.start();
        h.trovix->moveTo("C:\\DATA\\");
        h.frontEnd.statusLines.clear();
    }
    // The placeholder keeps back() from being called on an empty vector and gives a failed
    // comparison something readable to print.
    std::string last() {
        return h.frontEnd.statusLines.empty() ? "(nothing)" : h.frontEnd.statusLines.back();
    }
    FormHarness h;
};

TEST_F(ErrorMessages, ADriveWithoutItsDirectory) {
    h.doubleClickItem("drivesList", "Q");
    EXPECT_EQ(last(), "Cannot go to Q:\\: the directory of drive Q:, " + h.dir / "gone" +
                          ", does not exist");
}

TEST_F(ErrorMessages, AProgramThatCannotStart) {
    h.doubleClickItem("Dateilist", "prog.exe");
    EXPECT_EQ(last(), "Cannot start C:\\DATA\\prog.exe: a DOS or Windows program cannot run here");
    h.doubleClickItem("Dateilist", "x.xyz");
    EXPECT_EQ(last(),
              "Cannot start nothere.exe: no such program in the Windows directory, the system "
              "directory or PATH");
}

TEST_F(ErrorMessages, ATableThatCannotBeOpened) {
    // Two hundred x bytes lack the header of an SQLite file, which yields the reason expected
    // below.
    h.dir.write("tables/DIRS.DB", std::string(200, 'x'));
    h.trovix->moveTo("C:\\DATA\\");
    ASSERT_FALSE(h.frontEnd.statusLines.empty());
    // The first line is compared, because other lines may follow from the same move.
    EXPECT_EQ(h.frontEnd.statusLines.front(),
              "Cannot open table :Ostrel:DIRS.DB: file is not a database");
}

// Root reads every directory, so the reading is done by a child that has
// given up root.
TEST_F(ErrorMessages, ADirectoryThatCannotBeRead) {
    if (::geteuid() == 0 && !canBecomeNobody())
        GTEST_SKIP() << "root reads every directory, and changing the user id is refused here";
    ::chmod((h.cRoot + "/DATA/LOCKED").c_str(), 0);
    std::function<void()> asUser = [] {};
    if (::geteuid() == 0) {
        // Once root is given up, the child still has to pass through these directories. SQLite
        // puts its journal beside the database, so writing a table takes write permission on the
        // directory as well as the file.
        for (const std::string& d : {h.dir.path(), h.cRoot, h.cRoot + "/DATA", h.winDir})
            ::chmod(d.c_str(), 0755);
        ::chmod(h.tablesDir.c_str(), 0777);
        for (const char* table : {"/DIRS.DB", "/files.db"})
            ::chmod((h.tablesDir + table).c_str(), 0666);
        asUser = [] {
            // The group goes first, since a process that has given up its root user id may no
            // longer change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        };
    }
    // The child works on a copy of the fixture, so its verdict can come back only as an exit
    // status. Leaving by _exit keeps it from returning into the test runner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        asUser();
        h.frontEnd.statusLines.clear();
        h.trovix->moveTo("C:\\DATA\\LOCKED\\");
        ::_exit(last() == "Cannot read directory C:\\DATA\\LOCKED: Permission denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status means something only after a normal exit; a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another message, 3: could not give up root";
}

}  // namespace
}  // namespace trovix::testing
