// The keys and menus of the desktop in the real window: the drive list's
// menu of places, the new folder's dialog, Ctrl+H and Ctrl+L, with real Qt
// input reaching the form.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/desktop/bookmarks.h"
#include "host/core/install/install.h"
#include "host/core/system/view_state.h"
#include "host/qt/ask_text_dialog.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

class PlacesWindowTest : public ::testing::Test {
protected:
    PlacesWindowTest() : host(machineIn(dir), dir / "c/WORK"), window(host, &form::pictureXpm) {
        dir.mkdir("c/DATA/SUB");
        dir.mkdir("c/DATA/.hidden");
        dir.mkdir("c/home/ann/Docs");
        dir.write("c/home/ann/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        // One bookmark a line: the URI, a space, the label. c/gone is never made, so the second
        // bookmark points nowhere, and its label has an ampersand because Qt menus treat that
        // character specially.
        dir.write("c/home/ann/.config/gtk-3.0/bookmarks", fileUriOf(dir / "c/DATA/SUB") + " Sub\n" +
                                                              fileUriOf(dir / "c/gone") +
                                                              " Gone & past\n");
        EXPECT_TRUE(installMissing(host.settings()).empty());
        form::FormOptions options;
        options.desktop = DesktopFiles{dir / "c/home/ann", dir / "c/home/ann/.config"};
        // The view state is kept in the temporary directory too, so one test's choice about hidden
        // files can't reach another.
        options.viewStateFile = viewStatePath(dir / "state");
        auto made = form::TrovixForm::create(host, window, std::move(options));
        EXPECT_TRUE(made.ok());
        trovix = std::move(made).value();
        window.showForm(trovix->engineForm());
        EXPECT_TRUE(form::bindKeys(*trovix).ok());
        trovix->open();
        trovix->moveTo("C:\\DATA\\");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // Keys go to the window handle and from there to the widget with the focus, which Qt has
        // only in an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    engine::Form& form() { return trovix->engineForm(); }
    std::string value(const char* name) { return form().object(name).value(); }
    QListView* view(const char* list) { return window.page()->listView(form().object(list)); }
    std::vector<std::string> items(const char* list) { return *form().object(list).list().items(); }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(window.windowHandle(), k, mods);
    }
    // Runs `inside` on the modal widget once it shows; any left open after
    // five seconds is closed, so that a failure never hangs.
    void whenModal(std::function<void(QWidget&)> inside) {
        // The timers use bound as their context, so those still pending are dropped when it is
        // destroyed and can't call into a finished test.
        QTimer::singleShot(5000, &bound, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        // The waiting timer holds the poll; the poll itself only a weak
        // reference, so nothing is left behind once it has run.
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> again = poll;
        *poll = [this, inside, again] {
            // An open QMenu is the active popup, while a dialog is the active modal widget, so
            // both are asked, the popup first.
            QWidget* w = QApplication::activePopupWidget();
            if (!w)
                w = QApplication::activeModalWidget();
            // Once a widget is found no new timer is set, so inside runs a single time; until then
            // the poll repeats every 5 ms.
            if (w)
                inside(*w);
            else if (auto self = again.lock())
                QTimer::singleShot(5, &bound, [self] { (*self)(); });
        };
        // Nothing runs yet: the first poll waits for an event loop, normally the one that the menu
        // or dialog starts for itself.
        QTimer::singleShot(0, &bound, [poll] { (*poll)(); });
    }

    // Members are built in this order and destroyed in reverse: the application must exist before
    // the window, the directory before the host that works in it, and the form goes before the
    // window it was created with.
    ApplicationGuard app;
    TempDir dir;
    Host host;
    qt::FormWindow window;
    std::unique_ptr<form::TrovixForm> trovix;
    QObject bound;  // the timers of a test end with it
};

TEST_F(PlacesWindowTest, TheDriveListsMenuOffersThePlacesAndMovesToOne) {
    QStringList offered, disabled, removable;
    whenModal([&](QWidget& popup) {
        auto& menu = static_cast<QMenu&>(popup);
        QAction* sub = nullptr;
        for (QAction* action : menu.actions()) {
            offered << action->text();
            if (!action->isEnabled())
                disabled << action->text();
            if (action->text() == QStringLiteral("Sub"))
                sub = action;
            if (action->menu()) {
                for (QAction* inner : action->menu()->actions())
                    removable << inner->text();
            }
        }
        // Return triggers the active entry, so Sub is made active first.
        if (sub)
            menu.setActiveAction(sub);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // view itself.
    const QRect first = view("drivesList")->visualRect(view("drivesList")->model()->index(0, 0));
    QTest::mouseClick(view("drivesList")->viewport(), Qt::RightButton, {}, first.center());
    // The empty texts are separators, the part after a tab is the shortcut, and a doubled
    // ampersand is how Qt writes a literal one.
    EXPECT_EQ(offered, (QStringList{"Home\tAlt+Home", "Docs", "", "Sub", "Gone && past", "",
                                    QString::fromStdString("C:  " + dir / "c"), "",
                                    "Bookmark this directory\tCtrl+D", "Remove bookmark"}));
    EXPECT_EQ(disabled, QStringList{"Gone && past"});
    // The bookmark whose directory is missing can't be chosen above, yet it can still be removed.
    EXPECT_EQ(removable, (QStringList{QString::fromStdString("Sub  " + dir / "c/DATA/SUB"),
                                      QString::fromStdString("Gone && past  " + dir / "c/gone")}));
    EXPECT_EQ(value("Verzeichnis"), "C:\\DATA\\SUB\\");

    key(Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(value("Verzeichnis"), "C:\\home\\ann\\");
}

TEST_F(PlacesWindowTest, CtrlShiftNAsksForANameRefusesABadOneAndMakesTheFolder) {
    QString filled, selected, reason;
    bool stayed = false;
    whenModal([&](QWidget& modal) {
        auto* dialog = qobject_cast<qt::AskTextDialog*>(&modal);
        // With another widget the strings stay empty and the checks below fail; the five-second
        // timer then closes what is open.
        if (!dialog)
            return;
        filled = dialog->edit()->text();
        selected = dialog->edit()->selectedText();
        QTest::keyClicks(dialog->edit(), "SUB");  // typed over the selection
        QTest::keyClick(dialog->edit(), Qt::Key_Return);
        // SUB exists already, so Return must leave the dialog open; this has to be read here,
        // before the second name closes it.
        stayed = dialog->isVisible();
        reason = dialog->reason()->isVisible() ? dialog->reason()->text() : QString();
        // The refused name is still in the box, and without the selection the new one would be
        // added to it.
        dialog->edit()->selectAll();
        QTest::keyClicks(dialog->edit(), "Made here");
        QTest::keyClick(dialog->edit(), Qt::Key_Return);
    });
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(filled, QStringLiteral("New Folder"));
    EXPECT_EQ(selected, QStringLiteral("New Folder"));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(reason, QStringLiteral("There is already a file or folder named SUB here."));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "c/DATA/Made here"));
    // The suggested name was only a proposal: no folder may be made under it.
    EXPECT_FALSE(std::filesystem::exists(dir / "c/DATA/New Folder"));
    // The new folder becomes the chosen path, but the directory shown stays its parent.
    EXPECT_EQ(value("currPath"), "C:\\DATA\\Made here\\");
    EXPECT_EQ(value("Verzeichnis"), "C:\\DATA\\");
    // The engine counts the selection from 1 and Qt its rows from 0, hence the subtraction.
    const QModelIndex at =
        view("pathsList")
            ->model()
            ->index(static_cast<int>(form().object("pathsList").list().selection() - 1), 0);
    EXPECT_EQ(at.data().toString(), QStringLiteral("C:\\DATA\\Made here\\"));
}

TEST_F(PlacesWindowTest, CtrlHShowsHiddenEntriesAndCtrlLSelectsTheChosenPath) {
    const auto hiddenShown = [&] {
        const auto paths = items("pathsList");
        return std::find(paths.begin(), paths.end(), "C:\\DATA\\.hidden\\") != paths.end();
    };
    ASSERT_FALSE(hiddenShown());
    key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(hiddenShown());
    // The view must have followed the engine's list, not just the list itself changed.
    EXPECT_EQ(view("pathsList")->model()->rowCount(), static_cast<int>(items("pathsList").size()));
    EXPECT_EQ(window.statusText(), QStringLiteral("Hidden files are shown."));
    EXPECT_EQ(rememberedShowHidden(viewStatePath(dir / "state")), true);

    // The focus starts in another widget, so that Ctrl+L has to bring it to the box.
    view("Dateilist")->setFocus();
    key(Qt::Key_L, Qt::ControlModifier);
    QLineEdit* box = window.page()->typingBox(form().object("currPath"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), QStringLiteral("C:\\DATA\\"));
    // Ctrl keys the form does not use stay the box's own.
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), QStringLiteral("C:\\DATA\\"));
    // The second press switches hidden entries off again, and the text in the box must come
    // through unchanged.
    key(Qt::Key_H, Qt::ControlModifier);  // in the box too, the form's key
    EXPECT_FALSE(hiddenShown());
    EXPECT_EQ(box->text(), QStringLiteral("C:\\DATA\\"));
}

}  // namespace
}  // namespace trovix::testing
