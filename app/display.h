// Opening the display: what the environment tells before Qt is asked, and
// Qt's start guarded, so that a display it cannot open is one line of ours
// and exit status 2, not an abort inside Qt.
#pragma once

#include <optional>
#include <string>

namespace trovix::app {

// Why no display can be there, by the environment alone ("DISPLAY is not
// set"), or nothing when there may be one: DISPLAY names one, a Wayland
// session, or a Qt platform chosen by name.
std::optional<std::string> missingDisplay();

// The line that says no window can be opened, and how to do without one.
std::string noDisplayLine(const std::string& reason);

// Held while the QApplication is made. Qt ends the process when its
// platform cannot start; with the guard it ends with noDisplayLine and
// status 2 instead, or with `offscreenRetry` runs the program again as it
// was started, on the offscreen platform. What Qt writes meanwhile is held
// back, and passed on once it has started.
class QtStartGuard {
public:
    QtStartGuard(char** argv, bool offscreenRetry);
    ~QtStartGuard();
    QtStartGuard(const QtStartGuard&) = delete;
    QtStartGuard& operator=(const QtStartGuard&) = delete;
};

}  // namespace trovix::app
