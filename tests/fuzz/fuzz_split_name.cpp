// Fuzzes splitFullFileName: the four parts put together give the input
// back, each part has the shape its name promises, and a SplitName reused
// from the inputs before holds nothing of theirs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/system/host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const trovix::SplitName s = trovix::splitFullFileName(input);
    if (s.drive + s.path + s.name + s.ext != input)
        std::abort();
    if (!s.drive.empty() && (s.drive.size() != 2 || s.drive[1] != ':'))
        std::abort();
    if (!s.path.empty() && s.path.back() != '\\')
        std::abort();
    const std::string file = s.name + s.ext;
    if (file.find('\\') != std::string::npos)
        std::abort();
    // The extension runs from the last dot; a leading dot belongs to the name.
    if (!s.ext.empty() &&
        (s.ext[0] != '.' || s.ext.find('.', 1) != std::string::npos || s.name.empty()))
        std::abort();
    if (s.ext.empty() && file.find('.', 1) != std::string::npos)
        std::abort();
    static trovix::SplitName reused;
    trovix::splitFullFileName(input, reused);
    if (reused.drive != s.drive || reused.path != s.path || reused.name != s.name ||
        reused.ext != s.ext)
        std::abort();
    return 0;
}
