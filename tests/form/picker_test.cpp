// What the picker hands back for the directory OK gives, in both of its
// forms, and what it refuses: nothing chosen, no drive, a directory gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "form/picker.h"
#include "tests/form/harness.h"

namespace trovix::testing {
namespace {

struct PickerCase {
    const char* name;
    const char* workingDir;  // under C; "" is the root of C
    // Brings the form to the directory OK is pressed in.
    std::function<void(FormHarness&)> move;
    std::string hostAnswer;  // under C's root; "" when refused
    std::string dosAnswer;
    std::string refusal;  // the status line when refused
};
void PrintTo(const PickerCase& c, std::ostream* os) {
    *os << c.name;
}

class Picker : public ::testing::TestWithParam<PickerCase> {};

TEST_P(Picker, HandsBackOnlyADirectoryThatExists) {
    const PickerCase& c = GetParam();
    FormHarness h(c.workingDir);
    h.dir.mkdir("c/DATA/My Files");
    h.setDirsRows({"C:\\DATA\\My Files\\"});
    h.start();
    c.move(h);
    h.click("#Schalter3");
    ASSERT_EQ(h.frontEnd.returned.size(), 1u);
    const std::string value = h.frontEnd.returned.front();

    for (bool dos : {false, true}) {
        SCOPED_TRACE(dos ? "--dos" : "host path");
        const Result<std::string> answer = form::pickerAnswer(*h.host, value, dos);
        if (c.refusal.empty()) {
            ASSERT_TRUE(answer.ok()) << answer.error().message();
            EXPECT_EQ(*answer, dos ? c.dosAnswer : h.cRoot + c.hostAnswer);
        } else {
            ASSERT_FALSE(answer.ok()) << *answer;
            EXPECT_EQ(answer.error().message(), c.refusal);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Picker,
    ::testing::Values(
        PickerCase{"ADirectoryMovedTo", "WORK",
                   [](FormHarness& h) { h.doubleClickItem("pathsList", "C:\\DATA\\My Files\\"); },
                   "/DATA/My Files/", "C:\\DATA\\My Files\\", ""},
        PickerCase{"TheDriveRoot", "WORK",
                   [](FormHarness& h) { h.doubleClickItem("drivesList", "C"); }, "/", "C:\\", ""},
        // A first start in a drive root with no subdirectory to show.
        PickerCase{"NothingChosen", "",
                   [](FormHarness& h) {
                       h.setDirsRows({});
                       std::filesystem::remove_all(h.cRoot + "/DATA");
                       h.start();
                       ASSERT_EQ(h.value("Verzeichnis"), "");
                   },
                   "", "", "Cannot hand back a directory: none is chosen"},
        PickerCase{"ADirectoryRemovedAfterTheMove", "WORK",
                   [](FormHarness& h) {
                       h.doubleClickItem("pathsList", "C:\\DATA\\My Files\\");
                       std::filesystem::remove(h.cRoot + "/DATA/My Files");
                   },
                   "", "", "Cannot hand back C:\\DATA\\My Files\\: the directory no longer exists"},
        PickerCase{"ADirectoryReplacedByAFile", "WORK",
                   [](FormHarness& h) {
                       h.doubleClickItem("pathsList", "C:\\DATA\\My Files\\");
                       std::filesystem::remove(h.cRoot + "/DATA/My Files");
                       h.dir.write("c/DATA/My Files", "a file now");
                   },
                   "", "",
                   "Cannot hand back C:\\DATA\\My Files\\: the directory no longer exists"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Picker, APathNoDriveHoldsIsRefused) {
    FormHarness h;
    for (bool dos : {false, true}) {
        const Result<std::string> answer = form::pickerAnswer(*h.host, "Q:\\DATA\\", dos);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().message(), "Cannot hand back Q:\\DATA\\: no drive holds it");
    }
}

}  // namespace
}  // namespace trovix::testing
