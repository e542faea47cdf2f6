// A program the form starts that fails at once is told on the status line;
// one that keeps running is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

// Runs real shell scripts, one for each way a program can end, tied to file extensions through
// win.ini. Their outcomes reach the status line only while the loop runs, so the tests wait with
// runUntil.
class LaunchOutcome : public ::testing::Test {
protected:
    LaunchOutcome() : h("WORK") {
        h.dir.mkdir("c/DATA");
        fifo = h.dir / "go";
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Two lines go to standard error so that the test can tell the last one from the first.
        script("fails.sh",
               "echo 'fails.sh: starting' >&2\n"
               "echo \"fails.sh: no handler for $1\" >&2\nexit 3\n");
        // The shell signals itself, so it ends by a signal and has no exit status.
        script("dies.sh", "kill -TERM $$\n");
        // Opening the FIFO for reading blocks until release() opens it for writing. The script
        // would then exit with 3, a failure that comes too late to be told.
        script("stays.sh", "read x < '" + fifo + "'\necho 'stays.sh: done' >&2\nexit 3\n");
        script("fine.sh", "exit 0\n");
        h.dir.write("win/win.ini",
                    "[Extensions]\n"
                    "bad=fails.sh ^.bad\n"
                    "die=dies.sh ^.die\n"
                    "stay=stays.sh ^.stay\n"
                    "ok=fine.sh ^.ok\n");
        for (const char* name : {"a.bad", "b.die", "c.stay", "d.ok"})
            h.dir.write(std::string("c/DATA/") + name, "x");
        h.setDirsRows({"C:\\DATA\\"});
        // Without this the harness would only record the launches and no script would run.
        h.launchForReal();
        h.useEventLoop();
        h.host->launchWindow = std::chrono::milliseconds(1500);
        h.start();
        h.doubleClickItem("pathsList", "C:\\DATA\\");
    }
    ~LaunchOutcome() override {
        // If a test stops early, stays.sh would otherwise be left blocked on the FIFO.
        if (stayStarted)
            release();
    }

    void script(const std::string& name, const std::string& body) {
        const std::string path = h.dir.write("win/" + name, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
    }
    // Lets stays.sh end, whatever became of the test.
    bool release() {
        for (int i = 0; i < 1000; ++i) {
            // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of
            // blocking. The loop retries until the script has opened its end, for about ten
            // seconds (1000 times 10 ms).
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const bool wrote = write(fd, "\n", 1) == 1;
                close(fd);
                return wrote;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool statusHas(const std::string& text) {
        for (const std::string& line : h.frontEnd.statusLines) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    FormHarness h;
    std::string fifo;
    bool stayStarted = false;
};

TEST_F(LaunchOutcome, AProgramThatFailsAtOnceIsNamedWithItsStatusAndLastLine) {
    h.doubleClickItem("Dateilist", "a.bad");
    ASSERT_TRUE(h.runUntil([&] { return statusHas("failed"); })) << h.lastStatus();
    // The name appears twice: once from the form, once from the script's own last line.
    EXPECT_EQ(h.lastStatus(),
              "fails.sh failed with status 3: fails.sh: no handler for " + h.cRoot + "/DATA/a.bad");
}

TEST_F(LaunchOutcome, AProgramEndedByASignalIsNamedWithTheSignal) {
    h.doubleClickItem("Dateilist", "b.die");
    ASSERT_TRUE(h.runUntil([&] { return statusHas("signal"); })) << h.lastStatus();
    EXPECT_EQ(h.lastStatus(), "dies.sh ended by signal 15 (Terminated)");
}

TEST_F(LaunchOutcome, AProgramThatKeepsRunningIsLeftAloneAndAFineOneSaysNothing) {
    // Should the double-click wait for stays.sh, this ends the wait.
    std::jthread bound([this](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        // The predicate is never true, so the wait ends by a stop request or after 20 seconds; the
        // next check releases the script only in the second case.
        if (!cv.wait_for(lock, stop, std::chrono::seconds(20), [] { return false; }))
            if (!stop.stop_requested())
                release();
    });
    const std::size_t before = h.frontEnd.statusLines.size();
    stayStarted = true;
    h.doubleClickItem("Dateilist", "c.stay");  // returns while stays.sh still waits
    h.doubleClickItem("Dateilist", "d.ok");
    // The loop has not run since the double-clicks, so both launches still count, even if fine.sh
    // has already ended.
    EXPECT_EQ(h.host->launchesWatched(), 2u);
    // Past the window the watcher tells that stays.sh runs on; nothing is said.
    ASSERT_TRUE(h.runUntil([&] { return h.host->launchesWatched() == 0; }));
    // Stopped first, so that the helper thread does not release the script as well.
    bound.request_stop();
    ASSERT_TRUE(release());
    // Cleared because stays.sh has been let go: with no reader left, the destructor's release()
    // would retry for its full ten seconds.
    stayStarted = false;
    EXPECT_EQ(h.frontEnd.statusLines.size(), before) << h.lastStatus();
}

}  // namespace
}  // namespace trovix::testing
