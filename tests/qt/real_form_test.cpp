// The Trovix form itself in its window: real clicks and keys on the Exit
// control, the OK button and the lists reach the form's methods.
#include <QListView>
#include <QTest>

#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/install.h"
#include "host/qt/look.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

Settings machine(const TempDir& dir) {
    Settings s;
    s.drives = DriveMap({{'C', dir.mkdir("c")}});
    s.aliases["OSTREL"] = dir / "c/tables";
    s.aliases["ARBEIT"] = dir.mkdir("c/WORK");
    s.windowsDir = dir.mkdir("c/WIN");
    s.windowsSystemDir = dir / "c/WIN/SYSTEM";
    return s;
}

class RealFormTest : public ::testing::Test {
protected:
    RealFormTest() : host(machine(dir), dir / "c/WORK"), window(host, &form::pictureXpm) {
        dir.mkdir("c/DATA/SUB");
        EXPECT_TRUE(installMissing(host.settings()).empty());
        auto made = form::TrovixForm::create(host, window, {});
        EXPECT_TRUE(made.ok());
        trovix = std::move(made).value();
        window.showForm(trovix->engineForm());
        EXPECT_TRUE(form::bindKeys(*trovix).ok());
        window.onClosed = [this] { ++closed; };
        window.onFormReturn = [this](const std::string& v) { returned.push_back(v); };
        trovix->open();
        trovix->moveTo("C:\\DATA\\");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint centreOf(const char* name) {
        return window.page()->mapTo(&window,
                                    qt::pageRect(trovix->engineForm().object(name)).center());
    }

    ApplicationGuard app;
    TempDir dir;
    Host host;
    qt::FormWindow window;
    std::unique_ptr<form::TrovixForm> trovix;
    int closed = 0;
    std::vector<std::string> returned;
};

// The press hides the released picture under the pointer; the release
// must still reach the form.
TEST_F(RealFormTest, AClickOnTheExitControlClosesTheWindow) {
    QTest::mouseMove(window.windowHandle(), centreOf("btnExit"));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, centreOf("btnExit"));
    EXPECT_TRUE(trovix->engineForm().object("btnDn").visible());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, centreOf("btnExit"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(RealFormTest, AClickOnOkHandsBackTheDirectoryAndTheWindowStays) {
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf("#Schalter3"));
    EXPECT_EQ(returned, std::vector<std::string>{"C:\\DATA\\"});
    EXPECT_EQ(closed, 0);
}

TEST_F(RealFormTest, F5OnTheWindowShowsANewDirectory) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    dir.mkdir("c/DATA/NEW");
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    const auto& items = *trovix->engineForm().object("pathsList").list().items();
    EXPECT_NE(std::find(items.begin(), items.end(), "C:\\DATA\\NEW\\"), items.end());
    EXPECT_EQ(
        window.page()->listView(trovix->engineForm().object("pathsList"))->model()->rowCount(),
        static_cast<int>(items.size()));
}

}  // namespace
}  // namespace trovix::testing
