// Directory listing with readdir, and the form's FileSystem search over it.
#include "host/core/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/core/dospath.h"
#include "host/core/host.h"
#include "host/core/text.h"
#include "host/core/wildcard.h"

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

std::string joinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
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

unsigned char foldAscii(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the name's sort key: bytes whose plain order is naturalLess's
// order, ties aside. A byte other than a digit becomes its folded self; a run
// of digits becomes '0', the count of its digits after leading zeros, then
// those digits. NOTE: this must stay the order of naturalCompare in
// wildcard.cpp: a digit there is compared with another byte as itself, and
// every digit lies between the same two non-digits as '0' does; two runs
// compare by their count of significant digits, then digit by digit.
void appendNaturalKey(std::string_view name, std::string& out) {
    std::size_t i = 0;
    while (i < name.size()) {
        if (!isDigit(name[i])) {
            out += static_cast<char>(foldAscii(name[i++]));
            continue;
        }
        while (i < name.size() && name[i] == '0')
            ++i;
        std::size_t end = i;
        while (end < name.size() && isDigit(name[end]))
            ++end;
        const std::size_t digits = end - i;
        out += '0';
        if (digits < 0xFF) {
            out += static_cast<char>(digits);
        } else {
            // Longer runs: 0xFF, then the count in eight bytes, big-endian.
            out += static_cast<char>(0xFF);
            for (int shift = 56; shift >= 0; shift -= 8)
                out += static_cast<char>((static_cast<std::uint64_t>(digits) >> shift) & 0xFF);
        }
        out.append(name.substr(i, digits));
        i = end;
    }
}

// Sorts in naturalLess order. Comparing names digit run by digit run costs
// too much for a directory of a million entries; each name's key is made
// once, and most comparisons are decided by its first eight bytes alone.
void sortNaturally(std::vector<DirEntry>& entries) {
    struct Item {
        std::uint64_t head;  // the key's first eight bytes, big-endian, zero-padded
        std::uint64_t offset;
        std::uint32_t length;
        std::uint32_t index;
    };
    std::string keys;
    std::vector<Item> items;
    items.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t offset = keys.size();
        appendNaturalKey(entries[i].name, keys);
        items.push_back(Item{0, offset, static_cast<std::uint32_t>(keys.size() - offset),
                             static_cast<std::uint32_t>(i)});
    }
    for (Item& item : items) {
        // Zero is the least byte, so a key that ends early still sorts first.
        for (std::size_t k = 0; k < 8; ++k) {
            const unsigned char byte =
                k < item.length ? static_cast<unsigned char>(keys[item.offset + k]) : 0;
            item.head = (item.head << 8) | byte;
        }
    }
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = std::memcmp(keys.data() + a.offset, keys.data() + b.offset,
                                  std::min(a.length, b.length));
        if (c != 0)
            return c < 0;
        if (a.length != b.length)
            return a.length < b.length;
        // string_view compares bytes as unsigned, like naturalLess's ties.
        return std::string_view(entries[a.index].name) < std::string_view(entries[b.index].name);
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const Item& item : items)
        sorted.push_back(std::move(entries[item.index]));
    entries = std::move(sorted);
}

}  // namespace

Result<std::vector<DirEntry>> listDirectory(const std::string& hostDir, bool showHidden) {
    int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return readError(hostDir, errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        int err = errno;
        close(fd);
        return readError(hostDir, err);
    }
    std::vector<DirEntry> entries;
    entries.reserve(expectedEntries(fd));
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
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            // Follows links: one to a directory is a directory, a dangling one a file.
            struct stat st;
            isDir = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back(DirEntry{std::string(name), isDir});
    }
    int err = errno;
    closedir(dir);
    if (err != 0)
        return readError(hostDir, err);
    sortNaturally(entries);
    return entries;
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
    started_ = true;
    searchPattern_ = std::string(pattern);
    entries_.clear();
    next_ = 0;
    current_ = nullptr;
    lastError_.reset();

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
    namePattern_ = std::string(namePart);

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
    if (namePattern_.empty()) {
        // Nothing can match, but a missing directory is still reported.
        if (int err = openError(*hostDir))
            lastError_ = readError(dirName, err);
        return false;
    }
    const bool showHidden = host_.settings().showHidden;

    if (isLiteralPattern(namePattern_) && namePattern_.back() != '.') {
        // One lookup instead of a listing: the usual way a file is opened.
        std::optional<std::string> found;
        if (showHidden || namePattern_.front() != '.')
            found = lookupOnDisk(*hostDir, namePattern_);
        if (!found) {
            if (int err = openError(*hostDir))
                lastError_ = readError(dirName, err);
            return false;
        }
        struct stat st;
        bool isDir = stat(joinHost(*hostDir, *found).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries_.push_back(DirEntry{std::move(*found), isDir});
        return advance();
    }

    auto listed = listDirectory(*hostDir, showHidden);
    if (!listed) {
        lastError_ = Error{kCannotRead, dirName, listed.error().reason};
        return false;
    }
    entries_ = std::move(listed).value();
    if (namePattern_ != "*" && namePattern_ != "*.*") {
        std::erase_if(entries_,
                      [this](const DirEntry& e) { return !matchWildcard(namePattern_, e.name); });
    }
    if (!atRoot && matchWildcard(namePattern_, ".")) {
        entries_.insert(entries_.begin(), DirEntry{".", true});
    }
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
    if (next_ >= entries_.size()) {
        current_ = nullptr;
        return false;
    }
    current_ = &entries_[next_++];
    return true;
}

std::string FileSystem::fullName() const {
    if (!current_)
        return {};
    // Only the directory's own entry is named "."; listings never hold one.
    if (current_->name == ".")
        return searchDirDos_.substr(0, searchDirDos_.size() - 1);
    return searchDirDos_ + current_->name;
}

const DirEntry* FileSystem::current() const {
    return current_;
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
