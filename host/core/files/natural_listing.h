// A directory's names gathered as they are read and kept in natural order,
// compact and fast enough for a directory of a million names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/files/filesystem.h"

namespace trovix {

// Puts the names in naturalLess order (wildcard.h). Comparing names digit
// run by digit run costs too much for a million entries. Each name has a sort
// key whose plain byte order is the natural order; the first eight bytes of
// each key are sorted with a radix sort, and only names whose first eight
// bytes tie compare their whole keys, which then decide, and after them the
// name's bytes. A listing of plain ASCII names uses keys of our own, made as
// the names are added; one that holds any other name, the collation's keys
// for every name (unicode.h).
class NaturalListing {
public:
    explicit NaturalListing(std::size_t expected = 16);
    void add(std::string_view name, bool isDir);
    // Puts the names in order, once every one is added.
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

    struct Span {
        std::size_t offset, length;  // of the whole key
        Item item;
    };
    struct TieBuffers {
        std::string keys;
        std::vector<Span> spans;
    };
    // Every name's collation key, by the index of the name.
    struct CollatedKeys {
        std::string bytes;
        std::vector<std::size_t> offsets;
        std::string_view key(std::uint64_t index) const {
            return std::string_view(bytes).substr(offsets[index],
                                                  offsets[index + 1] - offsets[index]);
        }
    };
    void sortTies(std::vector<Item>::iterator first, std::vector<Item>::iterator last,
                  TieBuffers& buffers, const CollatedKeys* collatedKeys) const;
    std::string_view nameAt(std::uint64_t index) const;

    // Each name as [length][isDir][bytes]. Once sorted, the names lie in
    // their order and the items are gone.
    Bytes names_;
    std::vector<std::uint64_t> nameOffsets_;
    std::vector<Item> items_;
    bool sorted_ = false;
    bool collated_ = false;  // some name is not plain ASCII
};

}  // namespace trovix
