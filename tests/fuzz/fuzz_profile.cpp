// Fuzzes the INI profile reader: text, section and key split at NUL bytes;
// no crash, and an entry written after the text is found when the text
// leaves it reachable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/core/system/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        std::size_t nul = i < 2 ? input.find('\0', at) : std::string::npos;
        parts[i] = input.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
        at = nul == std::string::npos ? input.size() : nul + 1;
    }
    const std::string& text = parts[0];
    const std::string value = trovix::profileValue(text, parts[1], parts[2]);
    if (value.size() > text.size())
        std::abort();
    // A section of a fresh name with one plain key is found after any text.
    const std::string appended = text + "\n[ZzFuzzSection]\nzzkey = zz value \n";
    std::string lower = text;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (trovix::profileValue(appended, "zzfuzzsection", "ZZKEY") != "zz value" &&
        lower.find("zzfuzzsection") == std::string::npos)
        std::abort();
    return 0;
}
