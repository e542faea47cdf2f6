// The form's FileSystem object: a directory search with Windows wildcard
// rules over DOS paths, and a current directory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/paths/dospath.h"
#include "host/core/base/result.h"

namespace trovix {

class Host;
class NaturalListing;

// One entry of a search, as read from the directory.
struct DirEntry {
    std::string name;    // bytes as on disk; "." for the directory itself
    bool isDir = false;  // links followed
};

// Lists a host directory with readdir and the entry type, stat-ing only where
// the type is unknown or a link must be followed. Leaves out "..", names
// holding '\', and (unless showHidden) other names starting with '.'. The
// result is in natural order ignoring case, ties by bytes; it does not hold ".".
Result<std::vector<DirEntry>> listDirectory(const std::string& hostDir, bool showHidden);

// While one lives (a move to a directory holds one), a search of a directory
// already listed under it reuses that listing, unless the directory changed
// since (its identity or times): one move reads its directory once, for the
// path list and the file list alike. Scopes nest; the listings go when the
// outermost ends.
class ListingScope {
public:
    ListingScope();
    ~ListingScope();
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;
};

// The DOS form of a search's directory, in fullName and getDir, is the one the
// caller wrote, not the case found on disk: "." and ".." resolved, repeated
// '\' collapsed, the drive letter upper-cased, components as written. That
// keeps a caller's own text and the names it gets back comparable.
class FileSystem {
public:
    // Starts in the host's working directory when a drive holds it, else in
    // the root of C: (or of the first drive when C is not mapped).
    explicit FileSystem(Host& host);

    // The mapped drive letters, alphabetical: "CH".
    std::string drives() const;

    // Starts a search. `pattern` is a DOS path whose last component may hold
    // wildcards: "C:\DATA\*.*", "C:\DATA\README.TXT", "C:*.*" (the current
    // directory of that drive is its root). In a directory other than a drive
    // root the first entry is the directory itself when the pattern matches
    // "."; its fullName is the directory's path without the final '\'. True
    // when an entry matched; it becomes current. A directory that is missing
    // or cannot be read gives false, sets lastError and is reported on the
    // host's status line.
    // A pattern without a drive is taken from the object's directory
    // ("*.TXT", "SUB\*.*") or drive ("\DATA\*.*"). A name without wildcards
    // matches ignoring case as a pattern with them does: "Readme.txt" delivers
    // README.TXT and readme.txt alike.
    bool findFirst(std::string_view pattern);
    // A search of the directory `dosDir` ("C:\DATA\") for the names that
    // any of `namePatterns` match, each entry once and in the order of one
    // search; empty patterns match nothing.
    bool findFirst(std::string_view dosDir, const std::vector<std::string>& namePatterns);
    // The next match of the running search; with a pattern other than the
    // running search's, starts that search instead, as findFirst would.
    bool findNext(std::string_view pattern);
    bool findNext();

    // The current entry: full DOS path, drive to name ("C:\DATA\README.TXT").
    // Valid until the search moves on.
    const std::string& fullName() const;
    // The current entry's own name and type, from the search; it stays valid
    // until the search moves on.
    const DirEntry* current() const;

    // setDir("C:\DATA") or ("C:\DATA\"); getDrive() gives "C:", getDir() the
    // directory from the root with a final '\': after setDir("C:\") getDrive()
    // + getDir() is "C:\"; after setDir("C:\DATA") it is "C:\DATA\". False,
    // keeping the old directory, for an unmapped drive or a missing directory
    // other than a mapped drive's root (a drive without its medium).
    bool setDir(std::string_view dosDir);
    std::string getDrive() const;
    std::string getDir() const;

    // Why the last findFirst found nothing, when the reason was a failure
    // rather than an empty match.
    const std::optional<Error>& lastError() const { return lastError_; }

private:
    bool startSearch(std::string_view pattern);
    bool startSearchIn(std::string_view dirPart, std::vector<std::string> namePatterns);
    bool advance();
    // A DOS directory as the caller wrote it, completed from the object's
    // drive and directory when it has none; always with trailingSeparator.
    std::optional<DosPath> resolveDir(std::string_view dos) const;

    Host& host_;
    char drive_ = 'C';
    std::string dir_ = "\\";  // from the root, with final '\'
    std::string searchPattern_;
    std::string searchDirDos_;  // directory of the running search, final '\'
    // The running search's matches, packed, and the current one unpacked.
    std::shared_ptr<const NaturalListing> listing_;
    std::vector<std::string> filters_;  // patterns the listing was not read with, tested on the way
    bool selfFirst_ = false;  // the directory's own entry comes next, before the listing
    std::size_t next_ = 0;
    DirEntry entry_;
    mutable std::string fullName_;
    bool hasCurrent_ = false;
    std::optional<Error> lastError_;
    bool started_ = false;  // a search has begun, so findNext(pattern) may continue it
};

}  // namespace trovix
