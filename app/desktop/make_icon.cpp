// Draws Trovix's icon: the door of the Exit picture, on a clear ground,
// enlarged by whole pixels. make_icon DIR writes DIR/NxN/apps/trovix.png.
#include <QDir>
#include <QImage>
#include <cstdio>

namespace {
#include "form/pictures/exitUp.xpm"
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon DIR\n");
        return 2;
    }
    // The door and its shadow, in the released Exit picture.
    const QImage picture(exitUp_xpm);
    QImage door = picture.copy(9, 6, 19, 26).convertToFormat(QImage::Format_ARGB32);
    const QRgb ground = picture.pixel(4, 4);
    for (int y = 0; y < door.height(); ++y) {
        for (int x = 0; x < door.width(); ++x) {
            if (door.pixel(x, y) == ground)
                door.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
    }
    for (const int size : {32, 48, 64, 128, 256}) {
        const int scale = size / door.height();
        const QImage big =
            door.scaled(door.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        for (int y = 0; y < big.height(); ++y) {
            for (int x = 0; x < big.width(); ++x)
                icon.setPixel((size - big.width()) / 2 + x, (size - big.height()) / 2 + y,
                              big.pixel(x, y));
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(argv[1]).arg(size);
        if (!QDir().mkpath(dir) || !icon.save(dir + QStringLiteral("/trovix.png"), "PNG")) {
            std::fprintf(stderr, "make_icon: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
