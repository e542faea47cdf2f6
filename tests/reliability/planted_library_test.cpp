// A sound library planted where a careless loader would look (the working
// directory, $HOME, the directory browsed, LD_LIBRARY_PATH) is never loaded,
// neither by the real program nor by the form; and no binary carries an
// empty or relative run path that would make the loader look there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "tests/form/harness.h"
#include "tests/reliability/reliability_support.h"

namespace trovix::testing {
namespace {

const char* const kPlantedNames[] = {"libplaywave.so", "playwave.so", "playwave.dll",
                                     "PLAYWAVE.DLL",   "playwave",    "libplaywave.so.1"};

void plantIn(const std::string& dir) {
    std::filesystem::create_directories(dir);
    for (const char* name : kPlantedNames)
        writeBytes(dir + "/" + name, readFile(TROVIX_PLANTED_LIB));
}

// Runs the real program as a user would start it, in `cwd` with `home`,
// and gives its exit status.
int runTrovix(const std::vector<std::string>& args, const std::string& cwd, const std::string& home,
              const std::string& libraryPath) {
    std::vector<std::string> all = {TROVIX_PROGRAM};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;  // no status of a program is negative
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("TROVIX_CONFIG");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class PlantedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        log = m.dir / "planted.log";
        setenv("TROVIX_PLANTED_LOG", log.c_str(), 1);
        cwd = m.dir.mkdir("c/cwd");
        home = m.dir.mkdir("home");
        browsed = m.dir.mkdir("c/browsed");
        plantIn(cwd);
        plantIn(home);
        plantIn(home + "/.local/lib/trovix");
        plantIn(browsed);
        plantIn(m.dir / "ldpath");
    }
    void TearDown() override { unsetenv("TROVIX_PLANTED_LOG"); }

    // The program with these settings, started in the planted directory.
    int run(const std::string& extraSettings) {
        const std::string config = m.dir.write("run.ini", readFile(m.config) + extraSettings);
        return runTrovix(
            {"--config", config, "--start", browsed, "--screenshot", m.dir / "shot.png"}, cwd, home,
            m.dir / "ldpath");
    }

    Machine m;
    std::string log, cwd, home, browsed;
};

TEST_F(PlantedLibrary, TheProgramLoadsOnlyTheInstalledOrConfiguredLibrary) {
    // The installed library next to the program: nothing planted is loaded.
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(readFile(log), "");

    // A library named by absolute path in the settings is the one loaded:
    // the planted file is detected when it is really loaded.
    const std::string chosen = m.dir.mkdir("chosen") + "/libplaywave.so";
    writeBytes(chosen, readFile(TROVIX_PLANTED_LIB));
    EXPECT_EQ(run("[Libraries]\nplaywave = " + chosen + "\n"), 0);
    EXPECT_EQ(readFile(log), "loaded " + chosen + "\nplaywav " + chosen + "\n");

    // A relative name in the settings is refused before anything starts.
    writeBytes(log, "");
    EXPECT_EQ(run("[Libraries]\nplaywave = libplaywave.so\n"), 2);
    EXPECT_EQ(readFile(log), "");
}

TEST_F(PlantedLibrary, TheFormLoadsOnlyTheAbsolutePathItIsGiven) {
    const WorkingDirectoryGuard inCwd(cwd);
    for (const char* relative : {"libplaywave.so", "./libplaywave.so", "playwave.dll"}) {
        SCOPED_TRACE(relative);
        FormHarness h;
        h.start(form::FormOptions{std::string(relative)});
        h.trovix->moveTo("C:\\");
    }
    {
        FormHarness h;
        h.start(form::FormOptions{});
    }
    EXPECT_EQ(readFile(log), "");
}

// Every run path entry of `file`, as readelf shows them.
std::vector<std::string> runPaths(const std::string& file) {
    std::vector<std::string> out;
    std::string command = "readelf -d '" + file + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return {"(readelf did not run)"};
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string l = line;
        if (l.find("(RUNPATH)") == std::string::npos && l.find("(RPATH)") == std::string::npos)
            continue;
        auto open = l.find('['), close = l.rfind(']');
        std::string list = l.substr(open + 1, close - open - 1);
        std::stringstream s(list);
        std::string entry;
        while (std::getline(s, entry, ':'))
            out.push_back(entry);
        if (list.empty() || list.back() == ':')
            out.push_back("");
    }
    EXPECT_EQ(pclose(p), 0) << command;
    return out;
}

TEST(RunPaths, NoBinaryHasAnEmptyOrRelativeRunPath) {
    for (const char* file : {TROVIX_PROGRAM, TROVIX_PLAYWAVE_LIB}) {
        SCOPED_TRACE(file);
        for (const std::string& entry : runPaths(file)) {
            EXPECT_FALSE(entry.empty()) << "an empty entry means the working directory";
            EXPECT_TRUE(entry.starts_with("/") || entry.starts_with("$ORIGIN"))
                << "a relative entry: " << entry;
        }
    }
}

}  // namespace
}  // namespace trovix::testing
