// A press on a list's empty space, below its last item, chooses nothing:
// no move, no file opened, no chosen path or instruction line changed.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

// What a press may change, read from the form and its tables.
struct Seen {
    std::string verzeichnis, currPath, anleitung;
    std::vector<std::string> dirs, files, paths, fileItems;
    std::size_t opened, boxes;
    long num;
    bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& s, std::ostream* os) {
    *os << "Verzeichnis " << s.verzeichnis << ", currPath " << s.currPath << ", Anleitung "
        << s.anleitung << ", " << s.dirs.size() << " dirs, " << s.files.size() << " files, "
        << s.opened << " opened, " << s.boxes << " boxes, Num " << s.num;
}

Seen seen(FormHarness& h) {
    return {h.value("Verzeichnis"),  h.value("currPath"),
            h.value("Anleitung"),    h.dirsRows(),
            h.filesRows(),           h.items("pathsList"),
            h.items("Dateilist"),    h.frontEnd.opened.size(),
            h.frontEnd.boxes.size(), h.num()};
}

struct EmptySpaceCase {
    const char* name;
    const char* list;
    bool twice;    // a double-click, else a click
    bool counted;  // Num grows, as for a blank path entry
};
void PrintTo(const EmptySpaceCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptySpace : public ::testing::TestWithParam<EmptySpaceCase> {};

TEST_P(EmptySpace, ChoosesNothingWhateverWasSelected) {
    FormHarness h("WORK", {{'D', "d"}});
    h.dir.mkdir("c/DATA/SUB");
    h.dir.write("c/DATA/A.DB", "a table, opened in the host");
    h.dir.write("c/DATA/B.TXT", "b");
    h.dir.mkdir("d/ELSEWHERE");
    h.setDirsRows({"C:\\DATA\\"});
    h.start();
    h.doubleClickItem("pathsList", "C:\\DATA\\");
    // Each list has an item selected that a press would act on.
    h.clickItem("drivesList", "D");
    h.clickItem("pathsList", "C:\\DATA\\SUB\\");
    h.clickItem("Dateilist", "A.DB");
    ASSERT_EQ(h.value("currPath"), "C:\\DATA\\SUB\\");
    ASSERT_EQ(h.value("Anleitung"), "To start the file A.DB Doubleclick it!");
    ASSERT_TRUE(h.frontEnd.opened.empty());

    Seen expected = seen(h);
    const EmptySpaceCase& c = GetParam();
    if (c.twice) {
        h.doubleClick(c.list);  // the middle of the list, where it has no item
    } else {
        h.click(c.list);
    }
    expected.num += c.counted ? 1 : 0;
    EXPECT_EQ(seen(h), expected);
    EXPECT_EQ(h.object(c.list).list().value(), "");
    // OK still hands back the directory last moved to.
    h.click("#Schalter3");
    EXPECT_EQ(h.frontEnd.returned, std::vector<std::string>{"C:\\DATA\\"});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EmptySpace,
    ::testing::Values(EmptySpaceCase{"PathDoubleClick", "pathsList", true, true},
                      EmptySpaceCase{"PathClick", "pathsList", false, false},
                      EmptySpaceCase{"FileDoubleClick", "Dateilist", true, false},
                      EmptySpaceCase{"FileClick", "Dateilist", false, false},
                      EmptySpaceCase{"DriveDoubleClick", "drivesList", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovix::testing
