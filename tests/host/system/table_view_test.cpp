// The host's table view: this program started again with --table, the
// settings and limits it is handed, and its end told on the status line
// from the event loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

#include "host/core/system/host.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using namespace std::chrono_literals;
using testing::readFile;
using testing::TempDir;

class HostTableView : public ::testing::Test {
protected:
    void SetUp() override {
        Settings s;
        s.drives = DriveMap({{'C', dir.path()}});
        s.configFile = dir.write("host.ini", "[Drives]\n");
        host = std::make_unique<Host>(s, dir.path());
        host->setReporter([this](const std::string& line) { reported.push_back(line); });
        host->setEventLoop(&loop);
        host->tableLimits.memoryBytes = 64 << 20;
        dir.write("X.DB");
    }
    // A stand-in for this program: it writes its arguments and the limits
    // it was given, a line to standard error, and ends with `status`.
    void programEndingWith(int status) {
        const std::string program =
            dir.write("trovix", "#!/bin/sh\nprintf '%s\\n' \"$@\" \"$TROVIX_TABLE_LIMITS\" > '" +
                                    dir.path() + "/args'\necho 'trovix: what it said' >&2\nexit " +
                                    std::to_string(status) + "\n");
        ::chmod(program.c_str(), 0755);
        host->setProgram(program);
    }
    // Runs the loop until the views started have ended and their lines come.
    void waitForTheEnd() {
        EXPECT_TRUE(loop.runUntil([&] { return host->tableViews().empty(); }, 20s));
        loop.runOnce(0ms);
    }

    TempDir dir;
    PollLoop loop;
    std::unique_ptr<Host> host;
    std::vector<std::string> reported;
};

TEST_F(HostTableView, StartsThisProgramWithItsSettingsAndLimitsAndSaysWhyItStopped) {
    programEndingWith(kTableExitMemory);
    ASSERT_TRUE(host->viewTable("C:\\X.DB").ok());
    EXPECT_EQ(host->tableViews().size(), 1u);
    waitForTheEnd();
    EXPECT_EQ(readFile(dir / "args"),
              "--config\n" + dir / "host.ini" + "\n--table\n" + dir / "X.DB" +
                  "\nmemory=67108864,cpu=300,files=" + std::to_string(256 << 20) + "\n");
    EXPECT_EQ(reported, std::vector<std::string>{
                            "The table view of C:\\X.DB stopped: it needed more than 64 MB"});
}

TEST_F(HostTableView, AViewClosedSaysNothingAndAFileThatIsNoTableIsNamed) {
    programEndingWith(0);
    ASSERT_TRUE(host->viewTable("C:\\X.DB").ok());
    waitForTheEnd();
    EXPECT_TRUE(reported.empty()) << reported.front();
    programEndingWith(kTableExitNoTable);
    ASSERT_TRUE(host->viewTable("C:\\X.DB").ok());
    waitForTheEnd();
    EXPECT_EQ(reported, std::vector<std::string>{"what it said"});
}

// win.ini's "trovix --table ^.sqlite" starts the same view, watched the same.
TEST_F(HostTableView, TheProgramTrovixIsThisOne) {
    programEndingWith(kTableExitMemory);
    ASSERT_TRUE(host->execute("trovix", {"--table", "C:\\X.DB"}).ok());
    EXPECT_EQ(host->tableViews().size(), 1u);
    waitForTheEnd();
    EXPECT_EQ(readFile(dir / "args").substr(0, readFile(dir / "args").find("\nmemory")),
              "--config\n" + dir / "host.ini" + "\n--table\n" + dir / "X.DB");
    EXPECT_EQ(reported, std::vector<std::string>{
                            "The table view of C:\\X.DB stopped: it needed more than 64 MB"});
}

TEST_F(HostTableView, WhatCannotStartIsSaidAtOnce) {
    struct Case {
        std::string program, dos, said;
    };
    const std::vector<Case> cases = {
        {"", "C:\\X.DB", "Cannot open table C:\\X.DB: the table view's program is not known"},
        {dir / "none", "C:\\X.DB",
         "Cannot open table C:\\X.DB: the table view " + dir / "none" +
             " cannot start: no such file"},
        {dir / "host.ini", "Q:\\X.DB", "Cannot open table Q:\\X.DB: no drive holds it"},
    };
    for (const Case& c : cases) {
        reported.clear();
        host->setProgram(c.program);
        EXPECT_FALSE(host->viewTable(c.dos).ok());
        EXPECT_EQ(reported, std::vector<std::string>{c.said});
        EXPECT_TRUE(host->tableViews().empty());
    }
}

}  // namespace
}  // namespace trovix
