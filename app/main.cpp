// Trovix: reads the command line and the settings, installs what is
// missing, and runs the form in its window, as a navigator or a picker.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display.h"
#include "app/picker.h"
#include "app/start_dir.h"
#include "app/table_view.h"
#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/system/host.h"
#include "host/core/install/install.h"
#include "host/core/files/mounts.h"
#include "host/core/system/settings.h"
#include "host/qt/drawing_threads.h"
#include "host/qt/event_loop.h"
#include "host/qt/form_window.h"
#include "host/qt/png_file.h"

namespace {

constexpr int kExitUsage = 2;      // bad command line, settings, start directory; no display
constexpr int kExitSoftware = 70;  // the form's own definition is at fault

// NOTE: standard output carries the picker's answer and nothing else.
void fail(const std::string& message) {
    std::fprintf(stderr, "trovix: %s\n", message.c_str());
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size()))
        return "/";
    return buffer.data();
}

// This program's executable, as the kernel knows it: the table view runs
// it again, never a trovix found on PATH.
std::optional<std::string> ownProgram() {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The installed playwave library lies at a fixed place relative to the
// program, in the build tree and under an install prefix alike. With the
// sound turned off there is none, so the library is never loaded.
std::optional<std::string> playwaveLibrary(const trovix::Settings& settings) {
    if (!settings.soundEnabled)
        return std::nullopt;
    if (settings.playwaveLibrary)
        return settings.playwaveLibrary;
    const std::optional<std::string> self = ownProgram();
    if (!self)
        return std::nullopt;
    const std::string& exe = *self;
    const std::string library =
        exe.substr(0, exe.find_last_of('/')) + "/" TROVIX_LIBDIR_REL "/libplaywave.so.1";
    if (::access(library.c_str(), R_OK) != 0)
        return std::nullopt;
    return library;
}

// With TROVIX_SHOW_LIBRARIES set, the external libraries the process has
// really loaded, as the kernel maps them, go to standard error: a check
// that an installed program uses its own installation.
void showLoadedLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> shown;
    for (std::string line; std::getline(maps, line);) {
        const auto path = line.find('/');
        if (path == std::string::npos || line.find("libplaywave", path) == std::string::npos)
            continue;
        const std::string file = line.substr(path);
        if (std::find(shown.begin(), shown.end(), file) == shown.end()) {
            shown.push_back(file);
            std::fprintf(stderr, "trovix: loaded %s\n", file.c_str());
        }
    }
}

int saveScreenshot(QWidget& window, trovix::engine::Form& form, const std::string& file) {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The picture shows every list whole, scroll bars included.
    form.readHeldRows();
    if (!trovix::qt::writePng(window.grab().toImage(), file)) {
        fail("cannot write the screenshot " + file);
        return 1;
    }
    return 0;
}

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
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// The end of a run: nothing is left to write (the form's cursors commit as
// each method ends), so the rows, the widgets and the rest go with the
// process instead of being freed one by one. Sanitizer builds return from
// main as usual, so that their leak check sees everything torn down.
#if defined(__SANITIZE_ADDRESS__)
#define TROVIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TROVIX_LEAK_CHECKED 1
#endif
#endif
int endRun(trovix::form::TrovixForm& form, int status) {
    form.closeTables();
    std::fflush(stdout);
    std::fflush(stderr);
#if !defined(TROVIX_LEAK_CHECKED)
    ::_exit(status);
#endif
    return status;
}

