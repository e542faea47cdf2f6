// The PNG writer of the screenshot: what it writes reads back pixel for
// pixel, and a file it cannot write whole is a failure.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <functional>
#include <string>
#include <vector>

#include "form/objects.h"
#include "form/pictures.h"
#include "host/qt/png_file.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// Every pixel different from its neighbours, so that a row or a channel out
// of place shows.
QImage pattern(int width, int height, QImage::Format format, bool varyAlpha) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = varyAlpha ? (x * 37 + y * 11) % 256 : 255;
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 13) % 256, (x + y) % 256, alpha));
        }
    }
    return image;
}

// A drawn picture: flat colour, text and lines, as a window is.
QImage drawn() {
    QImage image(569, 334, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.fillRect(10, 20, 300, 14, Qt::white);
    p.setPen(Qt::black);
    p.drawText(12, 32, QStringLiteral("C:\\N110000\\d000000009ix\\"));
    p.drawLine(0, 333, 568, 0);
    return image;
}

void expectSamePixels(const QImage& written, const QImage& read) {
    ASSERT_EQ(read.size(), written.size());
    for (int y = 0; y < written.height(); ++y) {
        for (int x = 0; x < written.width(); ++x) {
            const QRgb want = written.pixel(x, y), got = read.pixel(x, y);
            // A fully transparent pixel has no colour to keep.
            if (qAlpha(want) == 0 && qAlpha(got) == 0)
                continue;
            ASSERT_EQ(got, want) << "pixel " << x << "," << y;
        }
    }
}

TEST(PngFile, ReadsBackPixelForPixel) {
    ensureApplication();
    struct Case {
        const char* what;
        std::function<QImage()> make;
    };
    const std::vector<Case> cases = {
        {"one pixel", [] { return pattern(1, 1, QImage::Format_RGB32, false); }},
        {"odd width and height", [] { return pattern(7, 3, QImage::Format_RGB32, false); }},
        {"one column", [] { return pattern(1, 40, QImage::Format_RGB888, false); }},
        {"a window's size, drawn", drawn},
        {"varying alpha", [] { return pattern(33, 17, QImage::Format_ARGB32, true); }},
        {"premultiplied alpha",
         [] { return pattern(16, 9, QImage::Format_ARGB32_Premultiplied, true); }},
        {"a picture of the form, from its palette",
         [] { return QImage(form::pictureXpm(form::kCheckPicture)); }},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = c.make();
        ASSERT_FALSE(image.isNull());
        const std::string file = dir / "shot.png";
        ASSERT_TRUE(qt::writePng(image, file));
        QImageReader reader(QString::fromStdString(file));
        EXPECT_EQ(reader.format(), "png");
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        // RGB for an opaque picture, RGBA for one with an alpha channel.
        EXPECT_EQ(read.hasAlphaChannel(), image.hasAlphaChannel());
        expectSamePixels(image.convertToFormat(QImage::Format_ARGB32),
                         read.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(PngFile, AFileThatCannotBeWrittenWholeIsAFailure) {
    ensureApplication();
    TempDir dir;
    const QImage image = drawn();
    // No such directory; a directory in the file's place; a full device,
    // whose failure shows only when the file is closed.
    for (const std::string& path :
         {dir / "no/such/dir/x.png", dir.mkdir("taken"), std::string("/dev/full")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(qt::writePng(image, path));
    }
    // A file small enough to stay in the buffer until it is closed.
    EXPECT_FALSE(qt::writePng(pattern(1, 1, QImage::Format_RGB32, false), "/dev/full"));
    EXPECT_FALSE(qt::writePng(QImage(), dir / "empty.png"));
}

}  // namespace
}  // namespace trovix::testing
