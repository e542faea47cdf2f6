// A directory's names gathered as they are read and kept in natural order,
// compact and fast enough for a directory of a million names.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/core/filesystem.h"

namespace trovix {

// Puts the names in naturalLess order (wildcard.h). Comparing names digit
// run by digit run costs too much for a million entries: each name gets a
// sort key as it is added, whose plain byte order is the natural order; the
// keys are sorted by their first eight bytes with a radix sort, the rare
// equal ones by the whole key, then the name's bytes.
class NaturalListing {
public:
    explicit NaturalListing(std::size_t expected = 16);
    void add(std::string_view name, bool isDir);
    // Puts the names in order, once every one is added; the keys are let go.
    void sort();

    std::size_t size() const;
    // The i-th name in order (after sort), valid as long as the listing.
    std::string_view name(std::size_t i) const;
    bool isDir(std::size_t i) const;
    std::vector<DirEntry> entries() const;

private:
    // Bytes appended without being zeroed first.
    class Bytes {
    public:
        void reserve(std::size_t n);
        char* tail(std::size_t room);  // room for `room` bytes after the end
        void grow(std::size_t n) { size_ += n; }
        const char* data() const { return data_.get(); }
        std::size_t size() const { return size_; }
        void clear();

    private:
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0, capacity_ = 0;
    };
    struct Item {
        std::uint64_t head;   // the key's first eight bytes, big-endian, zero-padded
        std::uint64_t index;  // the name's, in the order added
    };

    bool less(const Item& a, const Item& b) const;
    std::string_view nameAt(std::uint64_t index) const;

    // Each name as [length][isDir][bytes]; the keys one after another. Once
    // sorted, the names lie in their order and the keys and items are gone.
    Bytes names_, keys_;
    std::vector<std::uint64_t> nameOffsets_, keyOffsets_;
    std::vector<Item> items_;
    bool sorted_ = false;
};

}  // namespace trovix
