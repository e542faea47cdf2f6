// The threads the toolkit draws with.
#include "host/qt/drawing_threads.h"

#include <QThreadPool>

namespace trovix::qt {

void startDrawingThread() {
    // The toolkit cuts a gradient fill taller than 96 lines (the groove of
    // a list's scroll bar) into pieces for its global thread pool, and the
    // first such fill would start a thread per piece in the middle of the
    // first paint, which then waits for them. One thread, started now
    // beside the rest of the start, does the pieces of the window's small
    // fills in turn.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->start([] {});
}

}  // namespace trovix::qt
