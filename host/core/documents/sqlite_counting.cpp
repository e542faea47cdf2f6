// Counting an SQLite table's rows in slices.
#include "host/core/documents/sqlite_counting.h"

#include <algorithm>
#include <chrono>

#include "host/core/base/translate.h"

namespace trovix::detail {

namespace {

constexpr auto kSlice = std::chrono::milliseconds(4);
// Rowids spread wider than this are counted at once instead.
constexpr double kMaxEstimate = 64.0 * 1024 * 1024;
constexpr std::int64_t kCountSpan = 128 * 1024;
constexpr std::size_t kKeySpan = 16 * 1024;

}  // namespace

void RowCounter::more() {
    if (!counting_)
        return;
    const auto now = c_.limits().now();
    if (!until_)
        until_ = now + c_.limits().countTime;
    if (now >= *until_)
        return stop(fill(_("counting stopped after {1} s"),
                         {std::to_string(c_.limits().countTime.count() / 1000)}));
    if (Status same = c_.unchanged(); !same) {
        error_ = same.error();
        counting_ = false;
        return;
    }
    slice();
}

void RowCounter::settle(std::size_t rows) {
    count_ = rows;
    counting_ = false;
    note_.clear();
}

void RowCounter::stop(std::string why) {
    counting_ = false;
    note_ = std::move(why);
}

Result<std::unique_ptr<RowCounter>> RowidCount::make(const Connection& c,
                                                     const std::string& table) {
    std::unique_ptr<RowidCount> counter(new RowidCount(c, table));
    // Each in a query of its own: together they would read the table.
    const std::string from = " FROM " + table + ")";
    Stmt bounds = c.prepare("SELECT (SELECT min(rowid)" + from + ", (SELECT max(rowid)" + from);
    if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW)
        return c.error(table);
    if (sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL) {
        counter->settle(0);
        return std::unique_ptr<RowCounter>(std::move(counter));
    }
    const std::int64_t min = sqlite3_column_int64(bounds.get(), 0);
    counter->max_ = sqlite3_column_int64(bounds.get(), 1);
    const double span = static_cast<double>(counter->max_) - static_cast<double>(min) + 1;
    if (span > kMaxEstimate) {
        Stmt n = c.prepare("SELECT count(*) FROM " + table);
        if (!n || sqlite3_step(n.get()) != SQLITE_ROW)
            return c.error(table);
        counter->settle(
            static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(n.get(), 0))));
        return std::unique_ptr<RowCounter>(std::move(counter));
    }
    counter->count_ = static_cast<std::size_t>(counter->max_ - min + 1);
    counter->from_ = min;
    if (span <= static_cast<double>(kCountSpan))
        counter->slice();  // a small table is counted at once
    return std::unique_ptr<RowCounter>(std::move(counter));
}

// One range of rowids counted; the rowids not there come off the count.
void RowidCount::slice() {
    const std::int64_t to = std::min(max_, from_ + (kCountSpan - 1));
    Stmt s = c_.prepare("SELECT count(*) FROM " + table_ + " WHERE rowid >= ? AND rowid <= ?");
    if (!s)
        return fail();
    sqlite3_bind_int64(s.get(), 1, from_);
    sqlite3_bind_int64(s.get(), 2, to);
    if (sqlite3_step(s.get()) != SQLITE_ROW) {
        if (c_.stopped())
            return;  // asked to, not failed: the range is counted at the next slice
        // Locked past the busy wait: the count stays an upper bound rather
        // than the window waiting again at every pass.
        counting_ = false;
        return;
    }
    const auto present = static_cast<std::size_t>(sqlite3_column_int64(s.get(), 0));
    const auto span = static_cast<std::size_t>(to - from_ + 1);
    count_ -= std::min(count_, span - std::min(span, present));
    if (to >= max_)
        counting_ = false;
    else
        from_ = to + 1;
}

void KeyCount::slice() {
    const bool after = !last_.empty();
    Stmt s = c_.prepare(key_.select(key_.list(), after, false) + " LIMIT 1 OFFSET " +
                        std::to_string(kKeySpan - 1));
    if (!s)
        return fail();
    bindKey(s.get(), last_);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        KeyValues key = keyOf(s.get(), key_.columns.size());
        if (key.empty())
            return stop(_("counting stopped: keys too long to count by"));
        count_ += kKeySpan;
        last_ = std::move(key);
        return;
    }
    if (rc != SQLITE_DONE)
        return c_.stopped() ? void() : fail();
    Stmt rest = c_.prepare("SELECT count(*) FROM (" + key_.select("1", after, false) + ")");
    if (!rest)
        return fail();
    bindKey(rest.get(), last_);
    if (sqlite3_step(rest.get()) != SQLITE_ROW)
        return c_.stopped() ? void() : fail();
    count_ += static_cast<std::size_t>(sqlite3_column_int64(rest.get(), 0));
    counting_ = false;
    last_.clear();
}

// Steps the counting statement for a few milliseconds (or `most` rows),
// up to counting's end, or up to `pause`. Asked to stop, or at the pause,
// it starts again past the rows found at the next slice.
void StepCount::steps(std::size_t most, std::optional<ReadLimits::Clock::time_point> pause) {
    using Clock = ReadLimits::Clock;
    if (!counter_) {
        counter_ =
            c_.prepare("SELECT 1 FROM " + table_ + " LIMIT -1 OFFSET " + std::to_string(count_));
        if (!counter_)
            return fail();
    }
    const auto start = Clock::now();
    auto until = until_ ? *until_ : c_.limits().now() + c_.limits().statementTime;
    if (pause)
        until = std::min(until, *pause);
    c_.allowUntil(until);
    int rc = SQLITE_ROW;
    for (std::size_t n = 0; n < most; ++n) {
        if ((rc = sqlite3_step(counter_.get())) != SQLITE_ROW)
            break;
        ++count_;
        if (n % 64 == 63 && Clock::now() - start > kSlice)
            break;
    }
    if (rc == SQLITE_ROW)
        return;
    const bool interrupted = (sqlite3_errcode(c_.db()) & 0xFF) == SQLITE_INTERRUPT;
    if (rc != SQLITE_DONE && interrupted &&
        (c_.stopped() || (pause && c_.limits().now() >= *pause))) {
        counter_.reset();
        return;
    }
    if (rc == SQLITE_DONE) {
        counting_ = false;
    } else if (interrupted) {
        stop(fill(_("counting stopped after {1} s"),
                  {std::to_string(c_.limits().countTime.count() / 1000)}));
    } else {
        fail();
    }
    counter_.reset();
}

}  // namespace trovix::detail
