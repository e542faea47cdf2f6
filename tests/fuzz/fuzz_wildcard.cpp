// Fuzzes the wildcard matcher and the natural order: no crash, no blow-up,
// and on short inputs the same answer as the slow reference matcher.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/wildcard.h"
#include "tests/reliability/wildcard_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Pattern and name are split at the first NUL, else in the middle.
    std::size_t cut = input.find('\0');
    const std::string pattern =
        cut == std::string::npos ? input.substr(0, size / 2) : input.substr(0, cut);
    const std::string name =
        cut == std::string::npos ? input.substr(size / 2) : input.substr(cut + 1);
    const bool matched = trovix::matchWildcard(pattern, name);
    if (pattern.size() <= 48 && name.size() <= 48 &&
        matched != trovix::testing::wildcard_reference::reference(pattern, name))
        std::abort();
    if (trovix::naturalLess(pattern, pattern))
        std::abort();
    if (trovix::naturalLess(pattern, name) && trovix::naturalLess(name, pattern))
        std::abort();
    if (pattern != name && !trovix::naturalLess(pattern, name) &&
        !trovix::naturalLess(name, pattern))
        std::abort();  // ties go by the bytes, so only equal texts are equivalent
    return 0;
}
