// The desktop's places read from a home of the test's own, and bookmarks
// added and removed in its GTK bookmarks file.
#include "host/core/desktop/places.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using testing::readFile;
using testing::TempDir;
using Kind = Place::Kind;

// Reads and changes the desktop's places in a home made inside a temporary directory, so the
// user's own files play no part. The DesktopFiles member holds that home and its .config, and is
// what readPlaces, addBookmark and removeBookmark are given to work on. Each test first puts files
// and directories below them, then compares the places that come back or the bytes left in the
// bookmarks file.
class PlacesTest : public ::testing::Test {
protected:
    // Braces are evaluated from left to right, so home is made before the .config inside it.
    PlacesTest() : files{dir.mkdir("home"), dir.mkdir("home/.config")} {}
    // Gives each place as "label=path", or as the bare path without a label. The files are read
    // anew on each call, so a test can change the home and ask again.
    std::vector<std::pair<Kind, std::string>> shown() {
        std::vector<std::pair<Kind, std::string>> out;
        for (const Place& p : readPlaces(files).places)
            out.emplace_back(p.kind, p.label.empty() ? p.path : p.label + "=" + p.path);
        return out;
    }
    // Must stay declared before files, whose initialiser already makes directories through it.
    TempDir dir;
    DesktopFiles files;
};

TEST_F(PlacesTest, HomeTheUserDirectoriesThatExistAndEveryBookmark) {
    dir.mkdir("home/Dokumente");
    dir.mkdir("home/Bilder");
    dir.mkdir("home/Schreibtisch");
    dir.write("home/.config/user-dirs.dirs",
              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
              "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"  // not there: left out
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dir.mkdir("srv data");
    dir.write("home/.config/gtk-3.0/bookmarks", fileUriOf(dir / "srv data") + " Shared\n" +
                                                    fileUriOf(dir / "gone") + "\n" +
                                                    "sftp://host/x Remote\n");
    const std::string home = files.home;
    // A user directory that does not exist is left out, but the bookmark to "gone" stays, labelled
    // with its last name. The sftp line names no local path and gives no place.
    EXPECT_EQ(shown(), (std::vector<std::pair<Kind, std::string>>{
                           {Kind::Home, home},
                           {Kind::UserDir, "Schreibtisch=" + home + "/Schreibtisch"},
                           {Kind::UserDir, "Dokumente=" + home + "/Dokumente"},
                           {Kind::UserDir, "Bilder=" + home + "/Bilder"},
                           {Kind::Bookmark, "Shared=" + dir / "srv data"},
                           {Kind::Bookmark, "gone=" + dir / "gone"}}));
    EXPECT_FALSE(readPlaces(files).problem);
}

TEST_F(PlacesTest, WithoutTheFilesThereAreHomeAndTheDesktop) {
    // Home alone: without user-dirs.dirs a Desktop directory is still looked for, and appears
    // below once it exists.
    EXPECT_EQ(shown(), (std::vector<std::pair<Kind, std::string>>{{Kind::Home, files.home}}));
    dir.mkdir("home/Desktop");
    EXPECT_EQ(shown(), (std::vector<std::pair<Kind, std::string>>{
                           {Kind::Home, files.home},
                           {Kind::UserDir, "Desktop=" + files.home + "/Desktop"}}));
    // With no home set there is not even a Home entry.
    EXPECT_TRUE(readPlaces(DesktopFiles{}).places.empty());
}

TEST_F(PlacesTest, AFileTooLargeIsAProblemNotAMenuOfMillions) {
    // Two megabytes of line breaks are over two million empty lines.
    dir.write("home/.config/gtk-3.0/bookmarks", std::string(2 * 1024 * 1024, '\n'));
    const Places read = readPlaces(files);
    ASSERT_TRUE(read.problem);
    // The problem is reported beside the places, not instead of them: Home is still there.
    EXPECT_EQ(read.places.size(), 1u);
}

TEST_F(PlacesTest, ABookmarkAddedAndRemovedLeavesTheOtherLinesAsTheyWere) {
    const std::string file = files.bookmarksFile();
    // No file, not even its directory: both are made.
    ASSERT_EQ(addBookmark(files, "/srv/one").value(), true);
    EXPECT_EQ(readFile(file), "file:///srv/one\n");
    // A '\r', a foreign URI, blanks at a line's end, an empty line and a byte that is not UTF-8:
    // all things that parsing and writing out again would lose.
    const std::string others = "file:///srv/one\r\nsmb://host/share Share  \n\n\xFF odd\n";
    dir.write("home/.config/gtk-3.0/bookmarks", others);
    // An unusual mode, to show that changing the file keeps its permissions.
    chmod(file.c_str(), 0640);
    ASSERT_EQ(addBookmark(files, "/srv/two words").value(), true);
    EXPECT_EQ(readFile(file), others + "file:///srv/two%20words\n");
    EXPECT_EQ(addBookmark(files, "/srv/two words").value(), false);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    const std::vector<Place> places = readPlaces(files).places;
    // Home, /srv/one and the new one; the smb and odd lines give no place, so the new bookmark is
    // at index 2.
    ASSERT_EQ(places.size(), 3u);
    ASSERT_TRUE(places[2].bookmark);
    ASSERT_EQ(removeBookmark(files, *places[2].bookmark).value(), true);
    EXPECT_EQ(readFile(file), others);
    // The line is gone by now, so a second removal finds nothing.
    EXPECT_EQ(removeBookmark(files, *places[2].bookmark).value(), false);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "home/.config/gtk-3.0"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(PlacesTest, ABookmarksFileThatIsALinkStaysALink) {
    // The real file lies elsewhere and the bookmarks path only links to it. Putting a new file in
    // place of the link would cut the two apart.
    const std::string kept = dir.write("dotfiles/bookmarks", "file:///srv/one\n");
    dir.mkdir("home/.config/gtk-3.0");
    ASSERT_EQ(symlink(kept.c_str(), files.bookmarksFile().c_str()), 0);
    ASSERT_EQ(addBookmark(files, "/srv/two").value(), true);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file.
    ASSERT_EQ(lstat(files.bookmarksFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(kept), "file:///srv/one\nfile:///srv/two\n");
}

}  // namespace
}  // namespace trovix
