// What the start does for speed, in one place. Each measure stays because
// the benchmark case it names (bench/run.sh --cases start) measured the
// start faster with it: `start` is exec to the first paint, `start to
// exit` a --screenshot run from exec to its end.
#pragma once

#include <memory>

#include <QObject>

#include "host/qt/drawing_threads.h"

class QWidget;

namespace trovix::form {
class TrovixForm;
}

namespace trovix::app::fast_start {

// start: the font configuration is read on a thread of its own while the
// toolkit loads, not when the first text is measured. As early as a run
// knows it will show a window.
void beforeToolkit();

// Made right after the QApplication, gone before it.
class WithToolkit {
public:
    // start: one drawing thread, started now, instead of a thread per
    // piece of a scroll bar's gradient in the middle of the first paint.
    WithToolkit();

private:
    // start: the font thread fills the toolkit's font database while this
    // thread makes the window and opens the tables.
    qt::FontDatabaseFill fonts_;
};

// start: the sound library loads after the first paint, not beside the
// window; a screenshot has no first paint to wait for.
bool soundAfterPaint(bool screenshot);

// start: the first paint reads only the rows a list shows; the rest are
// read by what afterFirstPaint starts. A screenshot reads them all at once.
void beforeOpen(form::TrovixForm& form, bool screenshot);

// start: once the window has been painted, from the event loop: the rest
// of the lists' rows, the window's icon (eight pictures to decode, the
// window manager's to show) and the sound. Nothing for a screenshot.
std::unique_ptr<QObject> afterFirstPaint(QWidget& window, form::TrovixForm& form,
                                         bool screenshot);

// start to exit: nothing is left to write once the form's tables are
// closed, so the process ends with `status` without freeing the rows and
// widgets one by one. Sanitizer builds return `status` instead, so that
// their leak check sees everything torn down.
int endRun(form::TrovixForm& form, int status);

}  // namespace trovix::app::fast_start
