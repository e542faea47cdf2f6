// The host's execute called directly, as a method or a menu calls it: a
// program's name holding a NUL starts nothing and says why, in each form
// a name can take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "host/core/system/host.h"
#include "tests/support/guards.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::EnvironmentGuard;
using testing::TempDir;

class HostExecute : public ::testing::Test {
protected:
    void SetUp() override {
        win = dir.mkdir("win");
        dir.mkdir("win/system");
        bin = dir.mkdir("bin");
        stub(win + "/viewer");
        stub(bin + "/onpath");
        Settings s;
        s.drives = DriveMap({{'C', dir.path()}, {'W', win}});
        s.windowsDir = win;
        s.windowsSystemDir = win + "/system";
        host = std::make_unique<Host>(s, dir.path());
        host->setReporter([this](const std::string& line) { reported.push_back(line); });
        // Each start is recorded as it is asked for, so one asked for by
        // mistake shows at once.
        host->setLaunch([this](const std::string& path, const std::vector<std::string>& args) {
            launched.push_back(path);
            (void)args;
            return Status{};
        });
    }
    static void stub(const std::string& path) {
        std::filesystem::copy_file(TROVIX_STUB_PROGRAM, path);
        ::chmod(path.c_str(), 0755);
    }

    TempDir dir;
    std::string win, bin;
    EnvironmentGuard path{"PATH", ""};  // set in each case
    std::unique_ptr<Host> host;
    std::vector<std::string> reported, launched;
};

TEST_F(HostExecute, ANulInTheProgramsNameStartsNothingAndSaysSo) {
    ::setenv("PATH", bin.c_str(), 1);
    struct Case {
        const char* form;
        std::string name;    // the program as named, up to the NUL
        std::string after;   // what follows the NUL
        std::string starts;  // the program the name up to the NUL starts
    };
    const std::vector<Case> cases = {
        {"a bare name in the Windows directory", "viewer", "junk", win + "/viewer"},
        {"a bare name ending in the NUL", "viewer", "", win + "/viewer"},
        {"a bare name on PATH", "onpath", ".exe", bin + "/onpath"},
        {"a host path", win + "/viewer", " --flag", win + "/viewer"},
        {"a DOS path", "W:\\VIEWER", "\\..\\x", win + "/viewer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // The name up to the NUL is a program that starts: the NUL is all
        // that keeps it from starting.
        launched.clear();
        ASSERT_TRUE(host->execute(c.name, {"C:\\x.txt"}).ok())
            << (reported.empty() ? "" : reported.back());
        ASSERT_EQ(launched, std::vector<std::string>{c.starts});

        launched.clear();
        reported.clear();
        const std::string named = c.name + std::string(1, '\0') + c.after;
        const Status s = host->execute(named, {"C:\\x.txt"});
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().reason, "the program's name holds a NUL byte");
        EXPECT_TRUE(launched.empty()) << launched.front();
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_NE(reported[0].find("NUL"), std::string::npos) << reported[0];
        EXPECT_EQ(reported[0].find('\0'), std::string::npos) << "the line holds the NUL itself";
    }
}

}  // namespace
}  // namespace trovix
