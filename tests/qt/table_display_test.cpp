// trovix --table end to end: the real program's table window on an X
// server of its own (Xvfb), closed by real keys from xdotool, read by its
// exit status.
#include <sqlite3.h>

#include <functional>

#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/qt/x_server.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using namespace std::chrono_literals;

class TableDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (onPath("xdotool").empty() || onPath("Xvfb").empty())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
        ASSERT_FALSE(server.display().empty()) << readFile(dir / "xvfb.log");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
        table = dir / "c/T.DB";
        dir.mkdir("c");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(table.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('a'), ('b');"
                               "CREATE TABLE u (y TEXT);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    Outcome xdotool(const std::vector<std::string>& args) {
        return xdotoolOn(server.display(), dir.path(), args);
    }

    // Opens the table window alone, waits for it, presses `keys` in it (each
    // entry one xdotool key command) and gives how the run ended.
    Outcome pressIn(const std::vector<std::vector<std::string>>& keys) {
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix", "--config", config, "--table", table};
        launch.env = homeEnvironment(dir / "home");
        launch.env.push_back("DISPLAY=" + server.display());
        launch.outFile = dir / "trovix.out";
        launch.errFile = dir / "trovix.err";
        const pid_t trovix = startProgram(launch);
        const Outcome found =
            xdotool({"search", "--sync", "--onlyvisible", "--name", "^C:\\\\T\\.DB - Trovix$"});
        const std::string window = found.out.substr(0, found.out.find('\n'));
        EXPECT_EQ(found.status, 0) << "no window: " << found.err << readFile(launch.errFile);
        for (const auto& names : keys) {
            std::vector<std::string> args = {"windowfocus", "--sync", window, "key"};
            args.insert(args.end(), names.begin(), names.end());
            xdotool(args);
        }
        Outcome r;
        r.status = waitForExit(trovix, 20s).value_or(-1);
        r.err = readFile(launch.errFile);
        return r;
    }

    TempDir dir;
    XServer server{dir / "xvfb.log"};
    std::string config, table;
};

TEST_F(TableDisplayTest, EscapeOrCtrlWClosesTheWindowAndTheRunEndsWithZero) {
    const Outcome escape = pressIn({{"Escape"}});
    EXPECT_EQ(escape.status, 0) << escape.err;
    const Outcome ctrlW = pressIn({{"ctrl+w"}});
    EXPECT_EQ(ctrlW.status, 0) << ctrlW.err;
    EXPECT_EQ(ownLines(escape.err + ctrlW.err), "");
}

}  // namespace
}  // namespace trovix::testing
