// The drive map and the translation of DOS paths to host paths and back.
#include "host/core/paths/dospath.h"

#include "host/core/paths/host_names.h"
#include "host/core/text/text.h"

namespace trovix {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upperLetter(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `path` is `root` or lies below it; both normalised.
bool holds(const std::string& root, std::string_view path) {
    if (root == "/")
        return !path.empty() && path.front() == '/';
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

}  // namespace

DriveMap::DriveMap(std::map<char, std::string> drives) {
    for (auto& [letter, dir] : drives) {
        char upper = upperLetter(letter);
        if (upper >= 'A' && upper <= 'Z')
            drives_[upper] = normaliseHostPath(dir);
    }
}

std::string DriveMap::drives() const {
    std::string out;
    for (const auto& entry : drives_)
        out += entry.first;
    return out;
}

std::optional<std::string> DriveMap::root(char letter) const {
    auto it = drives_.find(upperLetter(letter));
    if (it == drives_.end())
        return std::nullopt;
    return it->second;
}

std::optional<DosPath> parseDosPath(std::string_view dos) {
    // NOTE: a NUL would cut the host path short and reach another file.
    if (dos.size() < 2 || dos[1] != ':' || !isAsciiLetter(dos[0]) ||
        dos.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    DosPath path;
    path.drive = upperLetter(dos[0]);
    std::string_view rest = dos.substr(2);
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view component = rest.substr(start, end - start);
        if (component == "..") {
            if (!path.components.empty())
                path.components.pop_back();
        } else if (!component.empty() && component != ".") {
            path.components.emplace_back(component);
        }
        start = end + 1;
    }
    path.trailingSeparator = !rest.empty() && isSeparator(rest.back());
    return path;
}

std::string formatDosPath(const DosPath& path) {
    std::string out{path.drive, ':', '\\'};
    for (std::size_t i = 0; i < path.components.size(); ++i) {
        if (i > 0)
            out += '\\';
        out += path.components[i];
    }
    if (path.trailingSeparator && !path.components.empty())
        out += '\\';
    return out;
}

std::optional<std::string> lookupOnDisk(const std::string& hostDir, const std::string& name) {
    if (name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        return std::nullopt;
    }
    return findIgnoringCase(hostDir, name);
}

std::optional<std::string> dosToHost(const DriveMap& map, std::string_view dos,
                                     const ComponentLookup& lookup) {
    auto parsed = parseDosPath(dos);
    if (!parsed)
        return std::nullopt;
    auto root = map.root(parsed->drive);
    if (!root)
        return std::nullopt;
    std::string host = *root;
    bool exists = true;  // below a missing component nothing can be found
    for (const auto& component : parsed->components) {
        std::optional<std::string> found;
        if (exists)
            found = lookup(host, component);
        exists = found.has_value();
        host = joinHost(host, found ? *found : component);
    }
    return host;
}

std::optional<std::string> hostToDos(const DriveMap& map, std::string_view host) {
    // NOTE: as with a DOS path, a NUL would cut the path short.
    if (host.empty() || host.front() != '/' || host.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string path = normaliseHostPath(host);
    const std::pair<const char, std::string>* best = nullptr;
    for (const auto& entry : map.entries()) {
        if (holds(entry.second, path) && (!best || entry.second.size() > best->second.size())) {
            best = &entry;
        }
    }
    if (!best)
        return std::nullopt;
    std::string_view rest = std::string_view(path).substr(best->second.size());
    if (rest.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::string dos{best->first, ':'};
    if (rest.empty() || rest == "/")
        return dos + '\\';
    if (rest.front() != '/')
        dos += '\\';  // the drive is "/", whose '/' was eaten
    for (char c : rest)
        dos += c == '/' ? '\\' : c;
    return dos;
}

std::string normaliseHostPath(std::string_view host) {
    if (host.empty() || host.front() != '/')
        return std::string(host);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t end = host.find('/', start);
        if (end == std::string_view::npos)
            end = host.size();
        std::string_view part = host.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty())
        return "/";
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

}  // namespace trovix
