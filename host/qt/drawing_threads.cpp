// The threads the toolkit draws with, and the one that reads its fonts.
#include "host/qt/drawing_threads.h"

#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <sched.h>

#include <QFontDatabase>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace trovix::qt {

namespace {

enum class Next { Wait, FillDatabase, Leave };

struct FontLoad {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    Next next = Next::Wait;
    bool filled = false;  // the database, or nothing more to fill

    void tell(Next what) {
        {
            std::lock_guard lock(mutex);
            next = what;
        }
        changed.notify_all();
    }
    void end() {
        if (thread.joinable())
            thread.join();
    }
    // A run that never made its QApplication still ends the thread.
    ~FontLoad() {
        tell(Next::Leave);
        end();
    }
};
FontLoad fontLoad;

void loadFonts(cpu_set_t everywhere) {
    sched_setaffinity(0, sizeof everywhere, &everywhere);
    FcInit();
    std::unique_lock lock(fontLoad.mutex);
    fontLoad.changed.wait(lock, [] { return fontLoad.next != Next::Wait; });
    if (fontLoad.next == Next::FillDatabase) {
        lock.unlock();
        QFontDatabase::families();
        lock.lock();
    }
    fontLoad.filled = true;
    fontLoad.changed.notify_all();
}

}  // namespace

void startFontConfiguration() {
    if (fontLoad.thread.joinable())
        return;
    cpu_set_t everywhere;
    CPU_ZERO(&everywhere);
    sched_getaffinity(0, sizeof everywhere, &everywhere);
    fontLoad.thread = std::thread(loadFonts, everywhere);
    // A new thread waits on this thread's processor until the scheduler
    // moves it, which takes milliseconds while this thread is busy: it
    // starts elsewhere, then may run anywhere again.
    cpu_set_t elsewhere = everywhere;
    const int here = sched_getcpu();
    if (here >= 0 && CPU_COUNT(&elsewhere) > 1) {
        CPU_CLR(here, &elsewhere);
        pthread_setaffinity_np(fontLoad.thread.native_handle(), sizeof elsewhere, &elsewhere);
    }
}

FontDatabaseFill::FontDatabaseFill() {
    fontLoad.tell(Next::FillDatabase);
}

void waitForFonts() {
    std::unique_lock lock(fontLoad.mutex);
    if (!fontLoad.thread.joinable() || fontLoad.next != Next::FillDatabase)
        return;
    fontLoad.changed.wait(lock, [] { return fontLoad.filled; });
}

FontDatabaseFill::~FontDatabaseFill() {
    fontLoad.end();
}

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
