// The OK button drawn as a push button of the host: sunken while held with
// the pointer on it, its picture and label one pixel right and down, and
// released again when the pointer is dragged off; its key shows the press
// for a moment.
#include <QTest>

#include "host/qt/look.h"
#include "host/qt/object_widget.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

class OkButtonTest : public QtWindowTest {
protected:
    void SetUp() override {
        record("#Schalter3", {"pushButton"});
        show();
        button = static_cast<qt::ObjectWidget*>(window.page()->widgetFor(object("#Schalter3")));
        ASSERT_NE(button, nullptr);
        centre = inWindow(qt::pageRect(object("#Schalter3")).center());
        beside = inWindow(qt::pageRect(object("#Schalter3")).center() + QPoint(0, -60));
        released = look();
    }
    QImage look() const { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void press(QPoint at) { QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at); }
    void release(QPoint at) { QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at); }
    // A move with the left button held, as a drag makes it.
    void drag(QPoint to) {
        QMouseEvent move(QEvent::MouseMove, to, window.mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &move);
    }
    // The picture and the label, where the released button has them.
    QRect contents() {
        const QRect picture = qt::pageRect(object("#Bitmap6"));
        const QRect label = qt::pageRect(object("#Text4"));
        return picture.united(label).translated(-qt::pageRect(object("#Schalter3")).topLeft());
    }
    bool looksPressed() {
        const QImage now = look();
        const QRect c = contents();
        const int w = now.width(), h = now.height();
        // Sunken: grey along the top and left edges, no white there and no
        // grey along the bottom and right; the contents one pixel on.
        return QColor(now.pixel(1, h / 2)) == qt::kGrey &&
               QColor(now.pixel(w / 2, 1)) == qt::kGrey &&
               QColor(now.pixel(w - 2, h / 2)) == qt::kLightGrey &&
               QColor(now.pixel(w / 2, h - 2)) == qt::kLightGrey &&
               now.copy(c.translated(1, 1)) == released.copy(c);
    }
    bool looksReleased() { return look() == released; }

    qt::ObjectWidget* button = nullptr;
    QPoint centre, beside;
    QImage released;
};

TEST_F(OkButtonTest, ReleasedItIsRaised) {
    const int w = released.width(), h = released.height();
    EXPECT_EQ(QColor(released.pixel(1, h / 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(released.pixel(w - 2, h / 2)), qt::kGrey);
    EXPECT_FALSE(looksPressed());
}

TEST_F(OkButtonTest, HeldItIsSunkenUntilDraggedOffAndFiresOnlyOnAReleaseOnIt) {
    press(centre);
    EXPECT_TRUE(looksPressed());
    drag(beside);
    EXPECT_TRUE(looksReleased());
    drag(centre);
    EXPECT_TRUE(looksPressed());
    EXPECT_TRUE(recorded.empty());
    release(centre);
    EXPECT_TRUE(looksReleased());
    EXPECT_EQ(recordedOf("pushButton").size(), 1u);

    press(centre);
    drag(beside);
    release(beside);
    EXPECT_TRUE(looksReleased());
    EXPECT_EQ(recordedOf("pushButton").size(), 1u);
}

TEST_F(OkButtonTest, ItsKeyShowsThePressForAMoment) {
    engine::KeyMap keys;
    keys.altKeys = {{'O', "#Schalter3"}};
    ASSERT_TRUE(form->setKeyMap(std::move(keys)).ok());
    QTest::keyClick(window.windowHandle(), Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(recordedOf("pushButton").size(), 1u);
    EXPECT_TRUE(looksPressed());
    EXPECT_TRUE(QTest::qWaitFor([this] { return looksReleased(); }, 5000));
}

}  // namespace
}  // namespace trovix::testing
