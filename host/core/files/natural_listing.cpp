// A directory's names in natural order: sort keys, a radix sort on their
// first bytes, the names packed in one buffer.
#include "host/core/files/natural_listing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "host/core/text/text.h"
#include "host/core/text/unicode.h"

namespace trovix {

namespace {

// The first eight bytes at `p` as a big-endian number, those from `length`
// on taken as zero: zero is the least byte, so a key that ends early still
// sorts first.
std::uint64_t headOf(const char* p, std::size_t length) {
    unsigned char bytes[8] = {};
    std::memcpy(bytes, p, std::min<std::size_t>(length, 8));
    std::uint64_t head = 0;
    for (unsigned char b : bytes)
        head = (head << 8) | b;
    return head;
}

// Least significant digit first, eleven bits a pass; a pass in which every
// head has the same digit is left out. Stable, so equal heads stay in the
// order they came.
template <typename Item>
void radixSortByHead(std::vector<Item>& items) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t{1} << kBits;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    const std::size_t n = items.size();
    std::vector<std::array<std::size_t, kBuckets>> counts(kPasses);
    for (auto& c : counts)
        c.fill(0);
    for (const Item& item : items) {
        for (int p = 0; p < kPasses; ++p)
            ++counts[p][(item.head >> (p * kBits)) & (kBuckets - 1)];
    }
    std::vector<Item> other;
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
        other.resize(n);
        for (const Item& item : items)
            other[count[(item.head >> (p * kBits)) & (kBuckets - 1)]++] = item;
        items.swap(other);
    }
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

void NaturalListing::Bytes::clear() {
    data_.reset();
    size_ = capacity_ = 0;
}

NaturalListing::NaturalListing(std::size_t expected) {
    nameOffsets_.reserve(expected);
    items_.reserve(expected);
    names_.reserve(expected * 16);
}

void NaturalListing::add(std::string_view name, bool isDir) {
    // A name has at most NAME_MAX bytes, so its length fits one byte.
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    char* record = names_.tail(length + 2);
    record[0] = static_cast<char>(length);
    record[1] = isDir ? 1 : 0;
    std::memcpy(record + 2, name.data(), length);
    nameOffsets_.push_back(names_.size());
    names_.grow(length + 2);

    // Plain ASCII names get their heads now, from a key of our own; the
    // first other name sends the whole listing to the collation's keys.
    std::uint64_t head = 0;
    if (!collated_ && isAscii(name.substr(0, length)) && asciiKeysFollowCollation()) {
        char bytes[8];
        const auto headLength =
            static_cast<std::size_t>(writeAsciiKey(name.substr(0, length), bytes, 8) - bytes);
        head = headOf(bytes, headLength);
    } else {
        collated_ = true;
    }
    items_.push_back(Item{head, items_.size()});
}

std::string_view NaturalListing::nameAt(std::uint64_t index) const {
    const char* record = names_.data() + nameOffsets_[index];
    return {record + 2, static_cast<unsigned char>(record[0])};
}

// Items whose heads tie: their whole keys decide, made now for ASCII
// names, taken from `collatedKeys` for a listing in the collation's keys.
// The buffers are the caller's, kept from one group to the next.
void NaturalListing::sortTies(std::vector<Item>::iterator first, std::vector<Item>::iterator last,
                              TieBuffers& buffers, const CollatedKeys* collatedKeys) const {
    std::string& keys = buffers.keys;
    auto& spans = buffers.spans;
    keys.clear();
    spans.clear();
    for (auto it = first; it != last; ++it) {
        const std::size_t offset = keys.size();
        if (collatedKeys) {
            keys.append(collatedKeys->key(it->index));
        } else {
            const std::string_view name = nameAt(it->index);
            keys.resize(offset + asciiKeyRoom(name.size()));
            char* const begin = keys.data() + offset;
            keys.resize(offset +
                        static_cast<std::size_t>(
                            writeAsciiKey(name, begin, asciiKeyRoom(name.size())) - begin));
        }
        spans.push_back(Span{offset, keys.size() - offset, *it});
    }
    std::sort(spans.begin(), spans.end(), [&](const Span& a, const Span& b) {
        const std::string_view ka(keys.data() + a.offset, a.length);
        const std::string_view kb(keys.data() + b.offset, b.length);
        // string_view compares bytes as unsigned; equal in natural order, the
        // names' bytes decide, as in naturalLess.
        if (ka != kb)
            return ka < kb;
        return nameAt(a.item.index) < nameAt(b.item.index);
    });
    for (const Span& span : spans)
        *first++ = span.item;
}

void NaturalListing::sort() {
    // A listing that holds other names than plain ASCII ones is put in order
    // by the collation's keys alone: keys of the two kinds do not compare.
    CollatedKeys collatedKeys;
    if (collated_) {
        collatedKeys.offsets.reserve(items_.size() + 1);
        collatedKeys.offsets.push_back(0);
        for (Item& item : items_) {
            appendCollationKey(nameAt(item.index), collatedKeys.bytes);
            collatedKeys.offsets.push_back(collatedKeys.bytes.size());
            const std::string_view key = collatedKeys.key(item.index);
            item.head = headOf(key.data(), key.size());
        }
    }
    if (items_.size() < 256) {
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.head < b.head; });
    } else {
        radixSortByHead(items_);
    }
    TieBuffers buffers;
    for (auto i = items_.begin(); i != items_.end();) {
        auto j = i + 1;
        while (j != items_.end() && j->head == i->head)
            ++j;
        if (j - i > 1)
            sortTies(i, j, buffers, collated_ ? &collatedKeys : nullptr);
        i = j;
    }

    // The names move into their order, so that reading them in order runs
    // through memory instead of jumping about it.
    Bytes ordered;
    ordered.reserve(names_.size());
    std::vector<std::uint64_t> offsets;
    offsets.reserve(items_.size());
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i + 2 * kAhead < items_.size())
            __builtin_prefetch(&nameOffsets_[items_[i + 2 * kAhead].index]);
        if (i + kAhead < items_.size())
            __builtin_prefetch(names_.data() + nameOffsets_[items_[i + kAhead].index]);
        const char* record = names_.data() + nameOffsets_[items_[i].index];
        const std::size_t size = 2 + static_cast<unsigned char>(record[0]);
        offsets.push_back(ordered.size());
        std::memcpy(ordered.tail(size), record, size);
        ordered.grow(size);
    }
    names_ = std::move(ordered);
    nameOffsets_ = std::move(offsets);
    // NOTE: `items_ = {}` would keep the room: assigning an empty list
    // leaves a vector's capacity as it was.
    std::vector<Item>().swap(items_);
    sorted_ = true;
}

std::size_t NaturalListing::size() const {
    return nameOffsets_.size();
}

std::string_view NaturalListing::name(std::size_t i) const {
    return nameAt(sorted_ ? i : items_[i].index);
}

bool NaturalListing::isDir(std::size_t i) const {
    const std::size_t at = sorted_ ? i : items_[i].index;
    return names_.data()[nameOffsets_[at] + 1] != 0;
}

std::vector<DirEntry> NaturalListing::entries() const {
    std::vector<DirEntry> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(DirEntry{std::string(name(i)), isDir(i)});
    return out;
}

}  // namespace trovix
