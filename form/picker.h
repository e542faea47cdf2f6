// What the directory picker hands back for the directory OK gives.
#pragma once

#include <string>

#include "host/core/base/result.h"

namespace trovix {
class Host;
}

namespace trovix::form {

// The host path of `value` (a DOS directory path) with a final '/', or
// with `dos` the form's DOS text itself. Nothing is handed back for an
// empty value, a path no mapped drive holds, or a directory that is gone
// from the disk; the Error says why, for the status line.
Result<std::string> pickerAnswer(const Host& host, const std::string& value, bool dos);

}  // namespace trovix::form
