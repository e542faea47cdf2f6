// The settings file: defaults, each section, malformed lines and where it lives.
#include "host/core/system/settings.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <ostream>

#include "tests/support/guards.h"
#include "tests/support/tempdir.h"

namespace trovix {
namespace {

// Checks how the settings text becomes a Settings value and where that text is looked for. Most
// tests call parse, which supplies fixed home, data and work directories, so that the defaults do
// not depend on the machine. Good texts are compared field by field and bad ones by their whole
// error message. The later tests use real files through loadSettings, then change the environment
// to see which path settingsPath picks and which data directory is used.
const std::string kHome = "/home/ann";
// One of the bad cases below spells this path out in its expected message, so the two must change
// together.
const std::string kData = "/home/ann/.local/share";
const std::string kWork = "/srv/work";

// The name host.ini is what the expected messages start with; the text itself comes from the
// argument.
Result<Settings> parse(const std::string& text) {
    return parseSettings(text, "host.ini", kHome, kData, kWork);
}

TEST(Settings, DefaultsWithoutAFile) {
    auto s = parse("");
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s->drives.drives(), "CH");
    EXPECT_EQ(s->drives.root('C'), "/");
    EXPECT_EQ(s->drives.root('H'), kHome);
    EXPECT_EQ(s->aliases.at("OSTREL"), kData + "/trovix/tables");
    EXPECT_EQ(s->aliases.at("ARBEIT"), kWork);
    EXPECT_EQ(s->windowsDir, kData + "/trovix/windows");
    EXPECT_EQ(s->windowsSystemDir, kData + "/trovix/windows/system");
    EXPECT_FALSE(s->playwaveLibrary.has_value());
    EXPECT_FALSE(s->showHidden);
    EXPECT_TRUE(s->autoMount);
    EXPECT_TRUE(s->soundEnabled);
}

TEST(Settings, EverySectionIgnoringCaseWithHomeAndNormalisedPaths) {
    // The W drive is needed here: naming any drive drops the default C and H, and the Windows
    // directory must lie on a mapped drive. For D, the blanks, the doubled slash, the final slash
    // and the carriage return all go, leaving /data/projects. In ~/tables/./x/.. the last two
    // parts cancel out, which leaves /home/ann/tables.
    auto s = parse(
        "; a comment\n"
        "# another\n"
        "\n"
        "[drives]\r\n"
        "d = /data//projects/\r\n"
        "W=~/win\n"
        "automount=0\n"
        "[ALIASES]\n"
        "Ostrel=~/tables/./x/..\n"
        "Extra=/opt/extra\n"
        "[Windows]\n"
        "directory=~/win\n"
        "[Libraries]\n"
        "PlayWave=/usr/lib/trovix/libplaywave.so\n"
        "[Search]\n"
        "showhidden=1\n"
        "[sound]\n"
        "ENABLED = off\n");
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s->drives.drives(), "DW");  // the defaults C and H are replaced
    EXPECT_EQ(s->drives.root('D'), "/data/projects");
    EXPECT_EQ(s->drives.root('W'), "/home/ann/win");
    EXPECT_FALSE(s->autoMount);
    EXPECT_EQ(s->aliases.at("OSTREL"), "/home/ann/tables");
    EXPECT_EQ(s->aliases.at("EXTRA"), "/opt/extra");
    // Aliases are merged with the defaults, unlike drives: ARBEIT is not in the text and keeps its
    // value.
    EXPECT_EQ(s->aliases.at("ARBEIT"), kWork);
    EXPECT_EQ(s->windowsDir, "/home/ann/win");
    // Only the directory was given, so the system directory follows it rather than staying under
    // the data directory.
    EXPECT_EQ(s->windowsSystemDir, "/home/ann/win/system");
    EXPECT_EQ(s->playwaveLibrary, "/usr/lib/trovix/libplaywave.so");
    EXPECT_TRUE(s->showHidden);
    EXPECT_FALSE(s->soundEnabled);
}

TEST(Settings, AutoMountAloneKeepsTheDefaultDrives) {
    // AutoMount shares the section with the drive letters but is not a drive, so it must not count
    // as a reason to drop the defaults.
    auto s = parse("[Drives]\nAutoMount=0\n");
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s->drives.drives(), "CH");
}

TEST(Settings, SystemDirectoryMayBeSetApart) {
    // The system directory comes first on purpose: the Directory line after it must not overwrite
    // it with /opt/win/system.
    auto s = parse("[Windows]\nSystemDirectory=/opt/sys\nDirectory=/opt/win\n");
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(s->windowsDir, "/opt/win");
    EXPECT_EQ(s->windowsSystemDir, "/opt/sys");
}

