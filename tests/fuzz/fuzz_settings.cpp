// Fuzzes the settings parser: a bad file is an error naming the file, a
// good one gives settings whose promises hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/system/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    auto s =
        trovix::parseSettings(input, "fuzz.ini", "/home/ann", "/home/ann/.local/share", "/work");
    if (!s) {
        if (!s.error().message().starts_with("fuzz.ini"))
            std::abort();
        return 0;
    }
    if (s->drives.drives().empty())
        std::abort();
    for (const auto& [letter, root] : s->drives.entries()) {
        if (letter < 'A' || letter > 'Z' || root.empty() || root.front() != '/')
            std::abort();
    }
    // The Windows directories lie on a drive, and both aliases are set.
    if (!trovix::hostToDos(s->drives, s->windowsDir) ||
        !trovix::hostToDos(s->drives, s->windowsSystemDir))
        std::abort();
    if (!s->aliases.contains("OSTREL") || !s->aliases.contains("ARBEIT"))
        std::abort();
    if (s->playwaveLibrary && (s->playwaveLibrary->empty() || s->playwaveLibrary->front() != '/'))
        std::abort();
    return 0;
}
