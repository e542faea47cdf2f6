// The GTK bookmarks file as Trovix reads and changes it: odd lines left
// out, every other line kept byte for byte.
#include "host/core/desktop/bookmarks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace trovix {
namespace {

using ::testing::ElementsAre;

// Checks how bookmark text is read and changed, working on strings alone and without a file. A
// parsed Bookmark carries its path, its label and the line as it stood, and that raw line, not the
// path, is what withBookmarkRemoved looks for. Adding and removing both return the whole new text,
// or nothing when there is nothing to change, so a caller can tell the two apart.
struct UriCase {
    const char* uri;
    std::optional<std::string> path;
};

TEST(Bookmarks, AFileUriNamesItsLocalDirectoryOrNothing) {
    // A path comes back only for the file scheme with no host or with localhost, both in either
    // case. Each % needs two hex digits after it, and a slash at the end is dropped except for the
    // root itself.
    const UriCase cases[] = {
        {"file:///home/ann/Docs", "/home/ann/Docs"},
        {"file:///home/ann/My%20Docs", "/home/ann/My Docs"},
        {"file:///home/ann/%C3%A9t%c3%a9", "/home/ann/\xC3\xA9t\xC3\xA9"},
        {"file:///home/ann/%FF", "/home/ann/\xFF"},  // not UTF-8: kept as bytes
        {"file:///home/ann/Docs/", "/home/ann/Docs"},
        {"file:///", "/"},
        {"FILE:///srv", "/srv"},
        {"file://localhost/srv", "/srv"},
        {"file://LocalHost/srv", "/srv"},
        {"file://server/srv", std::nullopt},
        {"sftp://server/srv", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"recent:///", std::nullopt},
        {"trash:///", std::nullopt},
        {"/home/ann", std::nullopt},
        {"file:", std::nullopt},
        {"file://", std::nullopt},
        {"file:///a%2Fb", std::nullopt},  // an escaped '/' would join two names
        {"file:///a%00b", std::nullopt},
        {"file:///a%4", std::nullopt},
        {"file:///a%zz", std::nullopt},
        {"file:///a#frag", std::nullopt},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(pathOfFileUri(c.uri), c.path);
    }
}

TEST(Bookmarks, AUriMadeOfAPathNamesThatPathAgain) {
    for (const std::string path :
         {"/home/ann/My Docs", "/a/50%/b#c?d", "/x/\xC3\xA9\xFF", "/", "/q/it's (1) [x]"}) {
        SCOPED_TRACE(path);
        const std::string uri = fileUriOf(path);
        // In a bookmark line the label starts after the first blank, so a blank left in the URI
        // would cut the path short. A bare '#' would begin a fragment, which pathOfFileUri
        // refuses.
        EXPECT_EQ(uri.find(' '), std::string::npos);
        EXPECT_EQ(uri.find('#'), std::string::npos);
        EXPECT_EQ(pathOfFileUri(uri), path);
    }
    EXPECT_EQ(fileUriOf("/home/ann/My Docs"), "file:///home/ann/My%20Docs");
}

TEST(Bookmarks, OddLinesAreLeftOutAndLabelsTrimmed) {
    const std::string text =
        "file:///home/ann/Docs\n"
        "\n"
        "   \n"
        "file:///home/ann/Work%20Stuff Work stuff  \n"
        "sftp://server/srv Server\n"
        "file:///srv/data   \n"
        "file:///srv/crlf Windows line\r\n"
        "file:///bad/\xFF\xFE Broken\n"
        "file://server/share Remote\n"
        "not a uri at all\n"
        "file:///last/line No newline";
    // Five of the eleven lines are taken. The third member keeps the blanks and the '\r' that the
    // label loses, but not the '\n'. Raw bytes that are not UTF-8 rule a line out, although the
    // same bytes written as %FF are accepted in a URI.
    EXPECT_THAT(
        parseBookmarks(text),
        ElementsAre(Bookmark{"/home/ann/Docs", "", "file:///home/ann/Docs"},
                    Bookmark{"/home/ann/Work Stuff", "Work stuff",
                             "file:///home/ann/Work%20Stuff Work stuff  "},
                    Bookmark{"/srv/data", "", "file:///srv/data   "},
                    Bookmark{"/srv/crlf", "Windows line", "file:///srv/crlf Windows line\r"},
                    Bookmark{"/last/line", "No newline", "file:///last/line No newline"}));
    EXPECT_TRUE(parseBookmarks("").empty());
    EXPECT_TRUE(parseBookmarks("\n\n").empty());
}

TEST(Bookmarks, WithoutALabelTheDirectorysNameShows) {
    EXPECT_EQ(bookmarkLabel({"/home/ann/Docs", "", ""}), "Docs");
    EXPECT_EQ(bookmarkLabel({"/home/ann/Docs", "Papers", ""}), "Papers");
    // The root has no last name to show, so its path serves as the label.
    EXPECT_EQ(bookmarkLabel({"/", "", ""}), "/");
}

TEST(Bookmarks, AddingKeepsEveryLineAndAddsOneOnce) {
    // The text ends without a line break, so adding must first close the last line, or the new URI
    // would run on from it.
    const std::string text = "sftp://server/srv Server\r\n\nfile:///a A  \nodd \xFF line";
    const auto added = withBookmarkAdded(text, "/b c");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, text + "\nfile:///b%20c\n");
    EXPECT_EQ(withBookmarkAdded(*added, "/b c/"), std::nullopt);  // named already
    EXPECT_EQ(withBookmarkAdded(text, "/a"), std::nullopt);
    EXPECT_EQ(withBookmarkAdded("", "/a"), "file:///a\n");
    EXPECT_EQ(withBookmarkAdded("file:///x\n", "/a"), "file:///x\nfile:///a\n");
}

TEST(Bookmarks, RemovingTakesOutThatLineAlone) {
    const std::string text = "file:///a A\r\nfile:///b\nodd \xFF line\nfile:///b\n\nfile:///c last";
    EXPECT_EQ(withBookmarkRemoved(text, "file:///b"),
              "file:///a A\r\nodd \xFF line\nfile:///b\n\nfile:///c last");
    // The '\r' is part of the line to look for, just as parseBookmarks keeps it.
    EXPECT_EQ(withBookmarkRemoved(text, "file:///a A\r"),
              "file:///b\nodd \xFF line\nfile:///b\n\nfile:///c last");
    // The last line has no line break of its own; the one that ends the line before it stays.
    EXPECT_EQ(withBookmarkRemoved(text, "file:///c last"),
              "file:///a A\r\nfile:///b\nodd \xFF line\nfile:///b\n\n");
    EXPECT_EQ(withBookmarkRemoved(text, "file:///gone"), std::nullopt);
}

}  // namespace
}  // namespace trovix
