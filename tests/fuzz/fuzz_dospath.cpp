// Fuzzes DOS path parsing and the translation both ways: a parsed path
// formats and parses back to itself, and a host path reached from a DOS
// path comes back to itself through its DOS form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "host/core/paths/dospath.h"

namespace {

const trovix::DriveMap& driveMap() {
    static const trovix::DriveMap map(
        {{'C', "/"}, {'H', "/home/ann"}, {'W', "/home/ann/win"}, {'D', "/media/d"}});
    return map;
}

// No disk: every component is kept as written.
std::optional<std::string> noDisk(const std::string&, const std::string&) {
    return std::nullopt;
}

bool sameParse(const trovix::DosPath& a, const trovix::DosPath& b) {
    return a.drive == b.drive && a.components == b.components &&
           a.trailingSeparator == b.trailingSeparator;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const trovix::DriveMap& map = driveMap();

    if (auto parsed = trovix::parseDosPath(input)) {
        auto again = trovix::parseDosPath(trovix::formatDosPath(*parsed));
        // The root keeps no final separator of its own to remember.
        if (!again || (parsed->components.empty() ? again->components != parsed->components
                                                  : !sameParse(*again, *parsed)))
            std::abort();
    }
    if (auto host = trovix::dosToHost(map, input, noDisk)) {
        if (host->empty() || host->front() != '/' || trovix::normaliseHostPath(*host) != *host)
            std::abort();
        auto dos = trovix::hostToDos(map, *host);
        if (!dos || trovix::dosToHost(map, *dos, noDisk) != host)
            std::abort();
    }
    // The input as a host path: whatever DOS path it gets leads back to it.
    if (input.find('\0') == std::string::npos) {
        const std::string host = "/" + input;
        if (auto dos = trovix::hostToDos(map, host)) {
            if (trovix::dosToHost(map, *dos, noDisk) != trovix::normaliseHostPath(host))
                std::abort();
        }
    }
    return 0;
}
