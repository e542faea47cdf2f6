// The tables and views of an SQLite file as grids, read a block at a time
// on a connection that can only read.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "host/core/base/translate.h"
#include "host/core/documents/kinds.h"
#include "host/core/grid/sort.h"
#include "host/core/tables/sqlite_db.h"
#include "host/core/text/text.h"

namespace trovix::detail {

namespace {

constexpr const char* kOpenOp = N_("Cannot open table");
constexpr const char* kReadOp = N_("Cannot read table");

std::string columnText(sqlite3_stmt* s, int column) {
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_BLOB: {
            const auto bytes = static_cast<unsigned long>(sqlite3_column_bytes(s, column));
            return fill(_n("({1} byte)", "({1} bytes)", bytes), {std::to_string(bytes)});
        }
        default: {
            const auto* text = sqlite3_column_text(s, column);
            return text ? std::string(reinterpret_cast<const char*>(text),
                                      static_cast<std::size_t>(sqlite3_column_bytes(s, column)))
                        : std::string();
        }
    }
}

// The key the view's order compares, as one SQL value whose SQLite order
// is the view's: NULL for an empty value, a number, or the collation's key
// as a blob (after numbers, compared by bytes).
void sortKeyFunction(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto* text = sqlite3_value_text(argv[0]);
    const SortKey key =
        sortKeyOf(text ? std::string_view(reinterpret_cast<const char*>(text),
                                          static_cast<std::size_t>(sqlite3_value_bytes(argv[0])))
                       : std::string_view());
    if (key.rank == 0)
        sqlite3_result_null(context);
    else if (key.rank == 1)
        sqlite3_result_double(context, key.number);
    else
        sqlite3_result_blob(context, key.text.data(), static_cast<int>(key.text.size()),
                            SQLITE_TRANSIENT);
}

std::string uriOf(const std::string& path, bool immutable) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

CellKind kindOfDeclared(const std::string& declared) {
    const std::string t = toUpperAscii(declared);
    for (const char* word : {"INT", "REAL", "FLOA", "DOUB", "NUM", "DEC"})
        if (t.find(word) != std::string::npos)
            return CellKind::Number;
    if (t.find("DATE") != std::string::npos)
        return CellKind::Date;
    if (t.find("BLOB") != std::string::npos)
        return CellKind::Binary;
    return CellKind::Text;
}

// A statement that runs longer than this is stopped: a view can be made to
// compute without end. Counting a view in slices has the same time in all.
constexpr auto kStatementTime = std::chrono::seconds(20);

struct Connection {
    Db db;
    std::string subject;
    mutable std::chrono::steady_clock::time_point deadline;
    static int overdue(void* c) {
        return std::chrono::steady_clock::now() > static_cast<Connection*>(c)->deadline;
    }
    // The time the statements stepped from now on may take.
    void allow(std::chrono::steady_clock::duration time = kStatementTime) const {
        deadline = std::chrono::steady_clock::now() + time;
    }
    Stmt prepare(const std::string& sql) const {
        allow();
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr);
        return Stmt(s);
    }
    Error error(const std::string& table) const {
        return Error{kReadOp, subject + " (" + table + ")", sqlite3_errmsg(db.get())};
    }
};

struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using Value = std::unique_ptr<sqlite3_value, ValueFree>;
using Key = std::vector<Value>;  // one row's key, a value per key column

Key keyOf(sqlite3_stmt* s, std::size_t width) {
    Key key;
    for (std::size_t i = 0; i < width; ++i)
        key.emplace_back(sqlite3_value_dup(sqlite3_column_value(s, static_cast<int>(i))));
    return key;
}

Key copyOf(const Key& key) {
    Key out;
    for (const Value& v : key)
        out.emplace_back(sqlite3_value_dup(v.get()));
    return out;
}

void bindKey(sqlite3_stmt* s, const Key& key) {
    for (std::size_t i = 0; i < key.size(); ++i)
        sqlite3_bind_value(s, static_cast<int>(i) + 1, key[i].get());
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : ", ") + part;
    return out;
}

