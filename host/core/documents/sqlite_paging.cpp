// Reading an SQLite table's blocks by key, by a stepped statement, or by a
// list of rowids.
#include "host/core/documents/sqlite_paging.h"

#include <algorithm>

namespace trovix::detail {

namespace {

// Keys longer than this are not kept: the next block is found by offset.
constexpr std::size_t kKeyBytes = 4096;
// Keys kept of positions read, at most.
constexpr std::size_t kKeysKept = 8192;
// A jump keeps the rows it passes just before the block, up to these.
constexpr std::size_t kBehindRows = 4096, kBehindBytes = 8u << 20;

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : ", ") + part;
    return out;
}

}  // namespace

std::string TableKey::list() const {
    return joined(columns);
}

std::string TableKey::order(bool back) const {
    // A descending key read backwards runs upwards, so the two flags cancel out. select() picks
    // its comparison by the same test, which keeps the WHERE and the ORDER BY pointing the same
    // way.
    const bool down = descending != back;
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i)
        out += (i ? ", " : "") + columns[i] + collations[i] + (down ? " DESC" : "");
    return out;
}

// For table t with key a, b ascending, after and back both true give "WHERE (a, b) < (?1, ?2)
// ORDER BY a DESC, b DESC": the rows just before the key, nearest first.
std::string TableKey::select(const std::string& what, bool after, bool back) const {
    std::string sql = "SELECT " + what + " FROM " + table;
    if (after) {
        std::string marks;
        for (std::size_t i = 0; i < columns.size(); ++i)
            marks += (i ? ", ?" : "?") + std::to_string(i + 1) + collations[i];
        sql += " WHERE (" + joined(columns) + ") " + (descending != back ? "<" : ">") + " (" +
               marks + ")";
    }
    return sql + " ORDER BY " + order(back);
}

KeyValues keyOf(sqlite3_stmt* s, std::size_t width) {
    KeyValues key;
    for (std::size_t i = 0; i < width; ++i) {
        // One overlong value gives up the whole key, since a partial key could not be told from a
        // full one when bound. Callers take an empty key as "do not store".
        if (static_cast<std::size_t>(sqlite3_column_bytes(s, static_cast<int>(i))) > kKeyBytes)
            return {};
        // The column's value lasts only until the next step, so the key holds its own duplicate.
        key.emplace_back(sqlite3_value_dup(sqlite3_column_value(s, static_cast<int>(i))));
    }
    return key;
}

void bindKey(sqlite3_stmt* s, const KeyValues& key) {
    for (std::size_t i = 0; i < key.size(); ++i)
        sqlite3_bind_value(s, static_cast<int>(i) + 1, key[i].get());
}

// Tries the key just before the block, then the key just after it, then the table's end, and only
// then an offset, which makes SQLite pass over the skipped rows. The two middle routes fetch rows
// in reverse and turn them round afterwards.
Result<GridBlock> KeyPages::read(std::size_t first, std::size_t count, std::size_t bytes,
                                 bool atTheEnd) {
    const std::string select = key_.list() + ", " + cells_;
    Stmt s;
    bool reversed = false;
    const KeyValues* from = nullptr;
    // With first at 0 the subtraction wraps, and the test on first then rejects whatever was
    // found. After a block of rows 100 to 149, a read at 150 finds the key of 149 here.
    if (auto before = keyAt_.find(first - 1); first > 0 && before != keyAt_.end()) {
        s = c_->prepare(key_.select(select, true, false) + " LIMIT :n");
        from = &before->second;
    } else if (auto after = keyAt_.find(first + count); after != keyAt_.end()) {
        s = c_->prepare(key_.select(select, true, true) + " LIMIT :n");
        from = &after->second;
        reversed = true;
    } else if (atTheEnd) {
        // The last rows, as a view shows them after a jump to the end.
        s = c_->prepare(key_.select(select, false, true) + " LIMIT :n");
        reversed = true;
    } else {
        s = c_->prepare(key_.select(select, false, false) + " LIMIT :n OFFSET :skip");
        if (s)
            sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_index(s.get(), ":skip"),
                               static_cast<sqlite3_int64>(first));
    }
    if (!s)
        return c_->error(key_.table);
    if (from)
        bindKey(s.get(), *from);
    // The limit is looked up by name because its index varies: it comes after the key's numbered
    // parameters when there are any.
    sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_index(s.get(), ":n"),
                       static_cast<sqlite3_int64>(count));
    const std::size_t width = key_.columns.size();
    std::vector<ReadRow> rows;
    std::size_t held = 0;
    KeyValues firstKey, lastKey;
    int rc = SQLITE_ROW;
    // The first row is taken whatever its size, so a tiny byte budget still makes progress. When
    // the budget ends the loop, rc stays SQLITE_ROW, which is not a failure.
    while ((rows.empty() || held < bytes) && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (rows.empty())
            firstKey = keyOf(s.get(), width);
        else
            lastKey = keyOf(s.get(), width);
        rows.push_back(readRow(s.get(), static_cast<int>(width)));
        held += rows.back().bytes;
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return c_->error(key_.table);
    if (reversed) {
        std::reverse(rows.begin(), rows.end());
        std::swap(firstKey, lastKey);
    }
    GridBlock block;
    // A reversed read fills the block from its end, so a short one starts later: first 100, count
    // 50 and 20 rows read give 130.
    block.first = reversed ? first + count - rows.size() : first;
    for (ReadRow& row : rows)
        appendRow(block, std::move(row));
    // Clearing comes before this block's own keys are stored, so reading on from this block still
    // finds its neighbour's key.
    if (keyAt_.size() > kKeysKept)
        keyAt_.clear();
    if (!block.rows.empty()) {
        const std::size_t last = block.first + block.rows.size() - 1;
        if (block.rows.size() == 1) {
            // A lone row had its key put in firstKey, and the swap of a reversed read moved it to
            // lastKey.
            KeyValues& only = reversed ? lastKey : firstKey;
            if (!only.empty())
                keyAt_[block.first] = std::move(only);
        } else {
            if (!firstKey.empty())
                keyAt_[block.first] = std::move(firstKey);
            if (!lastKey.empty())
                keyAt_[last] = std::move(lastKey);
        }
    }
    return block;
}

