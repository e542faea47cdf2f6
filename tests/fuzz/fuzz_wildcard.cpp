// Fuzzes the wildcard matcher and the natural order: no crash, no blow-up,
// and on short inputs the same answer as the slow reference matcher. Inputs
// that start with 0xFF stand for long patterns and names, made by repeating
// two short pieces, and are held to the matcher's bound on its steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/text/wildcard.h"
#include "tests/reliability/wildcard_reference.h"

namespace {

// The longest pattern the host takes is about a path's length; names go to
// well past the longest a file system allows.
constexpr std::size_t kLongestPattern = 4096;
constexpr std::size_t kLongestName = 512;

std::string repeatedTo(const std::string& piece, std::size_t times, std::size_t limit) {
    std::string out;
    if (piece.empty())
        return out;
    for (std::size_t i = 0; i < times && out.size() + piece.size() <= limit; ++i)
        out += piece;
    return out;
}

void checkLong(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return;
    const std::size_t patternTimes = 1 + std::size_t{data[1]} * 16;
    const std::size_t nameTimes = 1 + std::size_t{data[2]} * 4;
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::size_t cut = rest.find('\0');
    const std::string patternPiece = cut == std::string::npos ? rest : rest.substr(0, cut);
    const std::string namePiece = cut == std::string::npos ? "a" : rest.substr(cut + 1);
    const std::string pattern = repeatedTo(patternPiece, patternTimes, kLongestPattern);
    const std::string name = repeatedTo(namePiece, nameTimes, kLongestName);
    std::size_t steps = 0;
    trovix::matchWildcard(pattern, name, &steps);
    // More steps than that means the matcher has started to rescan.
    if (steps > (pattern.size() + 1) * (name.size() + 1))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0xFF) {
        checkLong(data, size);
        return 0;
    }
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