// How the rows of a table's own order are found again:
//   Rowid  a rowid table, each block from a neighbour's rowid;
//   Key    a table without rowids whose key runs one way, from a
//          neighbour's key;
//   Walk   a view (or a key that runs both ways): one statement stepped
//          from block to block, started again at an offset for a jump.
enum class Paging { Rowid, Key, Walk };

class SqliteGrid : public Grid {
public:
    static Result<std::unique_ptr<Grid>> make(std::shared_ptr<Connection> c, std::string name,
                                              bool view) {
        std::unique_ptr<SqliteGrid> g(new SqliteGrid(std::move(c), std::move(name)));
        if (Status s = g->load(view); !s)
            return s.error();
        return std::unique_ptr<Grid>(std::move(g));
    }

    const std::vector<GridColumn>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return count_; }
    bool counted() const override { return !counting_; }
    std::vector<std::string> notes() const override {
        if (countCut_)
            return {
                fill(_("counting stopped after {1} s"), {std::to_string(kStatementTime.count())})};
        return {};
    }

    void countMore() override {
        if (!counting_)
            return;
        switch (paging_) {
            case Paging::Rowid:
                return countRowids();
            case Paging::Key:
                return countKeys();
            case Paging::Walk:
                return countSteps(kStepSlice);
        }
    }

    Result<std::vector<GridRow>> rows(std::size_t first, std::size_t count) override {
        std::vector<GridRow> out;
        if (first >= count_)
            return out;
        count = std::min(count, count_ - first);
        if (!order_.empty())
            return byRowid(first, count);
        if (paging_ == Paging::Walk || sortColumn_ >= 0)
            return walk(first, count);
        return inKeyOrder(first, count);
    }

    Status sortBy(int column, bool descending) override {
        order_.clear();
        sortColumn_ = -1;
        reader_.reset();
        behind_.clear();
        if (column < 0 || static_cast<std::size_t>(column) >= columns_.size())
            column = seqColumn_;
        if (column < 0)
            return {};
        if (paging_ != Paging::Rowid) {  // no rowid to hold an order by: SQLite sorts once a walk
            sortColumn_ = column;
            descending_ = descending;
            return {};
        }
        Stmt s = c_->prepare("SELECT rowid, " +
                             quoteId(columns_[static_cast<std::size_t>(column)].name) + " FROM " +
                             quoteId(name_) + " ORDER BY rowid");
        if (!s)
            return c_->error(name_);
        SortKeys keys;
        std::vector<std::int64_t> rowids;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            rowids.push_back(sqlite3_column_int64(s.get(), 0));
            keys.add(columnText(s.get(), 1));
        }
        if (rc != SQLITE_DONE)
            return c_->error(name_);
        const auto order = keys.order(descending);
        order_.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order_[i] = rowids[order[i]];
        count_ = order_.size();
        counting_ = false;
        return {};
    }

    // The statement kept for the next block holds a read lock (a writer
    // could not commit) or, on a WAL file, keeps the log from being reset.
    void rest() override { reader_.reset(); }

