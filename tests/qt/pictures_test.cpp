// The form's three pictures: their sizes, their 16-colour palette, and the
// details by which pressed and released Exit differ.
#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "form/objects.h"
#include "form/pictures.h"

namespace trovix::testing {
namespace {

// A name that pictureXpm does not know comes back as a null QImage, so a caller can tell it by
// isNull() before it reads pixels.
QImage picture(const char* name) {
    const char* const* xpm = form::pictureXpm(name);
    return xpm ? QImage(xpm) : QImage();
}

// qRgb sets the alpha byte to 255, so a colour looked up here must be opaque too; coloursOf sees
// to that.
const std::set<QRgb>& standardColours() {
    static const std::set<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return colours;
}

// Reads each pixel once and forces its alpha to 255, so that the result compares directly with
// standardColours() whatever alpha the picture's format reports.
std::set<QRgb> coloursOf(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y) | 0xff000000u);
    }
    return seen;
}

// The box around the black pixels in the right half: the word Exit.
QRect wordBox(const QImage& image) {
    // A default QRect is null, and united() with a null rectangle returns the other one, so the
    // first black pixel starts the box. With no black pixel the box stays empty.
    QRect box;
    // The outermost rows and the last column are left out because the Exit pictures have black in
    // their border, which would stretch the box to the edge. For a picture of 63 by 39 this scans
    // x from 31 to 61 and y from 1 to 37.
    for (int y = 1; y < image.height() - 1; ++y) {
        for (int x = image.width() / 2; x < image.width() - 1; ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::black))
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

struct PictureCase {
    const char* name;
    QSize size;
    // Colours that must occur at least once; others of the sixteen may occur as well.
    std::vector<QRgb> mustShow;
};

TEST(Pictures, HaveTheirSizeAndOnlyStandardColours) {
    const std::vector<PictureCase> cases = {
        {form::kCheckPicture,
         QSize(31, 29),
         {qRgb(0, 128, 0), qRgb(0, 255, 0), qRgb(0, 0, 128), qRgb(128, 128, 128),
          qRgb(192, 192, 192)}},
        {form::kExitUpPicture,
         QSize(63, 39),
         {qRgb(128, 0, 0), qRgb(0, 255, 255), qRgb(255, 0, 0), qRgb(255, 255, 255)}},
        {form::kExitDownPicture,
         QSize(63, 39),
         {qRgb(128, 0, 0), qRgb(0, 255, 255), qRgb(0, 128, 128), qRgb(255, 255, 255)}},
    };
    for (const PictureCase& c : cases) {
        const QImage image = picture(c.name);
        // Stops the test here, since a null image has no pixels for the checks below.
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        const std::set<QRgb> seen = coloursOf(image);
        for (QRgb colour : seen)
            EXPECT_TRUE(standardColours().count(colour)) << c.name << " " << std::hex << colour;
        for (QRgb colour : c.mustShow)
            EXPECT_TRUE(seen.count(colour | 0xff000000u)) << c.name << " " << std::hex << colour;
        // The check mark lies on the page's grey, and the Exit faces are of it.
        const bool isCheck = std::string(c.name) == form::kCheckPicture;
        // An Exit picture is sampled at (30, 4), inside its edges, because its corner belongs to
        // the border and not to the face.
        EXPECT_EQ(image.pixelColor(isCheck ? QPoint(0, 0) : QPoint(30, 4)), QColor(192, 192, 192))
            << c.name;
    }
    EXPECT_EQ(form::pictureXpm("nothing"), nullptr);
}

TEST(Pictures, PressedExitSinksItsEdgeAndMovesTheWordTwoPixels) {
    const QImage up = picture(form::kExitUpPicture);
    const QImage down = picture(form::kExitDownPicture);
    // Raised: white top-left and grey bottom-right edges; pressed: grey top-left only.
    EXPECT_EQ(up.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(up.pixelColor(61, 37), QColor(128, 128, 128));
    EXPECT_EQ(down.pixelColor(1, 20), QColor(128, 128, 128));
    EXPECT_EQ(down.pixelColor(61, 37), QColor(192, 192, 192));
    EXPECT_EQ(up.pixelColor(31, 0), QColor(Qt::black));
    EXPECT_EQ(down.pixelColor(31, 38), QColor(Qt::black));

    const QRect upWord = wordBox(up);
    ASSERT_FALSE(upWord.isEmpty());
    // Comparing whole rectangles checks the size along with the shift: a word starting at (35, 12)
    // must start at (37, 14) and keep its width and height.
    EXPECT_EQ(wordBox(down), upWord.translated(2, 2));
}

}  // namespace
}  // namespace trovix::testing
