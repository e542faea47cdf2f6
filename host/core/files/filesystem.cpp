// Directory listing with readdir, and the form's FileSystem search over it.
#include "host/core/files/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/core/paths/dospath.h"
#include "host/core/system/host.h"
#include "host/core/base/large_blocks.h"
#include "host/core/files/natural_listing.h"
#include "host/core/text/text.h"
#include "host/core/text/wildcard.h"

namespace trovix {

namespace {

constexpr const char* kCannotRead = "Cannot read directory";

Error readError(const std::string& subject, int err) {
    return Error{kCannotRead, subject, std::strerror(err)};
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool hasDrivePrefix(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && isDriveLetter(s[0]);
}

// Why a directory cannot be read, or 0 when it can be opened.
int openError(const std::string& hostDir) {
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

// A guess at the number of entries from the directory's size, so that a
// large listing is not moved again and again while it grows.
std::size_t expectedEntries(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size <= 0)
        return 64;
    return std::clamp<std::size_t>(static_cast<std::size_t>(st.st_size) / 24, 64, 1 << 22);
}

// The listing of a host directory, sorted; with a `pattern`, only the names
// it matches. The pattern is tested as the names are read, before anything
// else is spent on a name it leaves out.
Result<std::shared_ptr<NaturalListing>> readListing(const std::string& hostDir, bool showHidden,
                                                    std::string_view pattern = {}) {
    giveLargeBlocksBack();
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return readError(hostDir, errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int err = errno;
        close(fd);
        return readError(hostDir, err);
    }
    auto listing = std::make_shared<NaturalListing>(expectedEntries(fd));
    for (;;) {
        errno = 0;
        const dirent* e = readdir(dir);
        if (!e)
            break;
        const char* name = e->d_name;
        // Cheap tests first: a hidden name never costs a stat.
        if (name[0] == '.') {
            if (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))
                continue;
            if (!showHidden)
                continue;
        }
        if (std::strchr(name, '\\'))
            continue;  // no DOS path can name it
        if (!pattern.empty() && !matchWildcard(pattern, name))
            continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Follows links: one to a directory is a directory, a dangling one a file.
            struct stat st;
            isDir = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        listing->add(name, isDir);
    }
    int err = errno;
    closedir(dir);
    if (err != 0)
        return readError(hostDir, err);
    listing->sort();
    return listing;
}

// The listings kept while a ListingScope lives, with the state of their
// directory when it was read.
struct KeptListing {
    std::string hostDir;
    bool showHidden;
    std::string filter;  // the pattern it was read with, "" for every name
    struct stat dir;
    std::shared_ptr<const NaturalListing> listing;
};
struct Scopes {
    int depth = 0;
    std::vector<KeptListing> kept;
};
constexpr std::size_t kMaxKept = 4;  // an event searches few directories

Scopes& scopes() {
    thread_local Scopes state;
    return state;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_nlink == b.st_nlink && sameTime(a.st_mtim, b.st_mtim) &&
           sameTime(a.st_ctim, b.st_ctim);
}

// A listing of the directory kept in the running scope: read with `filter`,
// else read with every name, in which case `everyName` is set.
std::shared_ptr<const NaturalListing> keptListing(const std::string& hostDir, bool showHidden,
                                                  const std::string& filter, const struct stat& now,
                                                  bool& everyName) {
    const KeptListing* unfiltered = nullptr;
    for (const KeptListing& k : scopes().kept) {
        if (k.hostDir != hostDir || k.showHidden != showHidden || !unchanged(k.dir, now))
            continue;
        if (k.filter == filter)
            return k.listing;
        if (k.filter.empty())
            unfiltered = &k;
    }
    if (!unfiltered)
        return nullptr;
    everyName = true;
    return unfiltered->listing;
}

bool matchesAny(const std::vector<std::string>& patterns, std::string_view name) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return matchWildcard(p, name); });
}

}  // namespace

ListingScope::ListingScope() {
    ++scopes().depth;
}

ListingScope::~ListingScope() {
    if (--scopes().depth == 0)
        scopes().kept.clear();
}

Result<std::vector<DirEntry>> listDirectory(const std::string& hostDir, bool showHidden) {
    auto listing = readListing(hostDir, showHidden);
    if (!listing)
        return listing.error();
    return (*listing)->entries();
}

FileSystem::FileSystem(Host& host) : host_(host) {
    const std::string drives = host_.driveMap().drives();
    if (!drives.empty() && drives.find(drive_) == std::string::npos)
        drive_ = drives.front();
    if (auto wd = parseDosPath(host_.workingDir())) {
        wd->trailingSeparator = true;
        drive_ = wd->drive;
        dir_ = formatDosPath(*wd).substr(2);
    }
}

std::string FileSystem::drives() const {
    return host_.driveMap().drives();
}

std::optional<DosPath> FileSystem::resolveDir(std::string_view dos) const {
    std::string full;
    if (hasDrivePrefix(dos)) {
        full = std::string(dos);
    } else if (!dos.empty() && (dos.front() == '\\' || dos.front() == '/')) {
        full = std::string{drive_, ':'} + std::string(dos);
    } else {
        full = std::string{drive_, ':'} + dir_ + std::string(dos);
    }
    auto path = parseDosPath(full);
    if (path)
        path->trailingSeparator = true;
    return path;
}

bool FileSystem::findFirst(std::string_view pattern) {
    const bool found = startSearch(pattern);
    // The form never checks why a search found nothing; the host says it.
    if (!found && lastError_)
        host_.report(*lastError_);
    return found;
}

