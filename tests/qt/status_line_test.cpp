// The status line: the host's reports reach it while the window lives,
// and a line stays until the next one, whatever passes under the pointer.
#include <QApplication>
#include <QLabel>
#include <QStatusTipEvent>

#include "host/qt/look.h"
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

// A message withdrawn leaves the line, text and tooltip, only while shown.
TEST_F(QtWindowTest, AWithdrawnMessageLeavesTheLineOnlyWhileItShows) {
    show();
    form->message("No file is listed: the pattern field holds no pattern");
    form->withdraw("No file is listed: the pattern field holds no pattern");
    EXPECT_EQ(window.statusText(), QString());
    auto* line = window.statusLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->toolTip(), QString());

    form->message("No file is listed: the pattern field holds no pattern");
    host.report(Error{"Cannot read directory", "Q:\\", "No such file or directory"});
    form->withdraw("No file is listed: the pattern field holds no pattern");
    EXPECT_EQ(window.statusText(),
              QStringLiteral("Cannot read directory Q:\\: No such file or directory"));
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

// A line too long for the status line is shortened in the middle: its
// start (what failed) and its end (why) both show, and it fits.
TEST_F(QtWindowTest, ALongLineIsShortenedInTheMiddleAndShownWholeInItsTooltip) {
    show();
    const std::string start =
        "H:\\.local\\share\\trovix\\windows\\trovix.exe failed with status 3:";
    const std::string end = "no method available for opening '/tmp/x*'";
    const std::string whole = start + " xdg-open: " + std::string(200, 'w') + " " + end;
    host.message(whole);
    QCoreApplication::processEvents();
    auto* line = window.statusLabel();
    ASSERT_NE(line, nullptr);
    const QString shown = line->text();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("H:\\.local"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(end.substr(end.size() - 12))))
        << shown.toStdString();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), line->contentsRect().width());
    EXPECT_EQ(line->toolTip().toStdString(), whole);
    EXPECT_EQ(window.statusText().toStdString(), whole);

    host.message("Leave File - Trovix");
    EXPECT_EQ(line->text(), QStringLiteral("Leave File - Trovix"));
}

// The status line reads as part of the form: the labels' body font, and a
// sunken one-pixel frame as the fields have (grey above and left, white
// below and right).
TEST_F(QtWindowTest, TheStatusLineHasTheFormsBodyFontAndAFieldsFrame) {
    show();
    form->message("Leave File - Trovix");
    auto* line = window.statusLabel();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->text(), QStringLiteral("Leave File - Trovix"));
    const QFont body = window.page()->widgetFor(object("#Text10"))->font();
    EXPECT_EQ(line->font().family(), body.family());
    EXPECT_EQ(line->font().pixelSize(), body.pixelSize());
    EXPECT_EQ(line->font().weight(), QFont::Bold);

    const QImage image = line->grab().toImage();
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 100);
    for (const auto& [at, colour] : std::vector<std::pair<QPoint, QColor>>{
             {{w / 2, 0}, qt::kGrey},
             {{0, h / 2}, qt::kGrey},
             {{w / 2, h - 1}, Qt::white},
             {{w - 1, h / 2}, Qt::white},
             {{w - 2, h / 2}, qt::kLightGrey},  // inside: the page's grey
         }) {
        EXPECT_EQ(image.pixelColor(at), colour) << at.x() << "," << at.y();
    }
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
