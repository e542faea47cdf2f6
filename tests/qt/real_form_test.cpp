// The Trovix form itself in its window: real clicks and keys on the Exit
// control, the OK button and the lists reach the form's methods.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/install/install.h"
#include "host/qt/look.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// Sends Qt mouse and key events to the whole form in its window and checks the form's objects, the
// page's widgets, the status line, the clipboard and the window's callbacks. gtest makes a fresh
// fixture for each test, so a test begins with the window exposed and the form at C:\DATA\, whose
// one subdirectory is SUB. Effects are read from the engine's objects and from the widgets, since
// a change in one has to show in the other.
class RealFormTest : public ::testing::Test {
protected:
    RealFormTest() : host(machineIn(dir), dir / "c/WORK"), window(host, &form::pictureXpm) {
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
    // pageRect gives page coordinates, while events sent to the window's handle take window
    // coordinates, hence mapTo.
    QPoint centreOf(const char* name) {
        return window.page()->mapTo(&window,
                                    qt::pageRect(trovix->engineForm().object(name)).center());
    }

    // Members are built in this order and destroyed in reverse: the QApplication must exist before
    // any widget, dir before the host whose paths lie in it, and host before the window
    // constructed with it.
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
    // Events go to the window's handle so that Qt itself finds the widget under the pointer. Sent
    // straight to a picture, they would bypass the case tested here, where that picture vanishes
    // between press and release.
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
    // Made after the fixture's move had read C:\DATA\, so the list can only hold NEW if F5 reads
    // the directory again.
    dir.mkdir("c/DATA/NEW");
    QTest::keyClick(window.windowHandle(), Qt::Key_F5);
    const auto& items = *trovix->engineForm().object("pathsList").list().items();
    EXPECT_NE(std::find(items.begin(), items.end(), "C:\\DATA\\NEW\\"), items.end());
    // Finding NEW in the engine's list does not prove that the screen follows, so the widget's
    // model must have as many rows.
    EXPECT_EQ(
        window.page()->listView(trovix->engineForm().object("pathsList"))->model()->rowCount(),
        static_cast<int>(items.size()));
}

// The page was made after the form's open and a move: it shows them, its
// typing boxes in their fields' fonts, and the application's own font is
// as the desktop gave it, though the boxes were made in another.
TEST_F(RealFormTest, ThePageMadeAfterTheOpenShowsItAndLeavesTheApplicationsFont) {
    engine::Form& form = trovix->engineForm();
    for (const char* name : {"currPath", "Dateityp"}) {
        QLineEdit* box = window.page()->typingBox(form.object(name));
        ASSERT_NE(box, nullptr) << name;
        const QFont field = qt::toQFont(*form.object(name).def().look.font);
        EXPECT_EQ(box->font().family(), field.family()) << name;
        EXPECT_EQ(box->font().pixelSize(), field.pixelSize()) << name;
        EXPECT_EQ(box->font().weight(), field.weight()) << name;
    }
    EXPECT_EQ(window.page()->typingBox(form.object("currPath"))->text(),
              QStringLiteral("C:\\DATA\\"));
    EXPECT_EQ(QGuiApplication::font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
}

TEST_F(RealFormTest, APathTypedIntoTheChosenPathMovesThereOnEnter) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    engine::Form& form = trovix->engineForm();
    QLineEdit* box = window.page()->typingBox(form.object("currPath"));
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_EQ(form.focus(), &form.object("currPath"));
    box->selectAll();
    QTest::keyClicks(box, "c:\\data\\su");
    QTest::keyClick(box, Qt::Key_Tab);  // completes the one subdirectory
    EXPECT_EQ(box->text(), QStringLiteral("c:\\data\\SUB\\"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(form.object("Verzeichnis").value(), "C:\\DATA\\SUB\\");
    EXPECT_EQ(box->text(), QStringLiteral("C:\\DATA\\SUB\\"));

    // A path that leads nowhere stays, selected, and the status line says why.
    box->selectAll();
    QTest::keyClicks(box, "C:\\NOPE");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(form.object("Verzeichnis").value(), "C:\\DATA\\SUB\\");
    EXPECT_EQ(box->text(), QStringLiteral("C:\\NOPE"));
    EXPECT_EQ(box->selectedText(), QStringLiteral("C:\\NOPE"));
    EXPECT_EQ(window.statusText(), QStringLiteral("Cannot go to C:\\NOPE: it does not exist"));
    // Escape puts the field back; Alt+Up goes one level up from there.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(box->text(), QStringLiteral("C:\\DATA\\SUB\\"));
    EXPECT_EQ(closed, 0);
    QTest::keyClick(box, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(form.object("Verzeichnis").value(), "C:\\DATA\\");
}

TEST_F(RealFormTest, TheRightButtonsMenuCopiesAPathAndChangesNothingElse) {
    engine::Form& form = trovix->engineForm();
    QListView* view = window.page()->listView(form.object("pathsList"));
    const auto& items = *form.object("pathsList").list().items();
    const auto at = std::find(items.begin(), items.end(), "C:\\DATA\\SUB\\");
    ASSERT_NE(at, items.end());
    // Model rows follow the order of the engine's items, so the position found is the row number.
    // visualRect gives viewport coordinates, so the click goes to view->viewport().
    const QRect row =
        view->visualRect(view->model()->index(static_cast<int>(at - items.begin()), 0));
    const std::string currPath = form.object("currPath").value();
    QStringList offered;
    QObject bound;  // a menu left open by a failure is closed, not waited for
    // bound is the timer's context object: once it is destroyed at the end of the test, Qt drops
    // the pending call, which could otherwise close a later test's popup.
    QTimer::singleShot(5000, &bound, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // The menu is modal: choose from it once it shows.
    QTimer::singleShot(0, &bound, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            offered << action->text();
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Copy DOS path"))
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // This call returns only once the menu has closed, so both timers must be set before it, and
    // offered is filled by the time it is checked.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_EQ(offered, (QStringList{"Open", "Open in file manager", "Copy DOS path",
                                    "Copy host path", "", "New folder…\tCtrl+Shift+N"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("C:\\DATA\\SUB\\"));
    EXPECT_EQ(form.object("currPath").value(), currPath);
    EXPECT_EQ(form.object("Verzeichnis").value(), "C:\\DATA\\");
}

// While its menu is open, the item it is for is framed, though the right
// button selected nothing; once the menu closes the frame goes.
TEST_F(RealFormTest, TheItemWhoseMenuIsOpenIsFramed) {
    engine::Form& form = trovix->engineForm();
    QListView* view = window.page()->listView(form.object("pathsList"));
    const auto& items = *form.object("pathsList").list().items();
    const auto at = std::find(items.begin(), items.end(), "C:\\DATA\\SUB\\");
    ASSERT_NE(at, items.end());
    const int index = static_cast<int>(at - items.begin());
    // selection() counts from 1 and index from 0: index 0 is selected when selection() is 1. Were
    // SUB selected, the frame could come from the selection instead of the menu.
    ASSERT_NE(form.object("pathsList").list().selection(), index + 1);
    const QRect row = view->visualRect(view->model()->index(index, 0));
    const QPoint leftEdge(row.left(), row.center().y());
    const long selection = form.object("pathsList").list().selection();

    QObject bound;  // a menu left open by a failure is closed, not waited for
    QTimer::singleShot(5000, &bound, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QColor whileOpen;
    QTimer::singleShot(0, [&] {
        // grab() paints the viewport afresh, so it shows the view's state at this moment; it must
        // come before Escape, which closes the menu and takes the frame away.
        whileOpen = view->viewport()->grab().toImage().pixelColor(leftEdge);
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
    });
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_EQ(whileOpen, QColor(Qt::black));
    EXPECT_EQ(view->viewport()->grab().toImage().pixelColor(leftEdge), QColor(Qt::white));
    EXPECT_EQ(form.object("pathsList").list().selection(), selection);
}

TEST_F(RealFormTest, ASelectedFileShowsItsDetailsUnlessAMessageIsFresh) {
    // 2500 bytes appear as 2.5 kB below, so a kB is 1000 bytes here; with 1024 it would be 2.4.
    dir.write("c/DATA/README.TXT", std::string(2500, 'r'));
    trovix->moveTo("C:\\DATA\\");
    // Time stands still until the test moves it: the first click comes at the same instant as the
    // message and leaves it, the second comes 10 seconds later and replaces it.
    std::chrono::steady_clock::time_point now{};
    window.statusRule().setClock([&now] { return now; });
    engine::Form& form = trovix->engineForm();
    QListView* files = window.page()->listView(form.object("Dateilist"));
    const QPoint first = files->visualRect(files->model()->index(0, 0)).center();

    window.showStatus("Cannot open table :Ostrel:files.db: it is held by another program");
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(window.statusText().startsWith("Cannot open table"));
    now += std::chrono::seconds(10);
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(window.statusText().startsWith("README.TXT  2.5 kB  "))
        << window.statusText().toStdString();
}

}  // namespace
}  // namespace trovix::testing
