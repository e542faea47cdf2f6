// Resolving the --start directory.
#include "app/start_dir.h"

#include <sys/stat.h>

#include "host/core/base/translate.h"
#include "host/core/paths/dospath.h"
#include "host/core/system/host.h"

namespace trovix::app {

namespace {

// stat follows links, so a dangling link counts as absent, and so does a path that cannot be
// searched for lack of permission.
bool exists(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0;
}

bool isDirectory(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b" gives "/a", and "/a" gives "/", which maps to itself. Repeated calls therefore reach "/"
// at the latest, a directory, and this bounds the climb in resolveStartDir.
std::string parentOf(const std::string& hostPath) {
    const auto slash = hostPath.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
}

std::string withFinalSeparator(std::string dos) {
    if (dos.empty() || dos.back() != '\\')
        dos += '\\';
    return dos;
}

}  // namespace

Result<StartDir> resolveStartDir(const Host& host, const std::string& given,
                                 const std::string& workingDir) {
    auto fail = [&](const std::string& reason) {
        return Error{N_("Cannot start in"), given, reason};
    };
    std::string hostPath;
    if (const auto dos = parseDosPath(given)) {
        auto translated = host.toHost(given);
        if (!translated)
            return fail(fill(_("drive {1}: is not mapped"), {std::string(1, dos->drive)}));
        hostPath = *translated;
    } else {
        hostPath = normaliseHostPath(given.front() == '/' ? given : workingDir + "/" + given);
    }
    // Mapping back to DOS does two jobs: it rejects a host path outside the drives, and its first
    // character is the drive letter whose root limits the climb.
    const auto asked = host.toDos(hostPath);
    if (!asked)
        return fail(_("it lies on no mapped drive"));
    // Up to the nearest directory that exists, but not above the drive.
    const std::string root = host.driveMap().root((*asked)[0]).value_or("/");
    std::string at = hostPath;
    // With the drive at /data and /data/a/b asked for, where only /data/a exists, one step up ends
    // the loop. A plain file likewise gives way to its parent.
    while (!isDirectory(at) && at != root)
        at = parentOf(at);
    // True only when the climb stopped at a drive root that is itself no directory.
    if (!isDirectory(at)) {
        return fail(fill(_("the directory of drive {1}:, {2}, does not exist"),
                         {std::string(1, (*asked)[0]), root}));
    }
    StartDir start;
    start.dos = withFinalSeparator(host.toDos(at).value_or(*asked));
    // The two differ only after a climb, so an existing directory leaves the note unset.
    if (at != hostPath) {
        start.note =
            fill(exists(hostPath) ? _("Start directory {1} is not a directory; showing {2}")
                                  : _("Start directory {1} does not exist; showing {2}"),
                 {given, start.dos});
    }
    return start;
}

}  // namespace trovix::app
