// The window as the engine's front end: message boxes, the status line,
// the form's return value and its closing.
#include <QApplication>
#include <QMessageBox>
#include <functional>

#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

// Makes the calls an engine method would make on the form and reads their effect back from the Qt
// window. The message box test needs its closer in place before msgInfo, since that call does not
// return while the box stands. The closing tests share one body: each case brings a function that
// closes the form, the window or both, and the body counts the calls of onClosed, which therefore
// has to be set before the case runs.
TEST_F(QtWindowTest, MsgInfoIsAModalBoxWithItsTitleAndTextAndTheMethodWaitsForIt) {
    show();
    QString title, text;
    bool modal = false;
    bool isMessageBox = false;
    // Runs while msgInfo is still waiting. The box's properties are copied to locals because the
    // checks come after the box has gone.
    ModalBoxCloser closer([&](QWidget& widget) {
        auto* box = qobject_cast<QMessageBox*>(&widget);
        isMessageBox = box != nullptr;
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        modal = box->isModal();
    });
    form->msgInfo("File not found", "C:\\DATA\\README.TXT \xe2\x80\x94 gone");
    EXPECT_EQ(closer.closed(), 1);
    EXPECT_TRUE(isMessageBox);
    EXPECT_TRUE(modal);
    EXPECT_EQ(title, QStringLiteral("File not found"));
    EXPECT_EQ(text, QString::fromUtf8("C:\\DATA\\README.TXT \xe2\x80\x94 gone"));
    // A modal widget left behind would keep input from the window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QtWindowTest, StatusLineAndFormReturnShowOnTheStatusBar) {
    show();
    form->message("Leave File - Trovix");
    EXPECT_EQ(window.statusText(), QStringLiteral("Leave File - Trovix"));
    form->formReturn("C:\\DATA\\");
    EXPECT_EQ(window.statusText(), QStringLiteral("Chosen directory: C:\\DATA\\"));

    std::vector<std::string> handedBack;
    window.onFormReturn = [&](const std::string& value) { handedBack.push_back(value); };
    form->formReturn("C:\\SUB\\");
    EXPECT_EQ(handedBack, std::vector<std::string>{"C:\\SUB\\"});
    EXPECT_EQ(window.statusText(), QStringLiteral("Chosen directory: C:\\DATA\\"));
}

// However the window goes, and however often it is closed after, the close
// is reported once and the window is hidden.
struct CloseCase {
    const char* name;
    std::function<void(engine::Form& form, qt::FormWindow& window)> close;
};

class ClosingTest : public QtWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTest, IsReportedOnceAndHidesTheWindow) {
    int closed = 0;
    window.onClosed = [&] { ++closed; };
    show();
    GetParam().close(*form, window);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosingTest,
    ::testing::Values(CloseCase{"TheForm", [](engine::Form& f, qt::FormWindow&) { f.close(); }},
                      CloseCase{"ByHand", [](engine::Form&, qt::FormWindow& w) { w.close(); }},
                      CloseCase{"TheFormThenByHand",
                                [](engine::Form& f, qt::FormWindow& w) {
                                    f.close();
                                    // Shown again so that the second close starts from a visible
                                    // window; the count must still be 1, not 2.
                                    w.show();
                                    w.close();
                                }},
                      CloseCase{"ByHandTwice",
                                [](engine::Form&, qt::FormWindow& w) {
                                    w.close();
                                    w.show();
                                    w.close();
                                }},
                      CloseCase{"TheFormTwice",
                                [](engine::Form& f, qt::FormWindow&) {
                                    f.close();
                                    f.close();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovix::testing
