// What the directory picker prints for the chosen directory.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace trovix {
class Host;
namespace qt {
class FormWindow;
}
}  // namespace trovix

namespace trovix::app {

// The form's DOS text itself with `dos`, else the host path with a final
// '/'; nothing when no mapped drive holds the DOS path.
std::optional<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos);

// How a run of the window ends the application's event loop: closing the
// window ends it with 0, or as a picker with 1 (no choice); a picker's OK
// writes the answer and a newline to `out` and ends it with 0. A value no
// drive holds is refused on the status line and the window stays.
void endRunOnAnswer(qt::FormWindow& window, const Host& host, bool pick, bool dos, std::FILE* out);

}  // namespace trovix::app
