// What the start does for speed, in one place; see fast_start.h.
#include "app/fast_start.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

#include "form/trovix_form.h"

namespace trovix::app::fast_start {

namespace {

// The menu's icon, built into the program at each size it is drawn for.
QIcon windowIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/desktop/icons/trovix-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Runs `then` once, from the event loop, after the window's first paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> then) : then_(std::move(then)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed at the first paint, so later paints do not queue the work again.
            watched->removeEventFilter(this);
            // The zero timer defers the work until control is back in the event loop, after this
            // paint. With this object as context, the call is dropped if the object is destroyed
            // first.
            QTimer::singleShot(0, this, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

void beforeToolkit() {
    qt::startFontConfiguration();
}

WithToolkit::WithToolkit() {
    qt::startDrawingThread();
}

bool soundAfterPaint(bool screenshot) {
    return !screenshot;
}

void beforeOpen(form::TrovixForm& form, bool screenshot) {
    // Rows held here stay unread until readHeldRows, so afterFirstPaint must be given the same
    // screenshot value.
    if (!screenshot)
        form.engineForm().holdListRows();
}

std::unique_ptr<QObject> afterFirstPaint(QWidget& window, form::TrovixForm& form,
                                         bool screenshot) {
    if (screenshot)
        return nullptr;
    // The lambda refers to the form, so the returned object must be destroyed before it; main gets
    // this by declaring it later.
    return std::make_unique<AfterFirstPaint>(window, [&form] {
        form.engineForm().readHeldRows();
        QApplication::setWindowIcon(windowIcon());
        form.startSound();
    });
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro under the address sanitizer, while Clang answers through __has_feature.
#define TROVIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TROVIX_LEAK_CHECKED 1
#endif
#endif
int endRun(form::TrovixForm& form, int status) {
    form.closeTables();
    // _exit does not flush the standard streams, so buffered output, such as a picker's answer,
    // would be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
#if !defined(TROVIX_LEAK_CHECKED)
    ::_exit(status);
#endif
    return status;
}

}  // namespace trovix::app::fast_start
