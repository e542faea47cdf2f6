// Trovix: reads the command line and the settings, installs what is
// missing, and runs the form in its window, as a navigator or a picker.
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/display.h"
#include "app/fast_start.h"
#include "app/picker.h"
#include "app/start_dir.h"
#include "app/table_view.h"
#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/files/mounts.h"
#include "host/core/install/install.h"
#include "host/core/system/host.h"
#include "host/core/system/settings.h"
#include "host/core/system/view_state.h"
#include "host/qt/event_loop.h"
#include "host/qt/form_window.h"
#include "host/qt/png_file.h"

namespace {

using namespace trovix;

constexpr int kExitUsage = 2;      // bad command line, settings, start directory; no display
constexpr int kExitSoftware = 70;  // the form's own definition is at fault
constexpr const char* kMountTable = "/proc/self/mountinfo";

// NOTE: standard output carries the picker's answer and nothing else.
void fail(const std::string& message) {
    std::fprintf(stderr, "trovix: %s\n", message.c_str());
}

int failed(const std::string& message, int status) {
    fail(message);
    return status;
}

int printInfo(const app::CommandLine& line) {
    std::fputs(line.help ? app::usage().c_str() : app::versionText().c_str(), stdout);
    return 0;
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    if (!::getcwd(buffer.data(), buffer.size()))
        return "/";
    return buffer.data();
}

// The window system comes before anything is installed: a start that
// cannot show its window leaves nothing behind. A screenshot without a
// display is drawn offscreen.
bool chooseDisplay(const app::CommandLine& line) {
    if (auto missing = app::missingDisplay()) {
        if (!line.screenshot) {
            fail(app::noDisplayLine(*missing));
            return false;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    return true;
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

// The QApplication, started under the guard that turns a display Qt
// cannot open into a line of ours.
std::unique_ptr<QApplication> startToolkit(char** argv, bool screenshot) {
    qtMessages = qInstallMessageHandler(quieterQtMessages);
    // Qt sees no option of ours: every argument was checked before. It
    // keeps the count's address as long as the application lives.
    static int qtArgc = 1;
    std::unique_ptr<QApplication> application;
    {
        const app::QtStartGuard starting(argv, screenshot);
        application = std::make_unique<QApplication>(qtArgc, argv);
    }
    QApplication::setApplicationName(QStringLiteral("trovix"));
    QApplication::setApplicationVersion(QStringLiteral(TROVIX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("trovix"));
    return application;
}

// Volumes mounted now become drives (and, through the form, those mounted
// later too); gives the drives the settings configured.
DriveMap addMountedVolumes(Settings& settings) {
    const DriveMap configured = settings.drives;
    if (settings.autoMount)
        settings.drives = withVolumes(settings.drives, readMountedVolumes(kMountTable));
    return configured;
}

// Where --start moves the form; nothing without it.
Result<std::optional<app::StartDir>> startDir(const Host& host, const app::CommandLine& line,
                                              const std::string& cwd) {
    if (!line.start)
        return std::optional<app::StartDir>{};
    auto resolved = app::resolveStartDir(host, *line.start, cwd);
    if (!resolved)
        return resolved.error();
    return std::optional<app::StartDir>{*resolved};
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
std::optional<std::string> playwaveLibrary(const Settings& settings) {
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

Result<std::unique_ptr<form::TrovixForm>> createForm(Host& host, qt::FormWindow& window,
                                                     qt::QtEventLoop& events,
                                                     const Settings& settings,
                                                     const DriveMap& configuredDrives,
                                                     const app::CommandLine& line) {
    form::FormOptions options{playwaveLibrary(settings)};
    options.soundAfterPaint = app::fast_start::soundAfterPaint(line.screenshot.has_value());
    options.events = &events;
    if (settings.autoMount) {
        options.mountTable = kMountTable;
        options.configuredDrives = configuredDrives;
    }
    options.desktop = DesktopFiles::fromEnvironment();
    options.viewStateFile = viewStatePath(stateHomeDirectory());
    return form::TrovixForm::create(host, window, std::move(options));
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

// Opens the form, at the start directory when one was given.
void openForm(form::TrovixForm& trovix, qt::FormWindow& window,
              const std::optional<app::StartDir>& start, bool screenshot) {
    app::fast_start::beforeOpen(trovix, screenshot);
    if (start)
        trovix.openAndMoveTo(start->dos);
    else
        trovix.open();
    if (std::getenv("TROVIX_SHOW_LIBRARIES")) {
        trovix.waitForSound();  // the library is loaded off the window's thread
        showLoadedLibraries();
    }
    if (start && start->note) {
        window.showStatus(*start->note);
        fail(*start->note);  // a script that started the picker learns it too
    }
}

int saveScreenshot(QWidget& window, engine::Form& form, const std::string& file) {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // The picture shows every list whole, scroll bars included.
    form.readHeldRows();
    if (!qt::writePng(window.grab().toImage(), file)) {
        fail("cannot write the screenshot " + file);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed)
        return failed(parsed.error().reason + " (try trovix --help)", kExitUsage);
    const app::CommandLine& line = *parsed;
    if (line.help || line.version)
        return printInfo(line);
    if (line.table)
        return app::runTableView(line, argv, currentDirectory());
    const bool screenshot = line.screenshot.has_value();

    app::fast_start::beforeToolkit();  // every other run shows a window
    const std::string cwd = currentDirectory();
    auto settings = loadSettings(settingsPath(line.config), line.config.has_value(),
                                 homeDirectory(), dataHomeDirectory(), cwd);
    if (!settings)
        return failed(settings.error().message(), kExitUsage);
    if (!chooseDisplay(line))
        return kExitUsage;
    const std::unique_ptr<QApplication> application = startToolkit(argv, screenshot);
    const app::fast_start::WithToolkit fastToolkit;

    const DriveMap configuredDrives = addMountedVolumes(settings.value());
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd);
    if (auto self = ownProgram())
        host.setProgram(*self);
    const auto start = startDir(host, line, cwd);
    if (!start)
        return failed(start.error().message(), kExitUsage);

    // What the host watches (programs it started, the disk) is told on the
    // window's one event thread.
    qt::QtEventLoop events;
    host.setEventLoop(&events);
    qt::FormWindow window(host, &form::pictureXpm);
    app::endRunOnAnswer(window, host, line.pick, line.dos, stdout);
    auto created = createForm(host, window, events, *settings, configuredDrives, line);
    if (!created)
        return failed(created.error().message(), kExitSoftware);
    std::unique_ptr<form::TrovixForm> trovix = std::move(created).value();
    events.setForm(&trovix->engineForm());
    // What of the page measures text waits for the show: the form opens
    // meanwhile, while the fonts may still be loading.
    window.showForm(trovix->engineForm());
    if (Status keys = form::bindKeys(*trovix); !keys)
        return failed(keys.error().message(), kExitSoftware);
    // The window reports the host's failures on its status line from now on.
    for (const Error& failure : installFailures)
        host.report(failure);

    openForm(*trovix, window, *start, screenshot);
    const auto afterPaint = app::fast_start::afterFirstPaint(window, *trovix, screenshot);
    window.show();
    if (screenshot) {
        const int status = saveScreenshot(window, trovix->engineForm(), *line.screenshot);
        // The sound was asked for while the picture was taken; the run
        // ends once the call has been made, as a run with a window does.
        trovix->waitForSound();
        return app::fast_start::endRun(*trovix, status);
    }
    return app::fast_start::endRun(*trovix, application->exec());
}
