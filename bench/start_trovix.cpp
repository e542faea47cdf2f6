// The start case's Trovix side: what the trovix program does to open its
// window (settings, installation, the form on the engine in the Qt window,
// the start-up sound), then it reports the window's first paint.
//
//   trovix_start_trovix --config FILE [--start DOSDIR [--scroll]]
//
// With --start it moves there before showing the window, as the program's
// --start does. With --scroll, after the first paint the file list is
// scrolled to its end and back, each painted at once, and "scroll MS" tells
// how long that took.
#include <unistd.h>

#include <QApplication>
#include <QListView>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/first_paint.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/system/host.h"
#include "host/core/install/install.h"
#include "host/core/system/settings.h"
#include "host/qt/drawing_threads.h"
#include "host/qt/form_window.h"
#include "host/qt/page_view.h"

namespace {

// With TROVIX_START_PHASES set, each phase's end goes to standard error in
// milliseconds since exec, to see where a start spends its time: since
// TROVIX_START_T0 (CLOCK_MONOTONIC nanoseconds taken by the launcher) when
// set, else since the process's start time, which has clock-tick grain.
void phase(const char* name) {
    static const bool wanted = std::getenv("TROVIX_START_PHASES") != nullptr;
    if (!wanted)
        return;
    timespec now{}, start{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* t0 = std::getenv("TROVIX_START_T0")) {
        const long long ns = std::strtoll(t0, nullptr, 10);
        std::fprintf(stderr, "%-12s %7.2f ms\n", name,
                     ((now.tv_sec * 1000000000LL + now.tv_nsec) - ns) / 1e6);
        return;
    }
    // The process's start time, from /proc/self/stat field 22, in clock ticks.
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    unsigned long long ticks = 0;
    if (f) {
        char buf[1024];
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        buf[n] = 0;
        const char* p = std::strrchr(buf, ')');
        for (int field = 2; p && field < 22; ++field)
            p = std::strchr(p + 1, ' ');
        if (p)
            ticks = std::strtoull(p + 1, nullptr, 10);
    }
    start.tv_sec = static_cast<time_t>(ticks / sysconf(_SC_CLK_TCK));
    start.tv_nsec =
        static_cast<long>((ticks % sysconf(_SC_CLK_TCK)) * (1000000000L / sysconf(_SC_CLK_TCK)));
    std::fprintf(stderr, "%-12s %7.2f ms\n", name,
                 (now.tv_sec - start.tv_sec) * 1e3 + (now.tv_nsec - start.tv_nsec) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trovix;
    phase("main");
    const bool scroll = argc == 6 && std::string(argv[5]) == "--scroll";
    if ((argc != 3 && argc != 5 && !scroll) || std::string(argv[1]) != "--config" ||
        (argc >= 5 && std::string(argv[3]) != "--start")) {
        std::fprintf(stderr,
                     "usage: trovix_start_trovix --config FILE [--start DOSDIR [--scroll]]\n");
        return 2;
    }
    qt::startFontConfiguration();  // as the program does
    std::vector<char> cwd(PATH_MAX);
    if (!getcwd(cwd.data(), cwd.size()))
        return 1;
    auto settings = loadSettings(argv[2], true, homeDirectory(), dataHomeDirectory(), cwd.data());
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().message().c_str());
        return 2;
    }
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd.data());
    phase("settings");

    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const qt::FontDatabaseFill fonts;  // as the program does
    qt::startDrawingThread();
    phase("application");
    qt::FormWindow window(host, &form::pictureXpm);
    phase("window");
    engine::Form* engineForm = nullptr;
    auto scrollAndLeave = [&window, &engineForm] {
        engineForm->readHeldRows();
        QListView* files = window.page()->listView(engineForm->object("Dateilist"));
        const long long t0 = bench::FirstPaint::now();
        files->scrollToBottom();
        files->viewport()->repaint();
        files->scrollToTop();
        files->viewport()->repaint();
        std::printf("scroll %.3f\n", static_cast<double>(bench::FirstPaint::now() - t0) / 1e6);
        std::fflush(stdout);
        _exit(0);
    };
    bench::FirstPaint firstPaint(window, scroll ? std::function<void()>(scrollAndLeave)
                                                : std::function<void()>([] { _exit(0); }));
    form::FormOptions options{TROVIX_PLAYWAVE};
    options.soundAfterPaint = true;  // as the program does; the run ends at the first paint
    auto created = form::TrovixForm::create(host, window, std::move(options));
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().message().c_str());
        return 70;
    }
    std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
    engineForm = &trovix->engineForm();
    phase("form");
    window.showForm(trovix->engineForm());
    phase("widgets");
    host.setReporter([&window](const std::string& text) { window.showStatus(text); });
    for (const Error& failure : installFailures)
        host.report(failure);
    trovix->engineForm().holdListRows();  // as the program does, until the first paint
    if (argc >= 5)
        trovix->openAndMoveTo(argv[4]);
    else
        trovix->open();
    phase("open");
    window.show();
    phase("show");  // the page completed, the window shown
    return application.exec();
}
