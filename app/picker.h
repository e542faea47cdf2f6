// What the directory picker prints for the chosen directory.
#pragma once

#include <optional>
#include <string>

namespace trovix {
class Host;
}

namespace trovix::app {

// The form's DOS text itself with `dos`, else the host path with a final
// '/'; nothing when no mapped drive holds the DOS path.
std::optional<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos);

}  // namespace trovix::app
