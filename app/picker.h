// How a run of the window ends, as a navigator or as a directory picker.
#pragma once

#include <cstdio>

namespace trovix {
class Host;
namespace qt {
class FormWindow;
}
}  // namespace trovix

namespace trovix::app {

// Closing the window ends the application's event loop with 0, or as a
// picker with 1 (no choice); a picker's OK writes the answer and a newline
// to `out` and ends it with 0. OK with nothing to hand back says why on the
// status line, and the window stays.
void endRunOnAnswer(qt::FormWindow& window, const Host& host, bool pick, bool dos,
                    std::FILE* out);

}  // namespace trovix::app
