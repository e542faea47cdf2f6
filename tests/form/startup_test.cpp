// What the form does as it opens: ThisForm bound, the start-up sound asked
// for once, and the sound library taken only from where it is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "form/methods.h"
#include "tests/form/harness.h"
#include "tests/support/guards.h"
#include "tests/support/in_child.h"

namespace trovix::testing {
namespace {

class StartUpSound : public ::testing::Test {
protected:
    void SetUp() override { setenv("TROVIX_TEST_LIB_LOG", log.c_str(), 1); }

    // The sound is asked for off the window's thread: the calls so far,
    // once the form's call has been made.
    std::vector<std::string> played() {
        if (h.trovix) {
            h.trovix->waitForSound();
        }
        return splitTerminated(readFile(log), '\n');
    }

    EnvironmentGuard logGuard{{"TROVIX_TEST_LIB_LOG"}};
    FormHarness h;
    std::string log = h.dir / "playwav.log";
};

TEST_F(StartUpSound, PlaysOncePerOpeningWithTheSoundsHostPath) {
    h.start({TROVIX_TEST_LIB});
    EXPECT_EQ(played(), std::vector<std::string>{h.winDir + "/tataa.wav"});
    EXPECT_EQ(h.trovix->methods().Datei, "W:\\tataa.wav");
    h.start({TROVIX_TEST_LIB});
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(StartUpSound, TheFormOpensWithoutWaitingForTheLibrary) {
    // The log is a pipe nobody reads yet: a playwav called on the window's
    // thread would block the opening for good (the alarm ends that).
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const std::string outcome = inChild([&]() -> std::string {
        alarm(30);
        h.start({TROVIX_TEST_LIB});
        if (!h.trovix->methods().ThisForm.attached()) {
            return "the form did not open";
        }
        const int fd = open(log.c_str(), O_RDONLY | O_CLOEXEC);  // lets the call go on
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
            text.append(buf, static_cast<std::size_t>(n));
        }
        close(fd);
        h.trovix.reset();
        return text == h.winDir + "/tataa.wav\n" ? "" : "played: " + text;
    });
    EXPECT_EQ(outcome, "");
}

TEST_F(StartUpSound, AWindowCanHoldItBackUntilItHasBeenPainted) {
    form::FormOptions held{TROVIX_TEST_LIB};
    held.soundAfterPaint = true;
    // Never let begin: destroying the form joins any call already made.
    h.start(held);
    h.trovix.reset();
    EXPECT_TRUE(splitTerminated(readFile(log), '\n').empty());

    h.start(held);
    h.trovix->startSound();
    EXPECT_EQ(played(), std::vector<std::string>{h.winDir + "/tataa.wav"});

    // Waiting for it lets it begin too.
    h.start(held);
    EXPECT_EQ(played().size(), 2u);
}

TEST_F(StartUpSound, TheCallIsMadeBeforeTheFormIsGone) {
    h.start({TROVIX_TEST_LIB});
    h.trovix.reset();  // no waiting: destroying the form waits for the call
    EXPECT_EQ(splitTerminated(readFile(log), '\n'),
              std::vector<std::string>{h.winDir + "/tataa.wav"});
}

TEST_F(StartUpSound, NoSoundFileMeansNoCallAndTheFormStillCloses) {
    std::filesystem::remove(h.winDir + "/tataa.wav");
    h.start({TROVIX_TEST_LIB});
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(h.trovix->methods().ThisForm.attached());
    h.click("btnExit");
    EXPECT_EQ(h.frontEnd.closed, 1);
}

TEST_F(StartUpSound, LibraryPlantedInTheWorkingDirectoryIsNeverLoaded) {
    const std::string work = h.cRoot + "/WORK";
    for (const char* planted : {"libplaywave.so", "playwave.so", "PLAYWAVE.DLL", "playwave"}) {
        std::filesystem::copy_file(TROVIX_TEST_LIB, work + "/" + planted);
    }
    {
        const WorkingDirectoryGuard inWork(work);
        h.start({});                  // no installed library
        h.start({"libplaywave.so"});  // a relative name is refused, not searched
        h.start({"./playwave.so"});
    }
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(h.trovix->methods().ThisForm.attached());
}

TEST_F(StartUpSound, MissingLibraryOrFunctionIsSilent) {
    h.start({h.dir / "no-such-library.so"});
    h.start({TROVIX_STUB_PROGRAM});  // not a library at all
    EXPECT_TRUE(played().empty());
    EXPECT_EQ(h.frontEnd.statusLines, std::vector<std::string>{});
    EXPECT_EQ(h.frontEnd.boxes, std::vector<RecordingFrontEnd::Box>{});
    EXPECT_TRUE(h.trovix->methods().ThisForm.attached());
}

}  // namespace
}  // namespace trovix::testing
