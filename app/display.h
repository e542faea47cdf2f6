// Whether a window can be opened here, asked before Qt starts: Qt ends
// the process with an abort when its platform finds no display.
#pragma once

#include <optional>
#include <string>

namespace trovix::app {

// Why no window can be opened ("DISPLAY is not set", "cannot open the
// display :5"), or nothing when one can: an X server that answers, a
// Wayland session, or a Qt platform that needs no display.
std::optional<std::string> noDisplay();

}  // namespace trovix::app
