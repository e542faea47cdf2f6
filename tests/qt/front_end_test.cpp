// The window as the engine's front end: message boxes, the status line,
// the form's return value and its closing.
#include <QApplication>
#include <QMessageBox>

#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

TEST_F(QtWindowTest, MsgInfoIsAModalBoxWithItsTitleAndTextAndTheMethodWaitsForIt) {
    show();
    QString title, text;
    bool modal = false;
    bool isMessageBox = false;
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

TEST_F(QtWindowTest, ClosingTheFormOrTheWindowIsReportedOnce) {
    int closed = 0;
    window.onClosed = [&] { ++closed; };
    show();
    form->close();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.close();
    EXPECT_EQ(closed, 1);
}

TEST_F(QtWindowTest, ClosingTheWindowByHandIsReported) {
    int closed = 0;
    window.onClosed = [&] { ++closed; };
    show();
    window.close();
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace trovix::testing
