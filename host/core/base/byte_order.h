// Numbers stored in files in either byte order, read from their bytes.
#pragma once

#include <cstdint>

namespace trovix {

inline std::uint32_t le16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}
inline std::uint32_t le32(const unsigned char* p) {
    return le16(p) | (le16(p + 2) << 16);
}
inline std::uint32_t be16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]};
}
inline std::uint32_t be32(const unsigned char* p) {
    return (be16(p) << 16) | be16(p + 2);
}

}  // namespace trovix