private:
    SqliteGrid(std::shared_ptr<Connection> c, std::string name)
        : c_(std::move(c)), name_(std::move(name)) {}

    Status load(bool view) {
        Stmt info = c_->prepare("PRAGMA table_info(" + quoteId(name_) + ")");
        if (!info)
            return c_->error(name_);
        int seq = -1;
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            GridColumn column;
            column.name = columnText(info.get(), 1);
            const std::string declared = columnText(info.get(), 2);
            column.type = declared.empty() ? std::string(_("no declared type")) : declared;
            column.kind = kindOfDeclared(declared);
            const bool rowidAlias =
                sqlite3_column_int(info.get(), 5) == 1 && equalsIgnoringCase(declared, "INTEGER");
            if (equalsIgnoringCase(column.name, "seq") && !rowidAlias)
                seq = static_cast<int>(columns_.size());
            columns_.push_back(std::move(column));
        }
        if (columns_.empty())
            return Error{kOpenOp, c_->subject + " (" + name_ + ")", _("it has no columns")};
        const bool hasRowid =
            !view && c_->prepare("SELECT rowid FROM " + quoteId(name_) + " LIMIT 0") != nullptr;
        paging_ = hasRowid ? Paging::Rowid : view ? Paging::Walk : primaryKey();
        if (paging_ == Paging::Rowid) {
            keys_ = {"rowid"};
            collations_ = {""};
        }
        seqColumn_ = seq;
        if (Status s = paging_ == Paging::Rowid ? boundRowids() : startCount(); !s)
            return s;
        // A table with its own order column that is not its key keeps the
        // order of that column.
        return seq >= 0 ? sortBy(seq, false) : Status{};
    }

    // The key of a table without rowids, in the order and collation of its
    // b-tree; Walk when its columns run different ways.
    Paging primaryKey() {
        Stmt list = c_->prepare("SELECT name FROM pragma_index_list(?) WHERE origin = 'pk'");
        if (!list)
            return Paging::Walk;
        sqlite3_bind_text(list.get(), 1, name_.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(list.get()) != SQLITE_ROW)
            return Paging::Walk;
        const std::string index = columnText(list.get(), 0);
        Stmt info = c_->prepare(
            "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key "
            "ORDER BY seqno");
        if (!info)
            return Paging::Walk;
        sqlite3_bind_text(info.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> keys, collations;
        int ways = 0;  // 1 ascending, 2 descending, 3 both
        while (sqlite3_step(info.get()) == SQLITE_ROW) {
            if (sqlite3_column_type(info.get(), 0) == SQLITE_NULL)
                return Paging::Walk;
            keys.push_back(quoteId(columnText(info.get(), 0)));
            collations.push_back(" COLLATE " + quoteId(columnText(info.get(), 2)));
            ways |= sqlite3_column_int(info.get(), 1) ? 2 : 1;
        }
        if (keys.empty() || ways == 3)
            return Paging::Walk;
        keys_ = std::move(keys);
        collations_ = std::move(collations);
        keysDescend_ = ways == 2;
        return Paging::Key;
    }

    // Counting reads every page of a table. Rowids from min to max are a
    // bound found at once: the count starts there and settles a range at a
    // time, where rowids are dense (the rule) already right.
    Status boundRowids() {
        // Each in a query of its own: together they would read the table.
        const std::string from = " FROM " + quoteId(name_) + ")";
        Stmt bounds =
            c_->prepare("SELECT (SELECT min(rowid)" + from + ", (SELECT max(rowid)" + from);
        if (!bounds || sqlite3_step(bounds.get()) != SQLITE_ROW)
            return c_->error(name_);
        minRowid_ = sqlite3_column_int64(bounds.get(), 0);
        maxRowid_ = sqlite3_column_int64(bounds.get(), 1);
        const double span = static_cast<double>(maxRowid_) - static_cast<double>(minRowid_) + 1;
        if (sqlite3_column_type(bounds.get(), 0) == SQLITE_NULL) {
            count_ = 0;
            return {};
        }
        if (span > kMaxEstimate) {
            Stmt n = c_->prepare("SELECT count(*) FROM " + quoteId(name_));
            if (!n || sqlite3_step(n.get()) != SQLITE_ROW)
                return c_->error(name_);
            count_ = static_cast<std::size_t>(
                std::max<sqlite3_int64>(0, sqlite3_column_int64(n.get(), 0)));
            return {};
        }
        count_ = static_cast<std::size_t>(maxRowid_ - minRowid_ + 1);
        countFrom_ = minRowid_;
        counting_ = true;
        if (span <= static_cast<double>(kCountSpan))
            countRowids();  // a small table is counted at once
        return {};
    }

    // With no bound to start from, the count grows from the rows found so
    // far; the first of them are found at once.
    Status startCount() {
        count_ = 0;
        counting_ = true;
        if (paging_ == Paging::Walk) {
            counter_ = c_->prepare("SELECT 1 FROM " + quoteId(name_));
            if (!counter_)
                return c_->error(name_);
            countSteps(kFirstSteps);
        } else {
            countKeys();
        }
        if (countError_)
            return *countError_;
        return {};
    }

    // One range of rowids counted; the rowids not there come off the count.
    void countRowids() {
        const std::int64_t to = std::min(maxRowid_, countFrom_ + (kCountSpan - 1));
        Stmt s = c_->prepare("SELECT count(*) FROM " + quoteId(name_) +
                             " WHERE rowid >= ? AND rowid <= ?");
        if (!s) {
            counting_ = false;
            return;
        }
        sqlite3_bind_int64(s.get(), 1, countFrom_);
        sqlite3_bind_int64(s.get(), 2, to);
        if (sqlite3_step(s.get()) != SQLITE_ROW) {
            // Locked past the busy wait: the count stays an upper bound
            // rather than the window waiting again at every pass.
            counting_ = false;
            return;
        }
        const auto present = static_cast<std::size_t>(sqlite3_column_int64(s.get(), 0));
        const auto span = static_cast<std::size_t>(to - countFrom_ + 1);
        count_ -= std::min(count_, span - std::min(span, present));
        if (to >= maxRowid_)
            counting_ = false;
        else
            countFrom_ = to + 1;
    }

    // The key's columns in its b-tree's order and collation; the collation
    // goes on the values compared, where SQLite still finds the b-tree.
    std::string keyOrder(bool back) const {
        const bool down = keysDescend_ != back;
        std::string out;
        for (std::size_t i = 0; i < keys_.size(); ++i)
            out += (i ? ", " : "") + keys_[i] + collations_[i] + (down ? " DESC" : "");
        return out;
    }

    // "(a, b) > (?1, ?2)" from a key on, in the key's own order (or back
    // from it).
    std::string keyed(const char* select, bool after, bool back) const {
        std::string sql = std::string("SELECT ") + select + " FROM " + quoteId(name_);
        if (after) {
            std::string marks;
            for (std::size_t i = 0; i < keys_.size(); ++i)
                marks += (i ? ", ?" : "?") + std::to_string(i + 1) + collations_[i];
            sql += " WHERE (" + joined(keys_) + ") " + (keysDescend_ != back ? "<" : ">") + " (" +
                   marks + ")";
        }
        return sql + " ORDER BY " + keyOrder(back);
    }

    // The keys a span on, each slice from the last: no slice reads the
    // rows before it again.
    void countKeys() {
        const bool after = !countKey_.empty();
        Stmt s = c_->prepare(keyed(joined(keys_).c_str(), after, false) + " LIMIT 1 OFFSET " +
                             std::to_string(kKeySpan - 1));
        if (!s)
            return stopCounting(true);
        bindKey(s.get(), countKey_);
        const int rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            count_ += kKeySpan;
            countKey_ = keyOf(s.get(), keys_.size());
            return;
        }
        if (rc != SQLITE_DONE)
            return stopCounting(true);
        Stmt rest = c_->prepare("SELECT count(*) FROM (" + keyed("1", after, false) + ")");
        if (!rest)
            return stopCounting(true);
        bindKey(rest.get(), countKey_);
        if (sqlite3_step(rest.get()) != SQLITE_ROW)
            return stopCounting(true);
        count_ += static_cast<std::size_t>(sqlite3_column_int64(rest.get(), 0));
        stopCounting(false);
    }

    // Steps the counting statement for a few milliseconds (or `most` rows),
    // all the slices together within the statement time.
    void countSteps(std::size_t most) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        c_->allow(kStatementTime - countTime_);
        int rc = SQLITE_ROW;
        for (std::size_t n = 0; n < most; ++n) {
            if ((rc = sqlite3_step(counter_.get())) != SQLITE_ROW)
                break;
            ++count_;
            if (n % 64 == 63 && Clock::now() - start > kSlice)
                break;
        }
        countTime_ += Clock::now() - start;
        if (rc == SQLITE_DONE) {
            stopCounting(false);
        } else if (rc != SQLITE_ROW) {
            countCut_ = (sqlite3_errcode(c_->db.get()) & 0xFF) == SQLITE_INTERRUPT;
            stopCounting(!countCut_);
        }
    }

    void stopCounting(bool failed) {
        if (failed)
            countError_ = c_->error(name_);
        counting_ = false;
        counter_.reset();
        countKey_.clear();
    }

    // Rows of one statement, the first `skip` columns (the key) left out.
    Result<std::vector<GridRow>> collect(sqlite3_stmt* s, std::size_t skip,
                                         std::vector<Key>* keys) {
        std::vector<GridRow> out;
        const int width = sqlite3_column_count(s);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            GridRow& row = out.emplace_back();
            for (int i = static_cast<int>(skip); i < width; ++i)
                row.push_back(columnText(s, i));
            if (keys)
                keys->push_back(keyOf(s, skip));
        }
        if (rc != SQLITE_DONE)
            return c_->error(name_);
        return out;
    }

    // The table's own order by its key: each block goes on from a
    // neighbour's key where one was read, so that scrolling never counts
    // rows from the start again.
    Result<std::vector<GridRow>> inKeyOrder(std::size_t first, std::size_t count) {
        const std::string select = joined(keys_) + ", *";
        Stmt s;
        bool reversed = false;
        const Key* from = nullptr;
        if (auto before = keyAt_.find(first - 1); first > 0 && before != keyAt_.end()) {
            s = c_->prepare(keyed(select.c_str(), true, false) + " LIMIT :n");
            from = &before->second;
        } else if (auto after = keyAt_.find(first + count); after != keyAt_.end()) {
            s = c_->prepare(keyed(select.c_str(), true, true) + " LIMIT :n");
            from = &after->second;
            reversed = true;
        } else if (!counting_ && first + count >= count_) {
            // The last rows, as a view shows them after a jump to the end.
            s = c_->prepare(keyed(select.c_str(), false, true) + " LIMIT :n");
            reversed = true;
        } else {
            s = c_->prepare(keyed(select.c_str(), false, false) + " LIMIT :n OFFSET :skip");
            if (s)
                sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_index(s.get(), ":skip"),
                                   static_cast<sqlite3_int64>(first));
        }
        if (!s)
            return c_->error(name_);
        if (from)
            bindKey(s.get(), *from);
        sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_index(s.get(), ":n"),
                           static_cast<sqlite3_int64>(count));
        std::vector<Key> keys;
        auto rows = collect(s.get(), keys_.size(), &keys);
        if (!rows)
            return rows;
        if (reversed) {
            std::reverse(rows.value().begin(), rows.value().end());
            std::reverse(keys.begin(), keys.end());
        }
        if (!keys.empty()) {
            keyAt_[first + keys.size() - 1] = copyOf(keys.back());
            keyAt_[first] = std::move(keys.front());
        }
        return rows;
    }

    // One statement stepped block after block; a block before the one it
    // stands at starts it again at an offset a little before the block,
    // the rows on the way kept: scrolling up from a jump finds them there.
    Result<std::vector<GridRow>> walk(std::size_t first, std::size_t count) {
        if (first >= behindFirst_ && first + count <= behindFirst_ + behind_.size()) {
            const auto from = behind_.begin() + static_cast<long>(first - behindFirst_);
            return std::vector<GridRow>(from, from + static_cast<long>(count));
        }
        const bool jump = !reader_ || readerAt_ > first || first - readerAt_ > count;
        // Far ahead an offset is found faster than by stepping the rows
        // there one at a time (by about a third).
        const bool farAhead = reader_ && readerAt_ <= first && first - readerAt_ > kBehindRows &&
                              (first - readerAt_) / 3 > first / 4;
        if (!reader_ || readerAt_ > first || farAhead) {
            std::string sql = "SELECT * FROM " + quoteId(name_);
            if (sortColumn_ >= 0) {
                sql += " ORDER BY trovix_sort_key(" +
                       quoteId(columns_[static_cast<std::size_t>(sortColumn_)].name) + ")" +
                       (descending_ ? " DESC" : "");
                if (paging_ != Paging::Walk)
                    sql += ", " + keyOrder(false);
            }
            reader_ = c_->prepare(sql + " LIMIT -1 OFFSET ?");
            if (!reader_)
                return c_->error(name_);
            readerAt_ = first - std::min(first, kBehindRows);
            sqlite3_bind_int64(reader_.get(), 1, static_cast<sqlite3_int64>(readerAt_));
        }
        if (jump) {
            behind_.clear();
            behindFirst_ = std::max(readerAt_, first - std::min(first, kBehindRows));
            behindBytes_ = 0;
            keepBehind_ = true;
        }
        c_->allow();
        std::vector<GridRow> out;
        const int width = sqlite3_column_count(reader_.get());
        int rc = SQLITE_ROW;
        while (readerAt_ < first + count && (rc = sqlite3_step(reader_.get())) == SQLITE_ROW) {
            if (readerAt_++ < first && (!keepBehind_ || readerAt_ <= behindFirst_))
                continue;
            GridRow row;
            std::size_t bytes = 0;
            for (int i = 0; i < width; ++i) {
                row.push_back(columnText(reader_.get(), i));
                bytes += sizeof(std::string) + row.back().size();
            }
            if (readerAt_ > first) {
                out.push_back(std::move(row));
            } else if (behindBytes_ + bytes > kBehindBytes) {
                keepBehind_ = false;  // rows too large to keep many: each jump walks again
                behind_.clear();
            } else {
                behind_.push_back(std::move(row));
                behindBytes_ += bytes;
            }
        }
        keepBehind_ = false;  // rows read on in order go to the view, not here
        if (rc == SQLITE_ROW)
            return out;
        if (rc != SQLITE_DONE) {
            Error e = c_->error(name_);
            reader_.reset();
            return e;
        }
        // The end of the rows: while counting, their count is known now.
        reader_.reset();
        if (counting_ && paging_ == Paging::Walk) {
            count_ = std::max(count_, readerAt_);
            stopCounting(false);
        }
        return out;
    }

    Result<std::vector<GridRow>> byRowid(std::size_t first, std::size_t count) {
        Stmt s = c_->prepare("SELECT * FROM " + quoteId(name_) + " WHERE rowid = ?");
        if (!s)
            return c_->error(name_);
        std::vector<GridRow> out;
        for (std::size_t i = first; i < first + count && i < order_.size(); ++i) {
            sqlite3_reset(s.get());
            sqlite3_bind_int64(s.get(), 1, order_[i]);
            auto one = collect(s.get(), 0, nullptr);
            if (!one)
                return one;
            // A row deleted since the sort shows empty.
            out.push_back(one->empty() ? GridRow(columns_.size()) : one->front());
        }
        return out;
    }

    std::shared_ptr<Connection> c_;
    std::string name_;
    std::vector<GridColumn> columns_;
    Paging paging_ = Paging::Walk;
    std::vector<std::string> keys_;        // key columns as SQL, rowid or the primary key
    std::vector<std::string> collations_;  // " COLLATE ..." of each, or none
    bool keysDescend_ = false;
    std::size_t count_ = 0;
    int seqColumn_ = -1, sortColumn_ = -1;
    bool descending_ = false;
    // Rowids spread wider than this are counted at once instead.
    static constexpr double kMaxEstimate = 64.0 * 1024 * 1024;
    static constexpr std::int64_t kCountSpan = 128 * 1024;
    static constexpr std::size_t kKeySpan = 16 * 1024;
    static constexpr std::size_t kFirstSteps = 4096, kStepSlice = std::size_t(1) << 30;
    static constexpr auto kSlice = std::chrono::milliseconds(4);
    bool counting_ = false, countCut_ = false;
    std::int64_t minRowid_ = 0, maxRowid_ = 0, countFrom_ = 0;
    Key countKey_;  // the last key counted
    Stmt counter_;  // stepped to count a view
    std::chrono::steady_clock::duration countTime_{};
    std::optional<Error> countError_;  // why counting stopped short
    Stmt reader_;                      // stands at row readerAt_
    std::size_t readerAt_ = 0;
    static constexpr std::size_t kBehindRows = 4096, kBehindBytes = 8u << 20;
    std::vector<GridRow> behind_;  // rows from behindFirst_ on, passed by the last jump
    std::size_t behindFirst_ = 0, behindBytes_ = 0;
    bool keepBehind_ = false;
    std::map<std::size_t, Key> keyAt_;  // keys at positions read, natural order
    std::vector<std::int64_t> order_;   // rowids in sorted order
};

