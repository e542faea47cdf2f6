// The toolkit's floor for the start case: a minimal Qt Widgets program that
// opens one window and reports its first paint.
#include <QApplication>
#include <QWidget>

#include "bench/first_paint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Floor");
    window.resize(640, 480);
    trovix::bench::FirstPaint firstPaint(window);
    window.show();
    return app.exec();
}
