// Making a new folder in a directory, with the rules its name must follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trovix {

// Why `name` cannot name a new folder, as a sentence for the user, or
// nothing: it must not be empty or blank, hold '\' (which no DOS path
// carries), '/' or NUL, or be "." or "..".
std::optional<std::string> folderNameRefusal(std::string_view name);

// Makes the folder `name` in the host directory `dir`. Nothing when it was
// made; else why not, as a sentence for the user: a refused name, an entry
// of that name there already, no permission, a read-only file system, or
// what the system says.
std::optional<std::string> makeFolder(const std::string& dir, std::string_view name);

// The sentence for a failure of mkdir with `err`.
std::string folderFailure(int err, std::string_view name);

}  // namespace trovix
