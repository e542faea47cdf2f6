// Small dBASE and FoxPro files made by the tests, byte by byte, with their
// memo files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trovix::testing {

struct DbfField {
    std::string name;
    char type = 'C';
    int length = 10;
    int decimals = 0;
    unsigned char flags = 0;  // Visual FoxPro: 0x01 a system column
};

struct DbfLayout {
    unsigned char version = 0x03;
    unsigned char driver = 0;  // language driver byte
    std::vector<DbfField> fields;
    // Each value as stored: N and F right-aligned, the rest left-aligned,
    // padded with blanks; binary values (I, Y, T) given as their bytes.
    std::vector<std::vector<std::string>> records;
    std::vector<bool> deleted;  // per record; missing means live
};

// The file's bytes, with the end-of-file mark.
std::string dbfBytes(const DbfLayout& layout);

// Binary field values, little-endian.
std::string le32(std::uint32_t value);
std::string le64(std::uint64_t value);

// Memo files holding the texts one after the other; `blocks` gets the
// block number of each text, as its record's memo field stores it.
std::string dbtBytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks);
std::string dbt4Bytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks);
std::string fptBytes(const std::vector<std::string>& texts, std::vector<std::uint32_t>& blocks,
                     std::uint16_t blockSize = 64);

}  // namespace trovix::testing
