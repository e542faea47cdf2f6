// An installation into a prefix of its own: what it holds, and that the
// installed program runs from there with the library installed beside it,
// wherever the prefix is moved.
#include <QImage>
#include <filesystem>

#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

namespace fs = std::filesystem;

std::string find(const fs::path& under, const std::string& name) {
    for (const auto& entry : fs::recursive_directory_iterator(under)) {
        if (entry.path().filename() == name)
            return entry.path().string();
    }
    return "";
}

class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string cmake = onPath("cmake");
        ASSERT_FALSE(cmake.empty()) << "cmake is not on PATH";
        const Outcome r =
            runProgram(Launch{{cmake, "--install", TROVIX_TEST_BINARY_DIR, "--prefix", prefix},
                              {"PATH=/usr/bin:/bin"},
                              "/",
                              dir / "install.out",
                              dir / "install.err"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        dir.mkdir("c");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
    }

    Outcome run(const std::string& program, std::vector<std::string> args) {
        Launch launch;
        launch.argv = {program};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.env = homeEnvironment(dir / "home");
        launch.env.push_back("TROVIX_SHOW_LIBRARIES=1");
        launch.workDir = dir / "c";
        launch.outFile = dir / "stdout";
        launch.errFile = dir / "stderr";
        return runProgram(launch);
    }

    TempDir dir;
    std::string prefix = dir / "prefix";
    std::string config;
};

TEST_F(InstallTest, PutsTheProgramItsLibraryTheMenuEntryTheIconAndTheManualPage) {
    EXPECT_EQ(::access((prefix + "/bin/trovix").c_str(), X_OK), 0);
    EXPECT_NE(find(prefix, "libplaywave.so").find(prefix + "/lib"), std::string::npos);

    const std::string desktop = readFile(prefix + "/share/applications/trovix.desktop");
    for (const char* line : {"[Desktop Entry]\n", "\nName=Trovix\n", "\nExec=trovix\n",
                             "\nIcon=trovix\n", "\nType=Application\n"}) {
        EXPECT_NE(desktop.find(line), std::string::npos) << line;
    }
    for (int size : {32, 48, 64, 128, 256}) {
        const std::string s = std::to_string(size);
        const QImage icon(QString::fromStdString(prefix + "/share/icons/hicolor/" + s + "x" + s +
                                                 "/apps/trovix.png"));
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);                        // a clear ground
        EXPECT_EQ(icon.pixelColor(size / 2, size / 2), QColor(128, 0, 0));  // the red door
    }
    const std::string man = readFile(prefix + "/share/man/man1/trovix.1");
    EXPECT_EQ(man.find(".TH TROVIX 1"), man.find('\n') + 1);
    // The page names the version that --version prints.
    const Outcome version = run(TROVIX_TEST_BINARY_DIR "/bin/trovix", {"--version"});
    EXPECT_EQ(version.out, "trovix " TROVIX_TEST_VERSION "\n");
    EXPECT_NE(man.find("\"trovix " TROVIX_TEST_VERSION "\""), std::string::npos);
    for (const char* option :
         {"--config", "--start", "--pick", "--dos", "--screenshot", "--help", "--version"}) {
        EXPECT_NE(man.find(std::string("\\-\\-") + (option + 2)), std::string::npos) << option;
    }
}

// The installed program, and the same moved elsewhere, load their own
// playwave, never the build tree's.
TEST_F(InstallTest, TheInstalledProgramLoadsTheLibraryBesideItWhereverItIs) {
    const std::string moved = dir / "elsewhere";
    for (const std::string& at : {prefix, moved}) {
        if (at == moved)
            fs::rename(prefix, moved);
        SCOPED_TRACE(at);
        const Outcome version = run(at + "/bin/trovix", {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "trovix " TROVIX_TEST_VERSION "\n");

        const Outcome shot =
            run(at + "/bin/trovix", {"--config", config, "--screenshot", dir / "shot.png"});
        ASSERT_EQ(shot.status, 0) << shot.err;
        EXPECT_EQ(shot.out, "");
        EXPECT_EQ(ownLines(shot.err), "trovix: loaded " + find(at, "libplaywave.so") + "\n");
        EXPECT_FALSE(QImage(QString::fromStdString(dir / "shot.png")).isNull());
    }
    // And the build tree's program its own.
    const Outcome built = run(TROVIX_TEST_BINARY_DIR "/bin/trovix",
                              {"--config", config, "--screenshot", dir / "s.png"});
    EXPECT_EQ(ownLines(built.err),
              "trovix: loaded " +
                  fs::canonical(find(TROVIX_TEST_BINARY_DIR "/lib", "libplaywave.so")).string() +
                  "\n");
}

}  // namespace
}  // namespace trovix::testing
