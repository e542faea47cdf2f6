// The toolkit's floor for the start case: a minimal Qt Widgets program that
// opens one window and reports its first paint. With --label the window
// shows one line of text, which costs loading a font; --size W H gives it
// the size of the form's window. With --screenshot FILE it writes the
// window as PNG and ends, as the program's --screenshot does.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
    bool label = false;
    int width = 640, height = 480;
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--label") == 0) {
            label = true;
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            width = std::atoi(argv[++i]);
            height = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QWidget window;
    window.setWindowTitle("Floor");
    window.resize(width, height);
    if (label)
        new QLabel("Trovix", &window);
    if (screenshot) {
        window.show();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return window.grab().save(QString::fromLocal8Bit(screenshot), "PNG") ? 0 : 1;
    }
    trovix::bench::FirstPaint firstPaint(window);
    window.show();
    return app.exec();
}
