// Small files of the user's that Trovix reads whole and rewrites: its own
// remembered state, and desktop files it shares with other programs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/base/result.h"

namespace trovix {

// The content of the regular file at `path` (links followed); nothing when
// there is none. A file larger than `limit` bytes, or one that is not a
// regular file or cannot be read, is an Error.
Result<std::optional<std::string>> readUserFile(const std::string& path, std::size_t limit);

// Makes `content` the file's content: it is written to a temporary file in
// the same directory, flushed, and renamed over the file, so that a reader
// sees the old content or the new and never a part, and a failure leaves
// the old one. Where `path` is a symbolic link, the file it points to is
// replaced and the link stays. The file keeps its permissions; a new one
// gets `newMode`, and the directories missing above it are made (0700).
Status replaceUserFile(const std::string& path, std::string_view content, mode_t newMode);

}  // namespace trovix
