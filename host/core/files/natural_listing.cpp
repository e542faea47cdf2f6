// A directory's names in natural order: sort keys made in chunks, a radix
// sort on their first bytes, runs of ties sorted by the bytes after them.
#include "host/core/files/natural_listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "host/core/files/key_workers.h"
#include "host/core/text/text.h"
#include "host/core/text/unicode.h"

namespace trovix {

namespace {

// Runs shorter than this are sorted by comparison, longer ones by radix.
constexpr std::size_t kRadixFrom = 256;
// Listings shorter than this are sorted on one thread.
constexpr std::size_t kParallelFrom = 32768;

// Least significant digit first, eleven bits a pass; a pass in which every
// head has the same digit is left out.
template <typename Item>
void radixSortByHead(Item* items, std::size_t n, std::vector<Item>& scratch) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
    for (auto& c : counts)
        c.fill(0);
    for (std::size_t i = 0; i < n; ++i) {
        for (int p = 0; p < kPasses; ++p)
            ++counts[p][(items[i].head >> (p * kBits)) & (kBuckets - 1)];
    }
    scratch.resize(std::max(scratch.size(), n));
    Item* from = items;
    Item* to = scratch.data();
    for (int p = 0; p < kPasses; ++p) {
        auto& count = counts[p];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue;
        std::size_t offset = 0;
        for (auto& c : count) {
            const std::size_t here = c;
            c = offset;
            offset += here;
        }
        for (std::size_t i = 0; i < n; ++i)
            to[count[(from[i].head >> (p * kBits)) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + n, items);
}

}  // namespace

void NaturalListing::Bytes::reserve(std::size_t n) {
    if (n <= capacity_)
        return;
    auto bigger = std::make_unique_for_overwrite<char[]>(n);
    if (size_)
        std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = n;
}

char* NaturalListing::Bytes::tail(std::size_t room) {
    if (size_ + room > capacity_)
        reserve(std::max(size_ + room, 2 * capacity_));
    return data_.get() + size_;
}

NaturalListing::NaturalListing(std::size_t expected) : expected_(expected) {}

NaturalListing::~NaturalListing() = default;

void NaturalListing::add(std::string_view name, bool isDir) {
    if (count_ % kChunkNames == 0) {
        if (count_ == kChunkNames && !workers_) {
            // A large listing: the threads start with its second chunk.
            if (const unsigned threads = KeyWorkers::threadsFor(std::max(expected_, count_ * 2)))
                workers_ = std::make_unique<KeyWorkers>(threads);
        }
        if (workers_ && !chunks_.empty())
            submitChunk(*chunks_.back(), other_);
        auto chunk = std::make_unique<Chunk>();
        const std::size_t names = std::min(kChunkNames, std::max<std::size_t>(expected_, 16));
        chunk->records.reserve(names);
        chunk->names.reserve(names * 24);
        chunks_.push_back(std::move(chunk));
    }
    Chunk& chunk = *chunks_.back();
    // A name has at most NAME_MAX bytes, so its length fits one byte.
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    char* record = chunk.names.tail(length + 2);
    record[0] = static_cast<char>(length);
    record[1] = isDir ? 1 : 0;
    std::memcpy(record + 2, name.data(), length);
    chunk.records.push_back(static_cast<std::uint32_t>(chunk.names.size()));
    chunk.names.grow(length + 2);
    if (!isAscii(name.substr(0, length))) {
        chunk.other = true;
        other_ = true;
    }
    ++count_;
}

void NaturalListing::submitChunk(Chunk& chunk, bool collate) {
    chunk.collate = collate;
    workers_->submit([this, &chunk](CollationKeyWriter& writer) { makeKeys(chunk, &writer); });
}

// The keys of one chunk's names: the collation's when the listing is known
// to need them or a name of the chunk is not ASCII. A chunk keyed before a
// later one showed a name beyond ASCII is keyed again at the sort.
void NaturalListing::makeKeys(Chunk& chunk, CollationKeyWriter* writer) const {
    const bool collated = chunk.collate || chunk.other || !asciiKeysFollowCollation();
    Bytes keys;
    std::vector<std::uint32_t> ends;
    ends.reserve(chunk.records.size());
    keys.reserve(chunk.names.size() * 3 + 64);
    for (const std::uint32_t at : chunk.records) {
        const char* record = chunk.names.data() + at;
        const std::string_view name(record + 2, static_cast<unsigned char>(record[0]));
        std::size_t length;
        if (collated) {
            std::size_t room = 4 * name.size() + 16;
            for (;;) {
                length = writer->write(name, keys.tail(room), room);
                if (length < room)
                    break;
                room = length + 1;
            }
        } else {
            const std::size_t room = asciiKeyRoom(name.size());
            char* out = keys.tail(room);
            length = static_cast<std::size_t>(writeAsciiKey(name, out, room) - out);
        }
        keys.grow(length);
        ends.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    // Eight bytes more, so that eight can be read from any key's start.
    std::memset(keys.tail(8), 0, 8);
    chunk.keys = std::move(keys);
    chunk.keyEnds = std::move(ends);
    chunk.collatedKeys = collated;
    chunk.keyed = true;
}

const char* NaturalListing::keyData(std::uint32_t index) const {
    const Chunk& chunk = *chunks_[index >> kChunkBits];
    const std::size_t k = index & (kChunkNames - 1);
    return chunk.keys.data() + (k ? chunk.keyEnds[k - 1] : 0);
}

// Eight bytes of the key from `depth` on as a big-endian number, those past
// its end taken as zero: zero is the least byte, so a key that ends early
// still sorts first.
std::uint64_t NaturalListing::headAt(const Item& item, std::size_t depth) const {
    if (depth >= item.keyLength)
        return 0;
    std::uint64_t word;
    std::memcpy(&word, keyData(item.index) + depth, 8);
    word = __builtin_bswap64(word);
    const std::size_t left = item.keyLength - depth;
    return left >= 8 ? word : word & ~(~std::uint64_t{0} >> (8 * left));
}

std::string_view NaturalListing::nameAt(std::uint32_t index) const {
    const Chunk& chunk = *chunks_[index >> kChunkBits];
    const char* record = chunk.names.data() + chunk.records[index & (kChunkNames - 1)];
    return {record + 2, static_cast<unsigned char>(record[0])};
}

void NaturalListing::forEach(std::size_t count, const std::function<void(std::size_t)>& task) {
    if (workers_) {
        workers_->forEach(count, task);
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

void NaturalListing::sortRun(Item* first, Item* last, std::size_t depth,
                             std::vector<Item>& scratch) const {
    // Keys that end within these eight bytes come first (each is a prefix
    // of the others), shorter ones first; equal keys go by the names' bytes.
    Item* rest =
        std::partition(first, last, [&](const Item& item) { return item.keyLength <= depth + 8; });
    std::sort(first, rest, [&](const Item& a, const Item& b) {
        if (a.keyLength != b.keyLength)
            return a.keyLength < b.keyLength;
        return nameAt(a.index) < nameAt(b.index);
    });
    if (last - rest < 2)
        return;
    depth += 8;
    for (Item* it = rest; it != last; ++it)
        it->head = headAt(*it, depth);
    const auto n = static_cast<std::size_t>(last - rest);
    if (n < kRadixFrom)
        std::sort(rest, last, [](const Item& a, const Item& b) { return a.head < b.head; });
    else
        radixSortByHead(rest, n, scratch);
    for (Item* i = rest; i != last;) {
        Item* j = i + 1;
        while (j != last && j->head == i->head)
            ++j;
        if (j - i > 1)
            sortRun(i, j, depth, scratch);
        i = j;
    }
}

void NaturalListing::sortRuns(Item* first, Item* last, std::vector<Item>& scratch) const {
    for (Item* i = first; i != last;) {
        Item* j = i + 1;
        while (j != last && j->head == i->head)
            ++j;
        if (j - i > 1)
            sortRun(i, j, 0, scratch);
        i = j;
    }
}

void NaturalListing::sortItems(std::vector<Item>& items) {
    const std::size_t n = items.size();
    std::vector<Item> scratch;
    if (!workers_ || n < kParallelFrom) {
        if (n < kRadixFrom)
            std::sort(items.begin(), items.end(),
                      [](const Item& a, const Item& b) { return a.head < b.head; });
        else
            radixSortByHead(items.data(), n, scratch);
        sortRuns(items.data(), items.data() + n, scratch);
        return;
    }
    // In parallel: the items are dealt into buckets by the top bits of their
    // heads, each part of the list counting and placing its own; then the
    // buckets, in groups of about equal size, are sorted each on its own.
    constexpr int kTopBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kTopBits;
    const std::size_t parts = workers_->threads() + 1;
    const std::size_t per = (n + parts - 1) / parts;
    std::vector<std::array<std::size_t, kBuckets>> counts(parts);
    const auto bucketOf = [](const Item& item) { return item.head >> (64 - kTopBits); };
    forEach(parts, [&](std::size_t p) {
        counts[p].fill(0);
        for (std::size_t i = p * per; i < std::min(n, (p + 1) * per); ++i)
            ++counts[p][bucketOf(items[i])];
    });
    std::vector<std::size_t> starts(kBuckets + 1);
    std::size_t at = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
        starts[b] = at;
        for (std::size_t p = 0; p < parts; ++p) {
            const std::size_t here = counts[p][b];
            counts[p][b] = at;
            at += here;
        }
    }
    starts[kBuckets] = n;
    std::vector<Item> dealt(n);
    forEach(parts, [&](std::size_t p) {
        for (std::size_t i = p * per; i < std::min(n, (p + 1) * per); ++i)
            dealt[counts[p][bucketOf(items[i])]++] = items[i];
    });
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    const std::size_t groupSize = std::max<std::size_t>(n / (4 * parts), 1);
    for (std::size_t b = 0; b < kBuckets;) {
        std::size_t e = b + 1;
        while (e < kBuckets && starts[e + 1] - starts[b] <= groupSize)
            ++e;
        groups.emplace_back(starts[b], starts[e]);
        b = e;
    }
    forEach(groups.size(), [&](std::size_t g) {
        std::vector<Item> own;
        for (std::size_t b = groups[g].first; b < groups[g].second;) {
            // One bucket: the items whose heads share the top bits.
            std::size_t e = b + 1;
            const auto top = bucketOf(dealt[b]);
            while (e < groups[g].second && bucketOf(dealt[e]) == top)
                ++e;
            Item* first = dealt.data() + b;
            // A radix sort's counts cost more than sorting a small bucket.
            if (e - b < 16 * kRadixFrom)
                std::sort(first, first + (e - b),
                          [](const Item& x, const Item& y) { return x.head < y.head; });
            else
                radixSortByHead(first, e - b, own);
            sortRuns(first, first + (e - b), own);
            b = e;
        }
    });
    items.swap(dealt);
}

void NaturalListing::sort() {
    // Keys of the two kinds do not compare: a listing with a name beyond
    // ASCII is put in order by the collation's keys alone.
    const bool collated = other_ || !asciiKeysFollowCollation();
    // NOTE: a chunk handed to the threads is theirs until finish().
    if (workers_) {
        if (!chunks_.empty())
            submitChunk(*chunks_.back(), collated);
        workers_->finish();
        // Chunks keyed before the listing was known to need the collation.
        for (auto& chunk : chunks_) {
            if (chunk->collatedKeys != collated)
                submitChunk(*chunk, collated);
        }
        workers_->finish();
    }
    std::unique_ptr<CollationKeyWriter> writer;
    for (auto& chunk : chunks_) {
        chunk->collate = collated;
        if (!chunk->keyed || chunk->collatedKeys != collated) {
            if (collated && !writer)
                writer = std::make_unique<CollationKeyWriter>();
            makeKeys(*chunk, writer.get());
        }
    }

    std::vector<Item> all(count_);
    forEach(chunks_.size(), [&](std::size_t c) {
        const Chunk& chunk = *chunks_[c];
        for (std::size_t k = 0; k < chunk.records.size(); ++k) {
            const auto index = static_cast<std::uint32_t>(c * kChunkNames + k);
            const std::uint32_t begin = k ? chunk.keyEnds[k - 1] : 0;
            Item item{0, index, static_cast<std::uint16_t>(chunk.keyEnds[k] - begin),
                      static_cast<std::uint8_t>(chunk.names.data()[chunk.records[k]])};
            item.head = headAt(item, 0);
            all[index] = item;
        }
    });
    sortItems(all);
    // The keys are done with: their room goes before the names are copied.
    for (auto& chunk : chunks_) {
        chunk->keys = Bytes();
        std::vector<std::uint32_t>().swap(chunk->keyEnds);
    }

    // The names move into their order, so that reading them in order runs
    // through memory instead of jumping about it; parts of the list are
    // copied on the threads, each to its place.
    nameOffsets_.resize(count_);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        nameOffsets_[i] = bytes;
        bytes += 2 + all[i].nameLength;
    }
    names_.reserve(bytes);
    names_.grow(bytes);
    const std::size_t parts = workers_ && count_ >= kParallelFrom ? workers_->threads() + 1 : 1;
    const std::size_t per = (count_ + parts - 1) / parts;
    char* const out = names_.data();
    forEach(parts, [&](std::size_t p) {
        constexpr std::size_t kAhead = 8;
        const std::size_t end = std::min(count_, (p + 1) * per);
        for (std::size_t i = p * per; i < end; ++i) {
            if (i + kAhead < end) {
                const std::uint32_t ahead = all[i + kAhead].index;
                const Chunk& chunk = *chunks_[ahead >> kChunkBits];
                __builtin_prefetch(chunk.names.data() + chunk.records[ahead & (kChunkNames - 1)]);
            }
            const std::string_view name = nameAt(all[i].index);
            std::memcpy(out + nameOffsets_[i], name.data() - 2, 2 + name.size());
        }
    });
    workers_.reset();
    std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
    sorted_ = true;
}

std::size_t NaturalListing::size() const {
    return count_;
}

std::string_view NaturalListing::name(std::size_t i) const {
    if (!sorted_)
        return nameAt(i);
    const char* record = names_.data() + nameOffsets_[i];
    return {record + 2, static_cast<unsigned char>(record[0])};
}

bool NaturalListing::isDir(std::size_t i) const {
    if (!sorted_) {
        const Chunk& chunk = *chunks_[i >> kChunkBits];
        return chunk.names.data()[chunk.records[i & (kChunkNames - 1)] + 1] != 0;
    }
    return names_.data()[nameOffsets_[i] + 1] != 0;
}

std::vector<DirEntry> NaturalListing::entries() const {
    std::vector<DirEntry> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(DirEntry{std::string(name(i)), isDir(i)});
    return out;
}

}  // namespace trovix
