// Names in host paths, and finding one in any case.
#include "host/core/paths/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "host/core/text/text.h"

namespace trovix {

std::string lastName(std::string_view hostPath) {
    const auto slash = hostPath.rfind('/');
    return std::string(slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1));
}

std::string joinHost(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::optional<std::string> findIgnoringCase(const std::string& dir, const std::string& name,
                                            const EntryFits& fits) {
    auto fitting = [&](const std::string& entry) {
        if (fits)
            return fits(joinHost(dir, entry));
        struct stat st;
        return ::lstat(joinHost(dir, entry).c_str(), &st) == 0;
    };
    if (fitting(name))
        return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return std::nullopt;
    std::vector<std::string> matches;
    while (const dirent* e = ::readdir(d)) {
        if (equalsIgnoringCase(e->d_name, name))
            matches.emplace_back(e->d_name);
    }
    ::closedir(d);
    std::sort(matches.begin(), matches.end());
    // Without `fits`, an entry the directory lists is there.
    if (!fits)
        return matches.empty() ? std::nullopt : std::optional<std::string>(matches.front());
    for (const std::string& m : matches) {
        if (fits(joinHost(dir, m)))
            return m;
    }
    return std::nullopt;
}

}  // namespace trovix