// The offscreen platform of --screenshot cannot keep a window's size
// fixed and says so on every start; that is no news for the user.
QtMessageHandler qtMessages = nullptr;
void quieterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (qtMessages)
        qtMessages(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace trovix;
    auto parsed = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        fail(parsed.error().reason + " (try trovix --help)");
        return kExitUsage;
    }
    const app::CommandLine& line = *parsed;
    if (line.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(app::versionText().c_str(), stdout);
        return 0;
    }
    if (line.table)
        return app::runTableView(line, argv, currentDirectory());

    // Every other run shows a window, and its text waits for the fonts.
    qt::startFontConfiguration();

    const std::string cwd = currentDirectory();
    auto settings = loadSettings(settingsPath(line.config), line.config.has_value(),
                                 homeDirectory(), dataHomeDirectory(), cwd);
    if (!settings) {
        fail(settings.error().message());
        return kExitUsage;
    }
    // The window system comes before anything is installed: a start that
    // cannot show its window leaves nothing behind.
    if (auto missing = app::missingDisplay()) {
        if (!line.screenshot) {
            fail(app::noDisplayLine(*missing));
            return kExitUsage;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    qtMessages = qInstallMessageHandler(quieterQtMessages);
    // Qt sees no option of ours: every argument was checked above.
    int qtArgc = 1;
    std::optional<app::QtStartGuard> starting(std::in_place, argv, line.screenshot.has_value());
    QApplication application(qtArgc, argv);
    starting.reset();
    const qt::FontDatabaseFill fonts;
    qt::startDrawingThread();
    // Volumes mounted now become drives, and those mounted later too.
    const DriveMap configuredDrives = settings->drives;
    constexpr const char* kMountTable = "/proc/self/mountinfo";
    if (settings->autoMount)
        settings.value().drives = withVolumes(settings->drives, readMountedVolumes(kMountTable));
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd);
    if (auto self = ownProgram())
        host.setProgram(*self);
    std::optional<app::StartDir> start;
    if (line.start) {
        auto resolved = app::resolveStartDir(host, *line.start, cwd);
        if (!resolved) {
            fail(resolved.error().message());
            return kExitUsage;
        }
        start = *resolved;
    }

    QApplication::setApplicationName(QStringLiteral("trovix"));
    QApplication::setApplicationVersion(QStringLiteral(TROVIX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("trovix"));

    // What the host watches (programs it started, the disk) is told on the
    // window's one event thread.
    qt::QtEventLoop events;
    host.setEventLoop(&events);
    qt::FormWindow window(host, &form::pictureXpm);
    app::endRunOnAnswer(window, host, line.pick, line.dos, stdout);

    form::FormOptions options{playwaveLibrary(*settings)};
    // A screenshot has no first paint to wait for: the sound loads beside
    // the window, and the run ends once it has been asked for.
    options.soundAfterPaint = !line.screenshot;
    options.events = &events;
    if (settings->autoMount) {
        options.mountTable = kMountTable;
        options.configuredDrives = configuredDrives;
    }
    auto created = form::TrovixForm::create(host, window, std::move(options));
    if (!created) {
        fail(created.error().message());
        return kExitSoftware;
    }
    std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
    events.setForm(&trovix->engineForm());
    // What of the page measures text waits for the show: the form opens
    // meanwhile, while the fonts may still be loading.
    window.showForm(trovix->engineForm());
    if (Status keys = form::bindKeys(*trovix); !keys) {
        fail(keys.error().message());
        return kExitSoftware;
    }
    // The window reports the host's failures on its status line from now on.
    for (const Error& failure : installFailures)
        host.report(failure);

    // The first paint needs only the rows a list shows; the rest of the
    // path list's rows are read right after it. A screenshot is taken of
    // the whole lists at once.
    if (!line.screenshot)
        trovix->engineForm().holdListRows();
    if (start)
        trovix->openAndMoveTo(start->dos);
    else
        trovix->open();
    if (std::getenv("TROVIX_SHOW_LIBRARIES")) {
        trovix->waitForSound();  // the library is loaded off the window's thread
        showLoadedLibraries();
    }
    if (start) {
        if (start->note) {
            window.showStatus(*start->note);
            fail(*start->note);  // a script that started the picker learns it too
        }
    }
    // The icon (eight pictures to decode) is the window manager's to show;
    // it comes after the first paint too, and a screenshot needs none.
    std::optional<AfterFirstPaint> afterPaint;
    if (!line.screenshot) {
        afterPaint.emplace(window, [&trovix] {
            trovix->engineForm().readHeldRows();
            QApplication::setWindowIcon(windowIcon());
            trovix->startSound();
        });
    }
    window.show();
    if (line.screenshot) {
        const int status = saveScreenshot(window, trovix->engineForm(), *line.screenshot);
        // The sound was asked for while the picture was taken; the run
        // ends once the call has been made, as a run with a window does.
        trovix->waitForSound();
        return endRun(*trovix, status);
    }
    return endRun(*trovix, application.exec());
}
