// user-dirs.dirs as the desktop's libraries read it.
#include "host/core/desktop/user_dirs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace trovix {
namespace {

using ::testing::ElementsAre;
using Dirs = std::map<std::string, std::string>;

// The expected map has no entry for the unquoted, relative, $HOMEWORK, unclosed, nameless and
// OTHER lines: a line that breaks one rule is passed over and does not spoil its neighbours.
TEST(UserDirs, AssignmentsAreReadWithHomeAndQuotes) {
    const std::string text =
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
        "  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"  # trailing words\n"
        "XDG_MUSIC_DIR=\"/srv/music/\"\n"
        "XDG_PICTURES_DIR=\"$HOME\"\n"
        "XDG_VIDEOS_DIR=\"$HOME//Films/../Videos\"\r\n"
        "XDG_TEMPLATES_DIR=$HOME/Templates\n"  // unquoted
        "XDG_PUBLICSHARE_DIR=\"Public\"\n"     // relative
        "XDG_BAD_DIR=\"$HOMEWORK\"\n"          // not home
        "XDG_NOQUOTE_DIR=\"$HOME/never closed\n"
        "XDG_DOWNLOAD_DIR=\"$HOME/Later Downloads\"\n"  // a later line wins
        "XDG__DIR=\"/nothing\"\n"
        "OTHER=\"/x\"\n";
    // Values come out normalised: "$HOME//Films/../Videos" with its carriage return becomes
    // /home/ann/Videos, and "/srv/music/" loses its last slash. Comparing whole maps also catches
    // an entry too many.
    EXPECT_EQ(parseUserDirs(text, "/home/ann"), (Dirs{{"DESKTOP", "/home/ann/Desktop"},
                                                      {"DOWNLOAD", "/home/ann/Later Downloads"},
                                                      {"DOCUMENTS", "/home/ann/My \"Docs\""},
                                                      {"MUSIC", "/srv/music"},
                                                      {"PICTURES", "/home/ann"},
                                                      {"VIDEOS", "/home/ann/Videos"}}));
    EXPECT_TRUE(parseUserDirs("", "/home/ann").empty());
}

TEST(UserDirs, ThePlacesAreTheSixInOrderWithoutTheOnesTurnedOff) {
    const Dirs dirs = {{"VIDEOS", "/home/ann/Videos"},
                       {"DOCUMENTS", "/home/ann/Dokumente"},
                       {"PICTURES", "/home/ann"},
                       {"TEMPLATES", "/home/ann/Vorlagen"},
                       {"DOWNLOAD", "/home/ann/Downloads"}};
    // PICTURES is the home directory itself, which means turned off, even though home is passed
    // here with a trailing slash. DESKTOP is missing from the map yet comes back as
    // /home/ann/Desktop, while MUSIC, missing too, stays out.
    EXPECT_THAT(placesOfUserDirs(dirs, "/home/ann/"),
                ElementsAre(UserDir{"DESKTOP", "/home/ann/Desktop"},
                            UserDir{"DOCUMENTS", "/home/ann/Dokumente"},
                            UserDir{"DOWNLOAD", "/home/ann/Downloads"},
                            UserDir{"VIDEOS", "/home/ann/Videos"}));
    // A desktop set to home is turned off, not missing, so the default Desktop must not take its
    // place.
    EXPECT_THAT(placesOfUserDirs({{"DESKTOP", "/home/ann"}}, "/home/ann"), ::testing::IsEmpty());
}

}  // namespace
}  // namespace trovix
