// The form's three pictures as 16-colour XPM data, looked up by the names
// the Bitmap objects carry.
#pragma once

#include <string_view>

namespace trovix::form {

// The XPM lines of the picture, or nullptr when the form has no picture of
// that name. The data lives as long as the program.
const char* const* pictureXpm(std::string_view name);

}  // namespace trovix::form