struct BadCase {
    const char* what;
    std::string text;
    std::string message;  // the whole message: the file, the line, the setting, why
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

class BadSettings : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettings, AreAnErrorNamingFileAndLine) {
    const BadCase& c = GetParam();
    auto s = parse(c.text);
    ASSERT_FALSE(s.ok()) << c.what;
    // The whole text is compared, so any change of wording in the parser has to be made in the
    // table below too.
    EXPECT_EQ(s.error().message(), c.message) << c.what;
}

// Blank lines count: in the first case the bad line is the fourth, after an empty third. A drive
// set twice is reported at its second line, in the spelling used there. The check that the Windows
// directories lie on a drive gives way to errors in single lines: D=/a with D=/b also leaves the
// default directory on no drive, yet only the repeat is reported. When that default is at fault
// there is no line to blame, so the message has no number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettings,
    ::testing::Values(
        BadCase{"no equals sign", "[Drives]\nC=/\n\nD /data\n",
                "host.ini:4: D /data: a setting reads name=value"},
        BadCase{"header without bracket", "\n[Drives\n",
                "host.ini:2: [Drives: a section header ends in ]"},
        BadCase{"text after header", "[Drives] x\n",
                "host.ini:1: [Drives] x: a section header ends in ]"},
        BadCase{"unknown section", "[Drvies]\nC=/\n",
                "host.ini:1: [Drvies]: unknown section (known: [Drives], [Aliases], [Windows], "
                "[Libraries], [Search], [Sound])"},
        BadCase{"setting before a section", "C=/\n",
                "host.ini:1: C: a setting before the first [section]"},
        BadCase{"drive of two letters", "[Drives]\nCD=/\n",
                "host.ini:2: [Drives] CD: a drive is one letter A to Z, or AutoMount"},
        BadCase{"drive that is a digit", "[Drives]\n1=/\n",
                "host.ini:2: [Drives] 1: a drive is one letter A to Z, or AutoMount"},
        BadCase{"relative drive", "[Drives]\nD=data\n",
                "host.ini:2: [Drives] D: not an absolute directory: \"data\""},
        BadCase{"empty drive", "[Drives]\nD=\n",
                "host.ini:2: [Drives] D: not an absolute directory: \"\""},
        BadCase{"other user's home", "[Drives]\nD=~bob/x\n",
                "host.ini:2: [Drives] D: not an absolute directory: \"~bob/x\""},
        BadCase{"drive given twice", "[Drives]\nd=/a\nD=/b\n",
                "host.ini:3: [Drives] D: set twice in this file"},
        BadCase{"bad AutoMount", "[Drives]\nAutoMount=maybe\n",
                "host.ini:2: [Drives] AutoMount: not 0 or 1: \"maybe\""},
        BadCase{"relative alias", "[Aliases]\nOstrel=tables\n",
                "host.ini:2: [Aliases] Ostrel: not an absolute directory: \"tables\""},
        BadCase{"alias with colons", "[Aliases]\n:Ostrel:=/t\n",
                "host.ini:2: [Aliases] :Ostrel:: an alias name is written without ':'"},
        BadCase{"unknown Windows key", "[Windows]\nDir=/w\n",
                "host.ini:2: [Windows] Dir: unknown setting (known: Directory, SystemDirectory)"},
        BadCase{"relative Windows dir", "[Windows]\nDirectory=w\n",
                "host.ini:2: [Windows] Directory: not an absolute directory: \"w\""},
        BadCase{"unknown library", "[Libraries]\nplaymidi=/x.so\n",
                "host.ini:2: [Libraries] playmidi: unknown library (known: playwave)"},
        BadCase{"relative library", "[Libraries]\nplaywave=x.so\n",
                "host.ini:2: [Libraries] playwave: not an absolute path: \"x.so\""},
        BadCase{"bad ShowHidden", "[Search]\nShowHidden=2\n",
                "host.ini:2: [Search] ShowHidden: not 0 or 1: \"2\""},
        BadCase{"unknown Search key", "[Search]\nHidden=1\n",
                "host.ini:2: [Search] Hidden: unknown setting (known: ShowHidden)"},
        BadCase{"bad sound Enabled", "[Sound]\nEnabled=quiet\n",
                "host.ini:2: [Sound] Enabled: not 0 or 1: \"quiet\""},
        BadCase{"unknown Sound key", "[Sound]\nVolume=3\n",
                "host.ini:2: [Sound] Volume: unknown setting (known: Enabled)"},
        BadCase{"Windows dir on no drive", "[Drives]\nD=/data\n[Windows]\nDirectory=/opt/win\n",
                "host.ini:4: [Windows] Directory /opt/win: is on no drive; map a drive that holds "
                "it in [Drives]"},
        BadCase{"default Windows dir on no drive", "[Drives]\nD=/data\n",
                "host.ini: [Windows] Directory /home/ann/.local/share/trovix/windows (the "
                "default): is on no drive; map a drive that holds it in [Drives]"},
        BadCase{"system dir on no drive",
                "[Drives]\nW=/opt/win\n[Windows]\nDirectory=/opt/win\nSystemDirectory=/sys\n",
                "host.ini:5: [Windows] SystemDirectory /sys: is on no drive; map a drive that "
                "holds it in [Drives]"}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.what)) {
            // The cast matters because isalnum is undefined for negative values, which a plain
            // char can hold.
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(Settings, WindowsDirectoryMayBeADriveOfItsOwn) {
    auto s = parse("[Drives]\nW=/opt/win\n[Windows]\nDirectory=/opt/win\n");
    ASSERT_TRUE(s.ok()) << s.error().message();
    // The drive's root is cut from /opt/win/system and the rest is put after W:, with its case
    // kept.
    EXPECT_EQ(hostToDos(s->drives, s->windowsSystemDir), "W:\\system");
}

TEST(LoadSettings, MissingFileGivesDefaultsUnlessNamed) {
    testing::TempDir dir;
    // The second argument says whether the user named the file. Only then is a missing file an
    // error, as the next call shows.
    auto quiet = loadSettings(dir / "host.ini", false, kHome, kData, kWork);
    ASSERT_TRUE(quiet.ok()) << quiet.error().message();
    EXPECT_EQ(quiet->drives.drives(), "CH");
    // An empty name tells the caller that no file was read and that these are the defaults.
    EXPECT_EQ(quiet->configFile, "");

    auto named = loadSettings(dir / "host.ini", true, kHome, kData, kWork);
    ASSERT_FALSE(named.ok());
    EXPECT_NE(named.error().message().find(dir / "host.ini"), std::string::npos);
}

TEST(LoadSettings, ReadsTheFileAndNamesItInErrors) {
    testing::TempDir dir;
    const std::string good = dir.write("good.ini", "[Search]\nShowHidden=yes\n");
    auto s = loadSettings(good, true, kHome, kData, kWork);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_TRUE(s->showHidden);
    EXPECT_EQ(s->configFile, good);

    const std::string bad = dir.write("bad.ini", "[Search]\n\nShowHidden\n");
    auto b = loadSettings(bad, false, kHome, kData, kWork);
    ASSERT_FALSE(b.ok());
    EXPECT_TRUE(b.error().message().starts_with(bad + ":3: ")) << b.error().message();

    // A directory in place of the file is an error too, even when it was not named.
    auto d = loadSettings(dir.mkdir("adir"), false, kHome, kData, kWork);
    EXPECT_FALSE(d.ok());
}

using testing::EnvironmentGuard;

TEST(SettingsPath, CommandLineThenEnvironmentThenXdgConfigHome) {
    // setenv changes the environment of the whole test process, so the guard is given every
    // variable this test touches. Add any new one to the list.
    EnvironmentGuard guard({"TROVIX_CONFIG", "XDG_CONFIG_HOME", "HOME"});
    setenv("HOME", "/home/ann", 1);
    setenv("TROVIX_CONFIG", "/etc/trovix.ini", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(settingsPath(std::string("/tmp/mine.ini")), "/tmp/mine.ini");
    // TROVIX_CONFIG holds the full path of the file, while XDG_CONFIG_HOME holds a directory to
    // which trovix/host.ini is added.
    EXPECT_EQ(settingsPath(std::nullopt), "/etc/trovix.ini");
    unsetenv("TROVIX_CONFIG");
    EXPECT_EQ(settingsPath(std::nullopt), "/cfg/trovix/host.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settingsPath(std::nullopt), "/home/ann/.config/trovix/host.ini");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // invalid by XDG rules, ignored
    EXPECT_EQ(settingsPath(std::nullopt), "/home/ann/.config/trovix/host.ini");
}

TEST(SettingsPath, DataHomeFollowsXdg) {
    EnvironmentGuard guard({"XDG_DATA_HOME", "HOME"});
    // The final slash is there to be dropped; kept, it would show up as a double slash in the data
    // path built from it below.
    setenv("HOME", "/home/ann/", 1);
    EXPECT_EQ(homeDirectory(), "/home/ann");
    setenv("XDG_DATA_HOME", "/data/share", 1);
    EXPECT_EQ(dataHomeDirectory(), "/data/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dataHomeDirectory(), "/home/ann/.local/share");
}

}  // namespace
}  // namespace trovix
