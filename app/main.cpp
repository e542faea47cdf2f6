// Trovix: reads the command line and the settings, installs what is
// missing, and runs the form in its window, as a navigator or a picker.
#include <unistd.h>

#include <QApplication>
#include <QPixmap>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/picker.h"
#include "app/start_dir.h"
#include "form/keyboard.h"
#include "form/pictures.h"
#include "form/trovix_form.h"
#include "host/core/host.h"
#include "host/core/install.h"
#include "host/core/mounts.h"
#include "host/core/settings.h"
#include "host/qt/event_loop.h"
#include "host/qt/form_window.h"

namespace {

constexpr int kExitUsage = 2;      // bad command line, settings or start directory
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

// The installed playwave library lies at a fixed place relative to the
// program, in the build tree and under an install prefix alike.
std::optional<std::string> playwaveLibrary(const trovix::Settings& settings) {
    if (settings.playwaveLibrary)
        return settings.playwaveLibrary;
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::nullopt;
    std::string exe(buffer.data(), static_cast<std::size_t>(n));
    const std::string library =
        exe.substr(0, exe.find_last_of('/')) + "/" TROVIX_LIBDIR_REL "/libplaywave.so";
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

int saveScreenshot(QWidget& window, const std::string& file) {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    if (!window.grab().save(QString::fromStdString(file), "PNG")) {
        fail("cannot write the screenshot " + file);
        return 1;
    }
    return 0;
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
        std::printf("trovix %s\n", TROVIX_VERSION);
        return 0;
    }

    const std::string cwd = currentDirectory();
    auto settings = loadSettings(settingsPath(line.config), line.config.has_value(),
                                 homeDirectory(), dataHomeDirectory(), cwd);
    if (!settings) {
        fail(settings.error().message());
        return kExitUsage;
    }
    // Volumes mounted now become drives, and those mounted later too.
    const DriveMap configuredDrives = settings->drives;
    constexpr const char* kMountTable = "/proc/self/mountinfo";
    if (settings->autoMount)
        settings.value().drives = withVolumes(settings->drives, readMountedVolumes(kMountTable));
    const std::vector<Error> installFailures = installMissing(*settings);
    Host host(*settings, cwd);
    std::optional<app::StartDir> start;
    if (line.start) {
        auto resolved = app::resolveStartDir(host, *line.start, cwd);
        if (!resolved) {
            fail(resolved.error().message());
            return kExitUsage;
        }
        start = *resolved;
    }

    if (line.screenshot && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtMessages = qInstallMessageHandler(quieterQtMessages);
    // Qt sees no option of ours: every argument was checked above.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("trovix"));
    QApplication::setApplicationVersion(QStringLiteral(TROVIX_VERSION));

    // What the host watches (programs it started, the disk) is told on the
    // window's one event thread.
    qt::QtEventLoop events;
    host.setEventLoop(&events);
    qt::FormWindow window(host, &form::pictureXpm);
    bool answered = false;
    window.onClosed = [&] {
        if (!answered)
            QCoreApplication::exit(line.pick ? 1 : 0);
        answered = true;
    };
    if (line.pick) {
        window.onFormReturn = [&](const std::string& value) {
            if (answered)
                return;
            auto answer = app::pickerAnswer(host, value, line.dos);
            if (!answer) {
                window.showStatus("Cannot hand back " + value + ": no drive holds it");
                return;
            }
            answered = true;
            std::fputs((*answer + "\n").c_str(), stdout);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        };
    }

    form::FormOptions options{playwaveLibrary(*settings), &events};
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
    window.showForm(trovix->engineForm());
    if (Status keys = form::bindKeys(*trovix); !keys) {
        fail(keys.error().message());
        return kExitSoftware;
    }
    // The window reports the host's failures on its status line from now on.
    for (const Error& failure : installFailures)
        host.report(failure);

    trovix->open();
    if (std::getenv("TROVIX_SHOW_LIBRARIES")) {
        trovix->waitForSound();  // the library is loaded off the window's thread
        showLoadedLibraries();
    }
    if (start) {
        trovix->moveTo(start->dos);
        if (start->note) {
            window.showStatus(*start->note);
            fail(*start->note);  // a script that started the picker learns it too
        }
    }
    window.show();
    if (line.screenshot)
        return saveScreenshot(window, *line.screenshot);
    return application.exec();
}