class SqliteDocument : public TableDocument {
public:
    explicit SqliteDocument(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

    Status load() {
        Stmt s = c_->prepare(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
            "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type = 'view', rowid");
        if (!s)
            return unreadable();
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            tables_.push_back(columnText(s.get(), 0));
            views_.push_back(columnText(s.get(), 1) == "view");
            names_.push_back(views_.back() ? viewName(tables_.back()) : tables_.back());
        }
        if (rc != SQLITE_DONE)
            return unreadable();
        if (tables_.empty())
            return Error{kOpenOp, c_->subject, _("an SQLite file that holds no table")};
        return {};
    }

    std::string kind() const override { return "SQLite"; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t table) override {
        if (table >= tables_.size())
            return Error{kOpenOp, c_->subject, _("no such table")};
        return SqliteGrid::make(c_, tables_[table], views_[table]);
    }

private:
    // A file another program keeps locked is sound, only busy.
    Error unreadable() const {
        const int code = sqlite3_errcode(c_->db.get()) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return Error{kOpenOp, c_->subject, _("another program keeps it locked; try again")};
        // Rolling the journal back would write the file.
        if (sqlite3_extended_errcode(c_->db.get()) == SQLITE_READONLY_ROLLBACK)
            return Error{kOpenOp, c_->subject,
                         _("a change to it was cut short and its journal is still beside it; it "
                           "opens once the program that writes it has opened it again")};
        return Error{kOpenOp, c_->subject,
                     fill(_("not a readable SQLite file: {1}"), {sqlite3_errmsg(c_->db.get())})};
    }

