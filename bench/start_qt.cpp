// The toolkit's floor for the start case: a minimal Qt Widgets program that
// opens one window and reports its first paint. With --label the window
// shows one line of text, which costs loading a font.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Floor");
    window.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        new QLabel("Trovix", &window);
    trovix::bench::FirstPaint firstPaint(window);
    window.show();
    return app.exec();
}
