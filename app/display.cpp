// Opening the display, and what happens when it cannot be opened.
#include "app/display.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/core/base/translate.h"

namespace trovix::app {

namespace {

// Settles in two steps whether a window can be opened: missingDisplay judges the environment
// before Qt starts, and QtStartGuard puts its own message handler in place while Qt starts. The
// handler is a plain function without a user argument, so it finds its state through the pointer
// guarding, which allows one guard at a time. Ordinary messages wait there for the destructor; a
// fatal one ends or replaces the process.
std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A message Qt wrote while it started, kept with its context.
struct Held {
    QtMsgType type;
    // Copies, because the message context holds bare character pointers that need not outlive the
    // handler's call.
    std::string file, function, category;
    int line;
    QString text;
};

struct Guarding {
    char** argv = nullptr;
    bool offscreenRetry = false;
    QtMessageHandler previous = nullptr;
    std::vector<Held> held;
};
Guarding* guarding = nullptr;

std::string platformReason() {
    if (!env("DISPLAY").empty())
        return fill(_("cannot open the display {1}"), {env("DISPLAY")});
    if (!env("WAYLAND_DISPLAY").empty())
        return fill(_("cannot open the Wayland display {1}"), {env("WAYLAND_DISPLAY")});
    return fill(_("cannot start the window system {1}"), {env("QT_QPA_PLATFORM")});
}

// NOTE: runs inside Qt, which aborts once a fatal message returns.
void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        guarding->held.push_back({type, context.file ? context.file : "",
                                  context.function ? context.function : "",
                                  context.category ? context.category : "", context.line, text});
        return;
    }
    // The offscreen test prevents an endless restart: the new run inherits the variable, so a
    // second fatal message falls through to the lines below. So does a failed execv, the only case
    // in which it returns.
    if (guarding->offscreenRetry && env("QT_QPA_PLATFORM") != "offscreen") {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv("/proc/self/exe", guarding->argv);
    }
    std::fprintf(stderr, "trovix: %s\n", noDisplayLine(platformReason()).c_str());
    std::fflush(stderr);
    // Skips destructors and exit handlers while Qt is half started.
    std::_Exit(2);
}

}  // namespace

std::optional<std::string> missingDisplay() {
    // A platform chosen by name is Qt's to open (offscreen needs nothing),
    // and so is a Wayland session.
    const std::string_view platform = env("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.substr(0, 3) != "xcb")
        return std::nullopt;
    if (platform.empty() && !env("WAYLAND_DISPLAY").empty())
        return std::nullopt;
    if (!std::getenv("DISPLAY"))
        return std::string(_("cannot open a display: DISPLAY is not set"));
    if (env("DISPLAY").empty())
        return std::string(_("cannot open a display: DISPLAY is empty"));
    return std::nullopt;
}

std::string noDisplayLine(const std::string& reason) {
    return fill(_("{1} (without a display, trovix --screenshot FILE writes the window as PNG)"),
                {reason});
}

QtStartGuard::QtStartGuard(char** argv, bool offscreenRetry) {
    // The state must exist before the handler is installed, since the handler dereferences it.
    guarding = new Guarding{argv, offscreenRetry, nullptr, {}};
    guarding->previous = qInstallMessageHandler(whileStarting);
}

QtStartGuard::~QtStartGuard() {
    // The old handler goes back first; otherwise a replayed message could land in the very list
    // this loop is walking.
    qInstallMessageHandler(guarding->previous);
    for (const Held& h : guarding->held) {
        const QMessageLogContext context(h.file.c_str(), h.line, h.function.c_str(),
                                         h.category.c_str());
        if (guarding->previous)
            guarding->previous(h.type, context, h.text);
        else
            qt_message_output(h.type, context, h.text);
    }
    delete guarding;
    guarding = nullptr;
}

}  // namespace trovix::app
