// The window's event loop delivering changes on disk: the lists follow,
// and never while a message box is open.
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "form/live_updates.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/install/install.h"
#include "host/qt/event_loop.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

class LiveWindowTest : public ::testing::Test {
protected:
    LiveWindowTest() : host(machineIn(dir), dir / "c/WORK"), window(host, &form::pictureXpm) {
        dir.mkdir("c/DATA");
        dir.write("c/DATA/odd.zzz", "no program for it");
        EXPECT_TRUE(installMissing(host.settings()).empty());
        std::filesystem::remove(dir / "c/WIN/trovix.exe");  // so odd.zzz is sorry
        host.setEventLoop(&events);
        form::FormOptions options;
        options.events = &events;
        auto made = form::TrovixForm::create(host, window, options);
        EXPECT_TRUE(made.ok());
        trovix = std::move(made).value();
        events.setForm(&trovix->engineForm());
        window.showForm(trovix->engineForm());
        trovix->open();
        trovix->moveTo("C:\\DATA\\");
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // This body runs before the members are destroyed. events is declared after host and so dies
    // first; without the reset the host would still point at it.
    ~LiveWindowTest() override { host.setEventLoop(nullptr); }

    // Counts the rows of the Qt model, what the view has to show; listed() asks the engine's own
    // list instead, so the two together catch a view that lags behind.
    int shownFiles() {
        return window.page()
            ->listView(trovix->engineForm().object("Dateilist"))
            ->model()
            ->rowCount();
    }
    bool listed(const std::string& name) {
        const auto& items = *trovix->engineForm().object("Dateilist").list().items();
        return std::find(items.begin(), items.end(), name) != items.end();
    }
    void doubleClickFile(long row) {
        engine::Form& form = trovix->engineForm();
        engine::Object& box = form.object("Dateilistbox");
        // The point is the middle of the list box whatever the row; the third value names the row,
        // counted from 1.
        const engine::Pointer p{box.pageX() + box.def().w / 2, box.pageY() + box.def().h / 2, row};
        form.pointerMove(p, false);
        form.pointerPress(p);
        form.pointerRelease(p);
        // Press, release, double-click, release is the order in which Qt reports a real double
        // click.
        form.pointerDoubleClick(p);
        form.pointerRelease(p);
    }

    ApplicationGuard app;
    TempDir dir;
    Host host;
    qt::QtEventLoop events;
    qt::FormWindow window;
    std::unique_ptr<form::TrovixForm> trovix;
};

TEST_F(LiveWindowTest, AFileMadeInTheShownDirectoryAppearsInTheWindow) {
    ASSERT_EQ(shownFiles(), 1);
    dir.write("c/DATA/new.txt", "n");
    QTRY_COMPARE_WITH_TIMEOUT(shownFiles(), 2, 10000);
    EXPECT_TRUE(listed("new.txt"));
    std::filesystem::remove(dir / "c/DATA/new.txt");
    QTRY_COMPARE_WITH_TIMEOUT(shownFiles(), 1, 10000);
}

TEST_F(LiveWindowTest, NoRefreshWhileAMessageBoxIsOpen) {
    // A failed ASSERT or QTRY inside the lambda returns from the lambda only, so this flag tells
    // the test whether the checks ran to their end.
    bool checked = false;
    // Inside the box's own loop; the box is closed however the checks end.
    ModalBoxCloser closer([&](QWidget& box) {
        ASSERT_NE(qobject_cast<QMessageBox*>(&box), nullptr);
        dir.write("c/DATA/during.txt", "d");
        // The change is seen and its refresh waits for the box.
        QTRY_VERIFY_WITH_TIMEOUT(trovix->liveUpdates()->refreshWaiting(), 10000);
        EXPECT_FALSE(listed("during.txt"));
        EXPECT_EQ(shownFiles(), 1);
        checked = true;
    });
    doubleClickFile(1);  // odd.zzz: "I'm sorry", a modal box
    // The double click comes back only after the box has closed, so the count can be read without
    // waiting.
    ASSERT_EQ(closer.closed(), 1);
    ASSERT_TRUE(checked);
    QTRY_VERIFY_WITH_TIMEOUT(listed("during.txt"), 10000);
    EXPECT_EQ(shownFiles(), 2);
}

// The box shows what the list was built from: a refused pattern goes back.
TEST_F(LiveWindowTest, ARefusedPatternGoesBackInItsBoxAndIsNamedOnTheStatusLine) {
    QLineEdit* box = window.page()->typingBox(trovix->engineForm().object("Dateityp"));
    ASSERT_NE(box, nullptr);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("SUB\\*.*"));
    ASSERT_EQ(box->text(), QStringLiteral("SUB\\*.*"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), QStringLiteral("*.*"));
    EXPECT_EQ(trovix->engineForm().object("Dateityp").value(), "*.*");
    EXPECT_TRUE(window.statusText().contains(QStringLiteral("SUB\\*.* is refused")))
        << window.statusText().toStdString();
    EXPECT_EQ(shownFiles(), 1);

    box->selectAll();
    // No .txt file is there, so odd.zzz can be listed only through the second pattern.
    QTest::keyClicks(box, QStringLiteral("*.txt;*.zzz"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(trovix->engineForm().object("Dateityp").value(), "*.txt;*.zzz");
    EXPECT_TRUE(listed("odd.zzz"));
}

}  // namespace
}  // namespace trovix::testing