bool FileSystem::startSearch(std::string_view pattern) {
    std::string_view dirPart, namePart;
    auto sep = pattern.find_last_of("\\/");
    if (sep != std::string_view::npos) {
        dirPart = pattern.substr(0, sep + 1);
        namePart = pattern.substr(sep + 1);
    } else if (hasDrivePrefix(pattern)) {
        dirPart = pattern.substr(0, 2);  // "C:*.*" searches the root of C:
        namePart = pattern.substr(2);
    } else {
        namePart = pattern;
    }
    const bool found = startSearchIn(dirPart, {std::string(namePart)});
    searchPattern_ = std::string(pattern);
    return found;
}

bool FileSystem::findFirst(std::string_view dosDir, const std::vector<std::string>& namePatterns) {
    const bool found = startSearchIn(dosDir, namePatterns);
    searchPattern_.clear();
    for (const std::string& p : namePatterns)
        searchPattern_ += std::string(dosDir) + p + '\0';
    if (!found && lastError_)
        host_.report(*lastError_);
    return found;
}

bool FileSystem::startSearchIn(std::string_view dirPart, std::vector<std::string> namePatterns) {
    started_ = true;
    listing_.reset();
    filters_.clear();
    selfFirst_ = false;
    next_ = 0;
    hasCurrent_ = false;
    lastError_.reset();
    std::erase(namePatterns, std::string());

    auto dir = resolveDir(dirPart);
    if (!dir) {
        lastError_ = Error{kCannotRead, std::string(dirPart), "not a DOS path"};
        return false;
    }
    searchDirDos_ = formatDosPath(*dir);
    const bool atRoot = dir->components.empty();
    const std::string dirName =
        atRoot ? searchDirDos_ : searchDirDos_.substr(0, searchDirDos_.size() - 1);
    auto hostDir = host_.toHost(searchDirDos_);
    if (!hostDir) {
        lastError_ = Error{kCannotRead, dirName, "no such drive"};
        return false;
    }
    if (namePatterns.empty()) {
        // Nothing can match, but a missing directory is still reported.
        if (int err = openError(*hostDir))
            lastError_ = readError(dirName, err);
        return false;
    }
    const bool showHidden = host_.settings().showHidden;
    const std::string& first = namePatterns.front();

    const bool everything =
        std::any_of(namePatterns.begin(), namePatterns.end(),
                    [](const std::string& p) { return p == "*" || p == "*.*"; });
    // One pattern is tested as the directory is read; several on the way.
    const std::string filter = everything || namePatterns.size() > 1 ? "" : first;
    if (!everything && namePatterns.size() > 1)
        filters_ = namePatterns;
    // The directory's state is taken before it is read, so that a change
    // while it is read shows at the next search.
    struct stat dirState;
    const bool inScope = scopes().depth > 0 && stat(hostDir->c_str(), &dirState) == 0;
    if (inScope) {
        bool everyName = false;
        listing_ = keptListing(*hostDir, showHidden, filter, dirState, everyName);
        if (everyName && !filter.empty())
            filters_ = {filter};
    }
    if (!listing_) {
        auto listed = readListing(*hostDir, showHidden, filter);
        if (!listed) {
            lastError_ = Error{kCannotRead, dirName, listed.error().reason};
            return false;
        }
        listing_ = std::move(listed).value();
        if (inScope && scopes().kept.size() < kMaxKept)
            scopes().kept.push_back(KeptListing{*hostDir, showHidden, filter, dirState, listing_});
    }
    selfFirst_ = !atRoot && matchesAny(namePatterns, ".");
    return advance();
}

bool FileSystem::findNext(std::string_view pattern) {
    if (!started_ || pattern != searchPattern_)
        return findFirst(pattern);
    return advance();
}

bool FileSystem::findNext() {
    return advance();
}

bool FileSystem::advance() {
    if (selfFirst_) {
        selfFirst_ = false;
        entry_.name = ".";
        entry_.isDir = true;
        hasCurrent_ = true;
        return true;
    }
    if (listing_ && !filters_.empty()) {
        while (next_ < listing_->size() && !matchesAny(filters_, listing_->name(next_)))
            ++next_;
    }
    if (!listing_ || next_ >= listing_->size()) {
        hasCurrent_ = false;
        return false;
    }
    entry_.name.assign(listing_->name(next_));
    entry_.isDir = listing_->isDir(next_);
    ++next_;
    hasCurrent_ = true;
    return true;
}

const std::string& FileSystem::fullName() const {
    if (!hasCurrent_) {
        fullName_.clear();
    } else if (entry_.name == ".") {
        // Only the directory's own entry is named "."; listings never hold one.
        fullName_.assign(searchDirDos_, 0, searchDirDos_.size() - 1);
    } else {
        fullName_.assign(searchDirDos_);
        fullName_.append(entry_.name);
    }
    return fullName_;
}

const DirEntry* FileSystem::current() const {
    return hasCurrent_ ? &entry_ : nullptr;
}

bool FileSystem::setDir(std::string_view dosDir) {
    auto dir = resolveDir(dosDir);
    if (!dir)
        return false;
    const std::string dos = formatDosPath(*dir);
    // A mapped drive's root is always a place to be, like a drive without
    // its medium: a search there then says what is wrong.
    const bool mappedRoot = dir->components.empty() && host_.driveMap().root(dir->drive);
    if (!mappedRoot && !host_.isDir(dos))
        return false;
    drive_ = dir->drive;
    dir_ = dos.substr(2);
    return true;
}

std::string FileSystem::getDrive() const {
    return std::string{drive_, ':'};
}

std::string FileSystem::getDir() const {
    return dir_;
}

}  // namespace trovix
