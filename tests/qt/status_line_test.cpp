// The status line: the host's reports reach it while the window lives,
// and a line stays until the next one, whatever passes under the pointer.
#include <QApplication>
#include <QStatusTipEvent>

#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

TEST_F(QtWindowTest, HostReportsStayOnTheStatusLineUntilTheNextLine) {
    show();
    host.report(Error{"Cannot read directory", "Q:\\", "No such file or directory"});
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Cannot read directory Q:\\: No such file or directory"));

    // An empty status tip, as a menu entry under the pointer sends.
    QStatusTipEvent tip{QString()};
    QApplication::sendEvent(&window, &tip);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Cannot read directory Q:\\: No such file or directory"));

    form->message("Leave File - Trovix");
    EXPECT_EQ(window.statusText(), QStringLiteral("Leave File - Trovix"));
}

TEST_F(QtWindowTest, ALongLineDoesNotWidenTheWindow) {
    show();
    const QSize before = window.size();
    const std::string path = "C:\\" + std::string(300, 'D') + "\\";
    host.report(Error{"Cannot read directory", path, "Permission denied"});
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), before);
    EXPECT_EQ(window.statusText().toStdString(),
              "Cannot read directory " + path + ": Permission denied");
}

TEST(StatusLine, TheHostWritesToStandardErrorAgainOnceTheWindowIsGone) {
    ensureApplication();
    Host host(Settings{}, "/");
    std::string seen;
    {
        qt::FormWindow window(host, nullptr);
        window.statusLine("first");
        host.message("through the window");
        EXPECT_EQ(window.statusText(), QStringLiteral("through the window"));
    }
    // No window to call back into: a report now must not crash.
    ::testing::internal::CaptureStderr();
    host.message("after");
    seen = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, "trovix: after\n");
}

}  // namespace
}  // namespace trovix::testing
