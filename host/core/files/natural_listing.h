// A directory's names gathered as they are read and kept in natural order,
// compact and fast enough for a directory of a million names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/files/filesystem.h"

namespace trovix {

class CollationKeyWriter;
class KeyWorkers;

// Puts the names in naturalLess order (wildcard.h). Comparing names digit
// run by digit run costs too much for a million entries. Each name has a sort
// key whose plain byte order is the natural order, and the keys are sorted
// eight bytes at a time: a radix sort on their first eight bytes, then each
// run of names that tie there by their next eight, and so on; names whose
// keys are equal go by their bytes. A listing of plain ASCII names uses keys
// of our own; one that holds any other name, the collation's keys for every
// name (unicode.h). The names come in chunks; in a large listing threads
// make each chunk's keys as soon as it is full, while the directory is read.
class NaturalListing {
public:
    explicit NaturalListing(std::size_t expected = 16);
    ~NaturalListing();
    NaturalListing(const NaturalListing&) = delete;
    NaturalListing& operator=(const NaturalListing&) = delete;

    void add(std::string_view name, bool isDir);
    // Puts the names in order, once every one is added.
    void sort();

    std::size_t size() const;
    // The i-th name in order (after sort), valid as long as the listing.
    std::string_view name(std::size_t i) const;
    bool isDir(std::size_t i) const;
    std::vector<DirEntry> entries() const;

    // Names in a chunk; a name's index is its chunk's number times this
    // plus its place in the chunk.
    static constexpr int kChunkBits = 12;
    static constexpr std::size_t kChunkNames = std::size_t{1} << kChunkBits;

private:
    // Bytes appended without being zeroed first.
    class Bytes {
    public:
        void reserve(std::size_t n);
        char* tail(std::size_t room);  // room for `room` bytes after the end
        void grow(std::size_t n) { size_ += n; }
        char* data() { return data_.get(); }
        const char* data() const { return data_.get(); }
        std::size_t size() const { return size_; }

    private:
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0, capacity_ = 0;
    };
    // Up to kChunkNames names as [length][isDir][bytes], and their keys once
    // made. A chunk never moves, so that a thread can make its keys while
    // later names are added to later chunks.
    struct Chunk {
        Bytes names;
        std::vector<std::uint32_t> records;  // where each name's record starts
        bool other = false;                  // some name is not plain ASCII
        bool collate = false;  // the listing's keys are the collation's, as far as known
        Bytes keys;
        std::vector<std::uint32_t> keyEnds;
        bool collatedKeys = false;  // the keys are the collation's
        bool keyed = false;
    };
    struct Item {
        std::uint64_t head;       // eight bytes of the key, big-endian, zero-padded
        std::uint32_t index;      // the name's, in the order added
        std::uint16_t keyLength;  // keys of names of at most 255 bytes stay far below 64 KiB
        std::uint8_t nameLength;
    };

    void makeKeys(Chunk& chunk, CollationKeyWriter* writer) const;
    // Hands the chunk to the threads, its keys the collation's if `collate`.
    void submitChunk(Chunk& chunk, bool collate);
    const char* keyData(std::uint32_t index) const;
    std::uint64_t headAt(const Item& item, std::size_t depth) const;
    // Puts in order a run of items whose keys are equal up to `depth`.
    void sortRun(Item* first, Item* last, std::size_t depth, std::vector<Item>& scratch) const;
    // Puts in order items sorted by their heads: each run of equal heads.
    void sortRuns(Item* first, Item* last, std::vector<Item>& scratch) const;
    // Sorts `items` by head and key, on the threads when there are some.
    void sortItems(std::vector<Item>& items);
    std::string_view nameAt(std::uint32_t index) const;
    void forEach(std::size_t count, const std::function<void(std::size_t)>& task);

    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::size_t count_ = 0;
    std::size_t expected_ = 0;
    bool other_ = false;  // some name is not plain ASCII: the collation's keys
    std::unique_ptr<KeyWorkers> workers_;

    // Once sorted: the names in their order, packed as in a chunk.
    Bytes names_;
    std::vector<std::uint64_t> nameOffsets_;
    bool sorted_ = false;
};

}  // namespace trovix
