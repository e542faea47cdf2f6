// What the form does as it opens: ThisForm bound, the start-up sound asked
// for once, and the sound library taken only from where it is installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "form/methods.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

class StartUpSound : public ::testing::Test {
protected:
    void SetUp() override {
        log = h.dir / "playwav.log";
        setenv("TROVIX_TEST_LIB_LOG", log.c_str(), 1);
    }
    void TearDown() override { unsetenv("TROVIX_TEST_LIB_LOG"); }

    std::vector<std::string> played() {
        std::vector<std::string> lines;
        std::string text = readFile(log), line;
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return lines;
    }

    FormHarness h;
    std::string log;
};

TEST_F(StartUpSound, PlaysOncePerOpeningWithTheSoundsHostPath) {
    h.start({TROVIX_TEST_LIB});
    EXPECT_EQ(played(), std::vector<std::string>{h.winDir + "/tataa.wav"});
    EXPECT_EQ(h.trovix->methods().Datei, "W:\\tataa.wav");
    h.start({TROVIX_TEST_LIB});
    EXPECT_EQ(played().size(), 2u);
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
    const auto previous = std::filesystem::current_path();
    const std::string work = h.cRoot + "/WORK";
    for (const char* planted : {"libplaywave.so", "playwave.so", "PLAYWAVE.DLL", "playwave"}) {
        std::filesystem::copy_file(TROVIX_TEST_LIB, work + "/" + planted);
    }
    std::filesystem::current_path(work);
    h.start({});                   // no installed library
    h.start({"libplaywave.so"});   // a relative name is refused, not searched
    h.start({"./playwave.so"});
    std::filesystem::current_path(previous);
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(h.trovix->methods().ThisForm.attached());
}

TEST_F(StartUpSound, MissingLibraryOrFunctionIsSilent) {
    h.start({h.dir / "no-such-library.so"});
    h.start({TROVIX_STUB_PROGRAM});  // not a library at all
    EXPECT_TRUE(played().empty());
    for (const auto& line : h.frontEnd.statusLines) {
        EXPECT_EQ(line.find("playwave"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace trovix::testing
