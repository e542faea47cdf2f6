// The window at device pixel ratio 2: twice as large, its pictures each
// pixel a uniform 2x2 block of the same colour, its texts drawn anew at
// the finer resolution rather than enlarged.
#include <QImage>

#include "form/objects.h"
#include "host/qt/look.h"
#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

// An object's rectangle in logical pixels of the page, from the table.
QRect rectOf(const std::string& name) {
    const engine::FormDef& table = form::objectTable();
    auto def = [&](const std::string& n) -> const engine::ObjectDef& {
        for (const engine::ObjectDef& d : table) {
            if (d.name == n)
                return d;
        }
        ADD_FAILURE() << "no object " << n;
        return table.front();
    };
    const engine::ObjectDef& d = def(name);
    int x = d.x, y = d.y;
    for (std::string in = d.container; in != "browseForm" && !in.empty(); in = def(in).container) {
        x += def(in).x;
        y += def(in).y;
    }
    const int left = qt::twipsToPixels(x), top = qt::twipsToPixels(y);
    return QRect(left, top, qt::twipsToPixels(x + d.w) - left, qt::twipsToPixels(y + d.h) - top);
}

class ScreenRatioTest : public ::testing::Test {
protected:
    QImage shot(const std::vector<std::string>& extraEnv, const std::string& file) {
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix", "--config", config, "--screenshot",
                       dir / file};
        launch.env = homeEnvironment(dir / "home");
        launch.env.insert(launch.env.end(), extraEnv.begin(), extraEnv.end());
        launch.workDir = dir / "c/DATA";
        launch.outFile = dir / "stdout";
        launch.errFile = dir / "stderr";
        const Outcome r = runProgram(launch);
        EXPECT_EQ(r.status, 0) << r.err;
        return QImage(QString::fromStdString(dir / file)).convertToFormat(QImage::Format_RGB32);
    }
    TempDir dir;
    std::string config = dir.write("host.ini", "[Drives]\nC=" + dir.mkdir("c/DATA/SUB") +
                                                   "/../..\nH=" + dir.path() + "/home\n");
};

TEST_F(ScreenRatioTest, AtRatioTwoTheWindowDoublesAndPicturesStaySharp) {
    const QImage one = shot({}, "one.png");
    const QImage two = shot({"QT_SCALE_FACTOR=2"}, "two.png");
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(two.size(), one.size() * 2);

    for (const char* picture : {"btnUp", "#Bitmap6"}) {
        SCOPED_TRACE(picture);
        const QRect r = rectOf(picture);
        int wrong = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = one.pixel(x, y);
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx)
                        wrong += two.pixel(2 * x + dx, 2 * y + dy) != p;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    // The title, drawn at twice the resolution, is no enlargement of the
    // one at ratio 1: its glyphs have detail between the doubled pixels.
    const QRect title = rectOf("#Text9");
    int finer = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
        for (int x = title.left(); x <= title.right(); ++x)
            finer += two.pixel(2 * x + 1, 2 * y + 1) != two.pixel(2 * x, 2 * y);
    }
    EXPECT_GT(finer, 100);
}

}  // namespace
}  // namespace trovix::testing
