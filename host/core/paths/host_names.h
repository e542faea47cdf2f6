// Names in host paths: the last one of a path, joining one to a directory,
// and finding a directory's entry by a name given in any case, as the DOS
// view finds every name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trovix {

// "/data/DIRS.DB" gives "DIRS.DB"; a path without '/' is its own name.
std::string lastName(std::string_view hostPath);

// `dir` and `name` with one '/' between them.
std::string joinHost(const std::string& dir, std::string_view name);

// Whether the entry at a host path is of the kind a caller looks for.
using EntryFits = std::function<bool(const std::string& hostPath)>;

// The entry of host directory `dir` that `name` stands for: the exact name
// when it is there, else the names equal to it ignoring ASCII case, in
// sorted byte order; the first of them that `fits` (without `fits`, an
// entry of any kind, a dangling link too). Nothing when none is.
std::optional<std::string> findIgnoringCase(const std::string& dir, const std::string& name,
                                            const EntryFits& fits = {});

}  // namespace trovix
