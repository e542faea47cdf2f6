// Drive letters mapped onto host directories, and DOS paths to host paths
// and back. Pure functions: lookups that need the disk go through a callback.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovix {

// Letter (upper case A-Z) to an absolute, normalised host directory (no
// final '/', except for "/" itself).
class DriveMap {
public:
    DriveMap() = default;
    explicit DriveMap(std::map<char, std::string> drives);

    // The mapped letters in alphabetical order, whether or not the
    // directory exists now.
    std::string drives() const;
    // The host directory of a drive letter (either case), if mapped.
    std::optional<std::string> root(char letter) const;
    const std::map<char, std::string>& entries() const { return drives_; }

private:
    std::map<char, std::string> drives_;
};

// A parsed DOS path: "C:\DATA\SUB\" is {'C', {"DATA", "SUB"}, trailing=true}.
struct DosPath {
    char drive = 0;                      // upper case letter
    std::vector<std::string> components;  // after resolving "." and ".."
    bool trailingSeparator = false;
};

// Parses "C:", "C:\", "c:\data\sub", "C:\DATA\..\X". "." is dropped, ".."
// removes the previous component and never climbs above the drive's root.
// Both '\' and '/' separate. Returns nothing when there is no "X:" prefix.
std::optional<DosPath> parseDosPath(std::string_view dos);

// Formats a parsed path back: "C:\" for the root, "C:\DATA\SUB" otherwise,
// with a final '\' when trailingSeparator is set.
std::string formatDosPath(const DosPath& path);

// Finds the entry of a host directory that stands for a DOS component: the
// exact name when it exists, else the first name in sorted byte order that
// equals it ignoring ASCII case, else nothing.
using ComponentLookup =
    std::function<std::optional<std::string>(const std::string& hostDir, const std::string& name)>;

// The default lookup, on the real disk.
std::optional<std::string> lookupOnDisk(const std::string& hostDir, const std::string& name);

// DOS path to host path through the map: the drive's root, then each
// component as the lookup finds it; a component that the lookup does not find
// (a path that does not exist yet) is kept as written. Nothing for an
// unmapped drive or a string that is not a DOS path. No final '/'.
std::optional<std::string> dosToHost(const DriveMap& map, std::string_view dos,
                                     const ComponentLookup& lookup = lookupOnDisk);

// Host path (absolute) to DOS path through the longest drive root that holds
// it: "/home/ann/x" with H=/home/ann gives "H:\x". Nothing when no drive holds
// it, a component holds '\' or the path holds a NUL. A drive root gives "H:\"; otherwise no final '\'.
std::optional<std::string> hostToDos(const DriveMap& map, std::string_view host);

// Lexical normalisation of an absolute host path: collapses "//", "." and
// "..", drops a final '/'. Relative paths are returned as given.
std::string normaliseHostPath(std::string_view host);

}  // namespace trovix
