// Asking the X server before Qt does.
#include "app/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace trovix::app {

namespace {

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<std::string> noDisplay() {
    const std::string_view platform = env("QT_QPA_PLATFORM");
    // A platform chosen by name is Qt's to open (offscreen needs nothing),
    // and so is a Wayland session; only X is ours to check.
    if (!platform.empty() && platform.substr(0, 3) != "xcb")
        return std::nullopt;
    if (platform.empty() && !env("WAYLAND_DISPLAY").empty())
        return std::nullopt;
    if (!std::getenv("DISPLAY"))
        return "cannot open a display: DISPLAY is not set";
    const std::string display(env("DISPLAY"));
    if (display.empty())
        return "cannot open a display: DISPLAY is empty";
    // The connection Qt would make first: it fails the same way, for a
    // server that is not there or one that refuses us.
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return "cannot open the display " + display;
    return std::nullopt;
}

}  // namespace trovix::app
