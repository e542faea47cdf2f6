// The window as drawn: the page, the list fields, the Exit pictures and
// which of them shows, read back from a grab of the window.
#include <QImage>
#include <QPixmap>

#include "host/qt/look.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

class WindowPictureTest : public QtWindowTest {
protected:
    QImage grab() { return window.grab().toImage(); }
    QColor at(const QImage& image, QPoint pagePoint) {
        return image.pixelColor(inWindow(pagePoint));
    }
    QRect rectOf(const std::string& name) { return qt::pageRect(object(name)); }
};

const QColor kLightGrey(192, 192, 192);
const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

TEST_F(WindowPictureTest, PageFieldsAndTheReleasedExitPictureAsTheyOpen) {
    show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Trovix"));
    EXPECT_EQ(window.page()->size(), QSize(569, 311));
    const QImage image = grab();

    // The page beside Anleitung and below the Exit control holds nothing.
    EXPECT_EQ(at(image, QPoint(488, 290)), kLightGrey);
    EXPECT_EQ(at(image, QPoint(565, 305)), kLightGrey);
    for (const char* list : {"pathsList", "drivesList", "Dateilist"})
        EXPECT_EQ(at(image, rectOf(list).center()), kWhite) << list;
    // The labels have no fill: the page shows behind "Drive:" ...
    EXPECT_EQ(at(image, rectOf("#Text10").topRight() - QPoint(1, -1)), kLightGrey);

    const QRect up = rectOf("btnUp");
    EXPECT_EQ(up.size(), QSize(63, 39));
    EXPECT_EQ(at(image, QPoint(up.center().x(), up.top())), kBlack);
    EXPECT_EQ(at(image, QPoint(up.left(), up.center().y())), kBlack);
    EXPECT_EQ(at(image, QPoint(up.center().x(), up.bottom())), kBlack);
    // btnUp's white top-left edge shows, not btnDn's grey one.
    EXPECT_EQ(at(image, up.topLeft() + QPoint(1, 1)), kWhite);
    EXPECT_EQ(at(image, up.bottomRight() - QPoint(2, 2)), kGrey);
    EXPECT_FALSE(window.page()->widgetFor(object("btnDn"))->isVisible());
    EXPECT_TRUE(window.page()->widgetFor(object("btnUp"))->isVisible());
}

TEST_F(WindowPictureTest, PicturesSwapWhenTheEngineSwapsTheirVisibility) {
    show();
    object("btnUp").setVisible(false);
    object("btnDn").setVisible(true);
    const QImage image = grab();
    const QRect dn = rectOf("btnDn");
    EXPECT_EQ(at(image, dn.topLeft() + QPoint(1, 1)), kGrey);
    EXPECT_EQ(at(image, dn.bottomRight() - QPoint(2, 2)), kLightGrey);
    EXPECT_EQ(at(image, QPoint(dn.center().x(), dn.top())), kBlack);
}

}  // namespace
}  // namespace trovix::testing