    std::shared_ptr<Connection> c_;
    std::vector<std::string> tables_, names_;
    std::vector<bool> views_;
};

}  // namespace

Result<std::unique_ptr<TableDocument>> sqliteDocument(const std::string& hostPath,
                                                      const std::string& subject, bool walMode) {
    // A read-only connection to a WAL file makes the -wal and -shm files and
    // cannot remove them; with no writer at work (no -wal file) the file is
    // read as unchanging instead, which makes none.
    const bool immutable = walMode && ::access((hostPath + "-wal").c_str(), F_OK) != 0;
    auto c = std::make_shared<Connection>();
    c->subject = subject;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uriOf(hostPath, immutable).c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    c->db.reset(raw);
    if (rc != SQLITE_OK)
        return Error{kOpenOp, subject, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)};
    sqlite3_busy_timeout(raw, 2000);
    sqlite3_progress_handler(raw, 100000, &Connection::overdue, c.get());
    sqlite3_exec(raw, "PRAGMA query_only = 1; PRAGMA trusted_schema = 0", nullptr, nullptr,
                 nullptr);
    sqlite3_create_function(raw, "trovix_sort_key", 1,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            sortKeyFunction, nullptr, nullptr);
    auto doc = std::make_unique<SqliteDocument>(c);
    if (Status s = doc->load(); !s)
        return s.error();
    return std::unique_ptr<TableDocument>(std::move(doc));
}

}  // namespace trovix::detail
