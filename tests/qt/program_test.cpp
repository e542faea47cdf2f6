// The real trovix program: its command line, its exit statuses, what it
// writes where, and --screenshot with no display.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>

#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        dir.mkdir("home");
        dir.mkdir("c/DATA/SUB");
        dir.write("c/DATA/README.TXT", "hello\n");
        config =
            dir.write("host.ini", "[Drives]\nC=" + dir.path() + "/c\nH=" + dir.path() + "/home\n");
    }

    // Runs the program with a clean environment: no display, and a home of
    // its own, so that what it installs lands in the temporary tree.
    Outcome run(const std::vector<std::string>& args) {
        const std::string program = TROVIX_TEST_BINARY_DIR "/bin/trovix";
        std::vector<std::string> env = {
            "HOME=" + dir.path() + "/home", "XDG_DATA_HOME=" + dir.path() + "/home/data",
            "XDG_CONFIG_HOME=" + dir.path() + "/home/config",
            "XDG_RUNTIME_DIR=" + dir.path() + "/home", "PATH=/usr/bin:/bin"};
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = dir / "stdout", err = dir / "stderr";

        Outcome r;
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::chdir(dir.path().c_str());
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }

    TempDir dir;
    std::string config;
};

struct CommandCase {
    std::vector<std::string> args;
    int status;
    std::string stdoutStart;  // what standard output begins with
    std::string stderrHolds;  // a part of the message on standard error
};

TEST_F(ProgramTest, CommandLineErrorsAndInformation) {
    const std::string bad = dir.write("bad.ini", "[Drives]\nthis is no setting\n");
    const std::vector<CommandCase> cases = {
        {{"--help"}, 0, "Usage: trovix [--config FILE]", ""},
        {{"--version"}, 0, "trovix ", ""},
        {{"--bogus"}, 2, "", "unknown option --bogus"},
        {{"--config"}, 2, "", "--config needs a value"},
        {{"--dos"}, 2, "", "--dos needs --pick"},
        {{"stray"}, 2, "", "unexpected argument stray"},
        {{"--config", bad}, 2, "", "bad.ini:2"},
        {{"--config", dir / "none.ini"}, 2, "", "none.ini"},
        {{"--config", config, "--start", "Q:\\DATA", "--screenshot", dir / "x.png"},
         2,
         "",
         "Q:\\DATA"},
    };
    for (const CommandCase& c : cases) {
        const Outcome r = run(c.args);
        const std::string name = c.args.front();
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.err;
        if (c.stdoutStart.empty())
            EXPECT_EQ(r.out, "") << name;
        else
            EXPECT_EQ(r.out.rfind(c.stdoutStart, 0), 0u) << name << ": " << r.out;
        EXPECT_NE(r.err.find(c.stderrHolds), std::string::npos) << name << ": " << r.err;
    }
    EXPECT_TRUE(QImage(QString::fromStdString(dir / "x.png")).isNull());
}

TEST_F(ProgramTest, ScreenshotWithoutADisplayWritesTheWindowAndPrintsNothing) {
    const std::string shot = dir / "shot.png";
    for (const std::string& start : {std::string("C:\\DATA\\SUB"), dir / "c/DATA/GONE/DEEPER"}) {
        const Outcome r =
            run({"--config", config, "--pick", "--start", start, "--screenshot", shot});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const QImage image(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), 569);
        EXPECT_GT(image.height(), 311);  // the page and the status line under it
        EXPECT_EQ(image.pixelColor(565, 305), QColor(192, 192, 192));
        ::unlink(shot.c_str());
    }
}

}  // namespace
}  // namespace trovix::testing
