// Resolving the --start directory.
#include "app/start_dir.h"

#include <sys/stat.h>

#include "host/core/dospath.h"
#include "host/core/host.h"

namespace trovix::app {

namespace {

bool isDirectory(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& hostPath) {
    const auto slash = hostPath.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
}

}  // namespace

Result<StartDir> resolveStartDir(const Host& host, const std::string& given,
                                 const std::string& workingDir) {
    auto fail = [&](const std::string& reason) { return Error{"Cannot start in", given, reason}; };
    std::string hostPath;
    if (parseDosPath(given)) {
        auto translated = host.toHost(given);
        if (!translated)
            return fail("no drive is mapped for it");
        hostPath = *translated;
    } else {
        hostPath = normaliseHostPath(given.front() == '/' ? given : workingDir + "/" + given);
    }
    const std::string asked = hostPath;
    while (!isDirectory(hostPath) && hostPath != "/")
        hostPath = parentOf(hostPath);
    if (!isDirectory(hostPath))
        return fail("no directory above it exists");
    auto dos = host.toDos(hostPath);
    if (!dos)
        return fail("no mapped drive holds it");
    StartDir start;
    start.dos = *dos;
    if (start.dos.back() != '\\')
        start.dos += '\\';
    if (hostPath != asked)
        start.note = "Start directory " + given + " not found; showing " + start.dos;
    return start;
}

}  // namespace trovix::app
