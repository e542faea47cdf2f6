// The view Trovix remembers between runs, and the files it keeps it in:
// read bounded, replaced whole or not at all.
#include "host/core/system/view_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/core/system/settings.h"
#include "host/core/system/user_file.h"
#include "tests/support/guards.h"
#include "tests/support/in_child.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::readFile;
using testing::TempDir;

TEST(ViewState, TheChoiceIsRememberedUnderTheStateHome) {
    testing::EnvironmentGuard guard({"XDG_STATE_HOME", "HOME"});
    setenv("HOME", "/home/ann", 1);
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(viewStatePath(stateHomeDirectory()), "/home/ann/.local/state/trovix/view.ini");
    setenv("XDG_STATE_HOME", "relative", 1);  // ignored, as XDG says
    EXPECT_EQ(stateHomeDirectory(), "/home/ann/.local/state");
    setenv("XDG_STATE_HOME", "/var/state/", 1);
    EXPECT_EQ(viewStatePath(stateHomeDirectory()), "/var/state/trovix/view.ini");

    TempDir dir;
    const std::string file = viewStatePath(dir / "state");
    EXPECT_EQ(rememberedShowHidden(file), std::nullopt);  // a first start
    ASSERT_TRUE(rememberShowHidden(file, true).ok());
    EXPECT_EQ(rememberedShowHidden(file), true);
    ASSERT_TRUE(rememberShowHidden(file, false).ok());
    EXPECT_EQ(rememberedShowHidden(file), false);
    EXPECT_EQ(readFile(file), "[View]\nShowHidden=0\n");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    for (const char* text : {"[View]\nShowHidden=maybe\n", "[Other]\nShowHidden=1\n", ""}) {
        dir.write("state/trovix/view.ini", text);
        EXPECT_EQ(rememberedShowHidden(file), std::nullopt) << text;
    }
    dir.write("state/trovix/view.ini", "; by hand\n[view]\n showhidden = 1 \n");
    EXPECT_EQ(rememberedShowHidden(file), true);
}

TEST(UserFile, ReadsBoundedAndTellsAMissingFileFromABadOne) {
    TempDir dir;
    EXPECT_EQ(readUserFile(dir / "none", 10).value(), std::nullopt);
    EXPECT_EQ(readUserFile(dir / "none/deeper", 10).value(), std::nullopt);
    EXPECT_EQ(readUserFile(dir.write("ten", "0123456789"), 10).value(), "0123456789");
    EXPECT_FALSE(readUserFile(dir / "ten", 9).ok());
    EXPECT_FALSE(readUserFile(dir.mkdir("a dir"), 10).ok());
}

TEST(UserFile, AFailedReplaceLeavesTheOldFile) {
    TempDir dir;
    const std::string file = dir.write("keep/file", "old");
    // A file where the file's directory should be: nothing can be written.
    EXPECT_FALSE(replaceUserFile(dir.write("plain", "x") + "/file", "new", 0600).ok());
    ASSERT_TRUE(replaceUserFile(file, "new", 0644).ok());
    EXPECT_EQ(readFile(file), "new");
    // A directory the writer may not write in: the old content stays
    // whole. Root writes anywhere, so the try runs as nobody.
    if (geteuid() == 0 && !testing::canBecomeNobody())
        GTEST_SKIP() << "cannot become nobody to lose root's rights";
    chmod(dir.path().c_str(), 0755);
    chmod((dir / "keep").c_str(), 0755);
    const std::string result = testing::inChild(
        [&] { return replaceUserFile(file, "newer", 0600).ok() ? "written" : ""; }, true);
    EXPECT_EQ(result, "");
    EXPECT_EQ(readFile(file), "new");
}

}  // namespace
}  // namespace trovix