void Walk::orderBy(std::string order) {
    order_ = std::move(order);
    // Without a statement the next read counts as a jump, which sets at_ and the kept range
    // afresh; rows kept in the old order would answer for wrong positions.
    reader_.reset();
    behind_.clear();
    behindBytes_ = 0;
    ended_ = false;
}

Result<GridBlock> Walk::read(std::size_t first, std::size_t count, std::size_t bytes) {
    GridBlock block;
    block.first = first;
    // Only a block lying wholly within the kept rows is served from them, and the statement does
    // not move.
    if (first >= behindFirst_ && first + count <= behindFirst_ + behind_.size()) {
        for (std::size_t i = first - behindFirst_; i < first - behindFirst_ + count; ++i) {
            if (!block.rows.empty() && block.bytes >= bytes)
                break;
            ReadRow copy = behind_[i];
            appendRow(block, std::move(copy));
        }
        return block;
    }
    const bool jump = !reader_ || at_ > first || first - at_ > count;
    // Far ahead an offset is found faster than by stepping the rows there
    // one at a time (by about a third).
    const bool farAhead =
        reader_ && at_ <= first && first - at_ > kBehindRows && (first - at_) / 3 > first / 4;
    // Standing at 10000 and asked for 50000, 40000 / 3 exceeds 50000 / 4, so the statement
    // restarts; from 20000, 30000 / 3 does not, and it steps on.
    if (!reader_ || at_ > first || farAhead) {
        std::string sql = "SELECT " + cells_ + " FROM " + table_;
        if (!order_.empty())
            sql += " ORDER BY " + order_;
        // SQLite takes OFFSET only after a LIMIT, and -1 means no limit.
        reader_ = c_->prepare(sql + " LIMIT -1 OFFSET ?");
        if (!reader_)
            return c_->error(table_);
        // A block at 10000 starts the statement at 5904, one at 1000 starts it at 0; the min keeps
        // the unsigned subtraction from wrapping.
        at_ = first - std::min(first, kBehindRows);
        ended_ = false;
        sqlite3_bind_int64(reader_.get(), 1, static_cast<sqlite3_int64>(at_));
    }
    if (jump) {
        behind_.clear();
        // When the statement steps on instead of restarting, kept rows cannot begin before where
        // it stands, hence the max.
        behindFirst_ = std::max(at_, first - std::min(first, kBehindRows));
        behindBytes_ = 0;
        keepBehind_ = true;
    }
    c_->allow();
    int rc = SQLITE_ROW;
    while (at_ < first + count && (block.rows.empty() || block.bytes < bytes) &&
           (rc = sqlite3_step(reader_.get())) == SQLITE_ROW) {
        // at_ is already one past the row just stepped to, so "at_ <= behindFirst_" means that row
        // lies before the kept range, and "at_ > first" below means it belongs to the block.
        if (at_++ < first && (!keepBehind_ || at_ <= behindFirst_))
            continue;
        ReadRow row = readRow(reader_.get(), 0);
        if (at_ > first) {
            appendRow(block, std::move(row));
        } else if (behindBytes_ + row.bytes + sizeof(ReadRow) > kBehindBytes) {
            keepBehind_ = false;  // rows too large to keep many: each jump walks again
            behind_.clear();
        } else {
            behindBytes_ += row.bytes + sizeof(ReadRow);
            behind_.push_back(std::move(row));
        }
    }
    keepBehind_ = false;  // rows read on in order go to the view, not here
    // The block was filled by count or bytes, so the statement stays open at at_ for the next
    // block.
    if (rc == SQLITE_ROW)
        return block;
    if (rc != SQLITE_DONE) {
        Error e = c_->error(table_);
        reader_.reset();
        return e;
    }
    reader_.reset();
    ended_ = true;
    return block;
}

Result<GridBlock> RowidOrder::read(std::size_t first, std::size_t count, std::size_t bytes) {
    Stmt s = c_->prepare("SELECT " + cells_ + " FROM " + table_ + " WHERE rowid = ?");
    if (!s)
        return c_->error(table_);
    GridBlock block;
    block.first = first;
    for (std::size_t i = first; i < first + count && i < order_.size(); ++i) {
        if (!block.rows.empty() && block.bytes >= bytes)
            break;
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset
        // must come before each new rowid.
        sqlite3_reset(s.get());
        sqlite3_bind_int64(s.get(), 1, order_[i]);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            appendRow(block, readRow(s.get(), 0));
        } else if (rc == SQLITE_DONE) {
            block.rows.emplace_back(width_);  // a row deleted since the sort shows empty
        } else {
            return c_->error(table_);
        }
    }
    return block;
}

}  // namespace trovix::detail
