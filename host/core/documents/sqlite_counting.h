// How the rows of an SQLite table are counted a slice at a time, so that
// no call waits on the end of a large table or of a view without one:
// ranges of rowids from a bound found at once, spans of a key, or one
// statement stepped for a few milliseconds at a time. Counting stops at
// the limits' count time after it began, the rows found by then kept.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/core/documents/sqlite_paging.h"

namespace trovix::detail {

class RowCounter {
public:
    explicit RowCounter(const Connection& c, std::string table) : c_(c), table_(std::move(table)) {}
    virtual ~RowCounter() = default;
    std::size_t count() const { return count_; }
    bool counted() const { return !counting_; }
    // One slice of counting.
    void more();
    // The rows are known to be this many: the end of the table was read.
    void settle(std::size_t rows);
    // Counting ends where it is (the count a bound, or the rows found).
    void stop(std::string why);
    const std::optional<Error>& error() const { return error_; }
    const std::string& note() const { return note_; }

protected:
    virtual void slice() = 0;
    void fail() {
        error_ = c_.error(table_);
        counting_ = false;
    }
    const Connection& c_;
    std::string table_;
    std::size_t count_ = 0;
    bool counting_ = true;
    std::optional<Error> error_;  // why counting stopped short
    std::string note_;
    std::optional<ReadLimits::Clock::time_point> until_;  // counting's end, once begun
};

// Rowids from min to max are a bound found at once: the count starts there
// and settles a range at a time, where rowids are dense (the rule) already
// right.
class RowidCount : public RowCounter {
public:
    static Result<std::unique_ptr<RowCounter>> make(const Connection& c, const std::string& table);

private:
    using RowCounter::RowCounter;
    void slice() override;
    std::int64_t max_ = 0, from_ = 0;
};

// The keys of a table without rowids, a span a slice, each from the last
// key counted: no slice reads the rows before it again.
class KeyCount : public RowCounter {
public:
    KeyCount(const Connection& c, TableKey key) : RowCounter(c, key.table), key_(std::move(key)) {}

private:
    void slice() override;
    TableKey key_;
    KeyValues last_;
};

// A view: one statement stepped for a few milliseconds a slice; the count
// is the rows found so far.
class StepCount : public RowCounter {
public:
    using RowCounter::RowCounter;
    // The first rows, found at once: as many as come within a moment.
    void start() { steps(kFirstSteps, c_.limits().now() + kFirstTime); }

private:
    static constexpr std::size_t kFirstSteps = 4096;
    static constexpr std::chrono::milliseconds kFirstTime{50};
    void slice() override { steps(SIZE_MAX, {}); }
    void steps(std::size_t most, std::optional<ReadLimits::Clock::time_point> pause);
    Stmt counter_;
};

}  // namespace trovix::detail
