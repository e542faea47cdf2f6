// Writing dBASE fixtures for the tests.
#include "tests/support/dbase_fixture.h"

#include <algorithm>

namespace trovix::testing {

namespace {

// Builds table and memo files as byte strings held in memory; nothing here touches the disk. The
// memo builders lay each text on a block boundary and report its block number through `blocks`,
// which a caller can then put into the memo values of a DbfLayout before dbfBytes lays out header,
// field descriptors and records. The integer helpers keep the byte order explicit, so the output
// does not depend on the machine.
void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::string be32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

bool rightAligned(char type) {
    return type == 'N' || type == 'F';
}

// The width decides for M and B: ten bytes hold text and are padded with blanks, while another
// width, such as 4, holds raw bytes and is padded with zeros.
bool binary(char type, int length) {
    return type == 'I' || type == 'Y' || type == 'T' ||
           ((type == 'M' || type == 'B') && length != 10);
}

}  // namespace

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

std::string le64(std::uint64_t v) {
    return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}

std::string dbfBytes(const DbfLayout& layout) {
    const bool vfp = layout.version == 0x30 || layout.version == 0x31 || layout.version == 0x32;
    // Starts at 1 for the deletion mark in front of each record, so fields of 10 and 4 bytes make
    // records of 15.
    int recordLength = 1;
    for (const DbfField& f : layout.fields)
        recordLength += f.length;
    // Must equal the bytes written before the first record: two fields give 32 + 64 + 1 = 97, or
    // 360 with the 263 zero bytes appended further down.
    const std::size_t headerLength = 32 + 32 * layout.fields.size() + 1 + (vfp ? 263 : 0);
    std::string out(32, '\0');
    out[0] = static_cast<char>(layout.version);
    out[1] = 124;  // 2024
    out[2] = 5;
    out[3] = 17;
    const std::string count = le32(static_cast<std::uint32_t>(layout.records.size()));
    out.replace(4, 4, count);
    put16(out, 8, static_cast<std::uint32_t>(headerLength));
    put16(out, 10, static_cast<std::uint32_t>(recordLength));
    out[29] = static_cast<char>(layout.driver);
    std::uint32_t offset = 1;
    for (const DbfField& f : layout.fields) {
        std::string d(32, '\0');
        // Cutting the name to ten bytes leaves d[10] zero as its terminator, and replacing equal
        // lengths keeps the descriptor at 32 bytes.
        d.replace(0, std::min<std::size_t>(f.name.size(), 10), f.name.substr(0, 10));
        d[11] = f.type;
        d.replace(12, 4, le32(offset));
        d[16] = static_cast<char>(f.length & 0xFF);
        // A character field wider than 255 keeps its high length byte here: 300 is 0x012C, stored
        // as 0x2C and then 0x01.
        d[17] = static_cast<char>(f.type == 'C' ? (f.length >> 8) : f.decimals);
        d[18] = static_cast<char>(f.flags);
        out += d;
        offset += static_cast<std::uint32_t>(f.length);
    }
    out += '\r';
    if (vfp)
        out += std::string(263, '\0');
    for (std::size_t r = 0; r < layout.records.size(); ++r) {
        const bool deleted = r < layout.deleted.size() && layout.deleted[r];
        out += deleted ? '*' : ' ';
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            const DbfField& f = layout.fields[i];
            const auto width = static_cast<std::size_t>(f.length);
            std::string v = i < layout.records[r].size() ? layout.records[r][i] : "";
            // A value missing from the record is padded to full width and a long one is cut, so
            // the subtraction below cannot wrap and every record keeps the same length.
            v = v.substr(0, width);
            const char pad = binary(f.type, f.length) ? '\0' : ' ';
            if (rightAligned(f.type))
                out += std::string(width - v.size(), pad) + v;
            else
                out += v + std::string(width - v.size(), pad);
        }
    }
    return out + '\x1A';
}

std::string dbtBytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks) {
    std::string out(512, '\0');
    blocks.clear();
    for (const std::string& text : texts) {
        // The size is a multiple of 512 here, so the division is exact. The header is block 0 and
        // the first text block 1; a text of 600 bytes fills two blocks and puts the next at 3.
        blocks.push_back(static_cast<std::uint32_t>(out.size() / 512));
        out += text + "\x1A\x1A";
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    out.replace(0, 4, le32(static_cast<std::uint32_t>(out.size() / 512)));
    return out;
}

std::string dbt4Bytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks) {
    std::string out(512, '\0');
    put16(out, 20, 512);
    blocks.clear();
    for (const std::string& text : texts) {
        blocks.push_back(static_cast<std::uint32_t>(out.size() / 512));
        // The explicit 4 keeps the literal's final zero byte. The stored length includes this
        // eight-byte prefix, so a text of 5 bytes records 13.
        out += std::string("\xFF\xFF\x08\x00", 4) +
               le32(static_cast<std::uint32_t>(text.size() + 8)) + text;
        out.resize((out.size() + 511) / 512 * 512, '\0');
    }
    out.replace(0, 4, le32(static_cast<std::uint32_t>(out.size() / 512)));
    return out;
}

std::string fptBytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks,
                     std::uint16_t blockSize) {
    // The header takes 512 bytes whatever the block size, so with 64 the first text is block 8.
    // blockSize must be nonzero and divide 512 for the block numbers to be exact.
    std::string out(512, '\0');
    out[6] = static_cast<char>(blockSize >> 8);
    out[7] = static_cast<char>(blockSize & 0xFF);
    blocks.clear();
    for (const std::string& text : texts) {
        blocks.push_back(static_cast<std::uint32_t>(out.size() / blockSize));
        // Unlike in dbt4Bytes, the length is big-endian and leaves out the eight bytes before the
        // text.
        out += be32(1) + be32(static_cast<std::uint32_t>(text.size())) + text;
        out.resize((out.size() + blockSize - 1) / blockSize * blockSize, '\0');
    }
    out.replace(0, 4, be32(static_cast<std::uint32_t>(out.size() / blockSize)));
    return out;
}

}  // namespace trovix::testing
