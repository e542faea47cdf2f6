// The tables and views of an SQLite file as grids: a table's columns, the
// way its rows are found again and counted, and its order.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

#include "host/core/base/translate.h"
#include "host/core/documents/kinds.h"
#include "host/core/documents/sqlite_counting.h"
#include "host/core/grid/sort.h"
#include "host/core/text/text.h"

namespace trovix::detail {

namespace {

// The tables a chooser offers, at most, and the longest name it takes.
constexpr std::size_t kTablesListed = 10000;
constexpr std::size_t kNameBytes = 4096;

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
                                              bool view);

    const std::vector<GridColumn>& columns() const override { return columns_; }
    std::size_t rowCount() const override { return counter_->count(); }
    bool counted() const override { return counter_->counted(); }
    std::vector<std::string> notes() const override {
        if (!counter_->note().empty())
            return {counter_->note()};
        if (counter_->error())
            return {counter_->error()->reason};
        return {};
    }
    void countMore() override { counter_->more(); }

    Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes) override;
    Status sortBy(int column, bool descending) override;
    int sortColumn() const override { return sortedBy_; }
    // The statement kept for the next block holds a read lock (a writer
    // could not commit) or, on a WAL file, keeps the log from being reset.
    void rest() override { walk_.rest(); }

private:
    SqliteGrid(std::shared_ptr<Connection> c, std::string name)
        : c_(std::move(c)),
          name_(std::move(name)),
          walk_(*c_, quoteId(name_), ""),
          sorted_(*c_, quoteId(name_), "", 0) {}

    Status load(bool view);
    Status readColumns();
    Paging primaryKey(TableKey& key);
    Result<GridBlock> walkAndSettle(std::size_t first, std::size_t count, std::size_t bytes);
    Status sortInto(int column, bool descending);
    Status sortByRowid(int column, bool descending);

    std::shared_ptr<Connection> c_;
    std::string name_;
    std::vector<GridColumn> columns_;
    int seqColumn_ = -1;
    Paging paging_ = Paging::Walk;
    std::unique_ptr<KeyPages> keyed_;
    std::unique_ptr<RowCounter> counter_;
    Walk walk_;
    RowidOrder sorted_;
    int sortColumn_ = -1;  // of the walk, where SQLite sorts
    int sortedBy_ = -1;    // as asked: -1 for the table's own order
};

Result<std::unique_ptr<Grid>> SqliteGrid::make(std::shared_ptr<Connection> c, std::string name,
                                               bool view) {
    std::unique_ptr<SqliteGrid> g(new SqliteGrid(std::move(c), std::move(name)));
    if (Status s = g->load(view); !s)
        return s.error();
    return std::unique_ptr<Grid>(std::move(g));
}

Status SqliteGrid::load(bool view) {
    if (Status s = readColumns(); !s)
        return s;
    const std::string table = quoteId(name_);
    const std::string cells = boundedCells(columns_, c_->limits().cellBytes);
    walk_ = Walk(*c_, table, cells);
    sorted_ = RowidOrder(*c_, table, cells, columns_.size());
    const bool hasRowid =
        !view && c_->prepare("SELECT rowid FROM " + table + " LIMIT 0") != nullptr;
    TableKey key{table, {"rowid"}, {""}, false};
    paging_ = hasRowid ? Paging::Rowid : view ? Paging::Walk : primaryKey(key);
    if (paging_ == Paging::Rowid) {
        auto counter = RowidCount::make(*c_, table);
        if (!counter)
            return counter.error();
        counter_ = std::move(counter).value();
    } else if (paging_ == Paging::Key) {
        counter_ = std::make_unique<KeyCount>(*c_, key);
        counter_->more();
    } else {
        auto steps = std::make_unique<StepCount>(*c_, table);
        steps->start();
        counter_ = std::move(steps);
    }
    if (counter_->error())
        return *counter_->error();
    if (paging_ != Paging::Walk)
        keyed_ = std::make_unique<KeyPages>(*c_, key, cells);
    // A table with its own order column that is not its key keeps the
    // order of that column.
    return seqColumn_ >= 0 ? sortInto(seqColumn_, false) : Status{};
}

Status SqliteGrid::readColumns() {
    Stmt info = c_->prepare("PRAGMA table_info(" + quoteId(name_) + ")");
    if (!info)
        return c_->error(name_);
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        GridColumn column;
        column.name = plainText(info.get(), 1);
        const std::string declared = plainText(info.get(), 2);
        column.type = declared.empty() ? std::string(_("no declared type")) : declared;
        column.kind = kindOfDeclared(declared);
        const bool rowidAlias =
            sqlite3_column_int(info.get(), 5) == 1 && equalsIgnoringCase(declared, "INTEGER");
        if (equalsIgnoringCase(column.name, "seq") && !rowidAlias)
            seqColumn_ = static_cast<int>(columns_.size());
        columns_.push_back(std::move(column));
    }
    if (columns_.empty())
        return Error{kOpenOp, c_->subject() + " (" + name_ + ")", _("it has no columns")};
    return {};
}

// The key of a table without rowids, in the order and collation of its
// b-tree; Walk when its columns run different ways.
Paging SqliteGrid::primaryKey(TableKey& key) {
    Stmt list = c_->prepare("SELECT name FROM pragma_index_list(?) WHERE origin = 'pk'");
    if (!list)
        return Paging::Walk;
    sqlite3_bind_text(list.get(), 1, name_.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(list.get()) != SQLITE_ROW)
        return Paging::Walk;
    const std::string index = plainText(list.get(), 0);
    Stmt info = c_->prepare(
        "SELECT name, \"desc\", coll FROM pragma_index_xinfo(?) WHERE key ORDER BY seqno");
    if (!info)
        return Paging::Walk;
    sqlite3_bind_text(info.get(), 1, index.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> keys, collations;
    int ways = 0;  // 1 ascending, 2 descending, 3 both
    while (sqlite3_step(info.get()) == SQLITE_ROW) {
        if (sqlite3_column_type(info.get(), 0) == SQLITE_NULL)
            return Paging::Walk;
        keys.push_back(quoteId(plainText(info.get(), 0)));
        collations.push_back(" COLLATE " + quoteId(plainText(info.get(), 2)));
        ways |= sqlite3_column_int(info.get(), 1) ? 2 : 1;
    }
    if (keys.empty() || ways == 3)
        return Paging::Walk;
    key.columns = std::move(keys);
    key.collations = std::move(collations);
    key.descending = ways == 2;
    return Paging::Key;
}

Result<GridBlock> SqliteGrid::read(std::size_t first, std::size_t count, std::size_t bytes) {
    if (Status same = c_->unchanged(); !same)
        return same.error();
    GridBlock none;
    none.first = first;
    if (first >= rowCount())
        return none;
    count = std::min(count, rowCount() - first);
    if (!sorted_.empty())
        return sorted_.read(first, count, bytes);
    if (paging_ == Paging::Walk || sortColumn_ >= 0)
        return walkAndSettle(first, count, bytes);
    return keyed_->read(first, count, bytes, counted() && first + count >= rowCount());
}

// The walk that reaches the end of a view has counted it. One that SQLite
// could not sort (too large, too long) goes back to the table's own order,
// rather than sorting again in vain at every block.
Result<GridBlock> SqliteGrid::walkAndSettle(std::size_t first, std::size_t count,
                                            std::size_t bytes) {
    auto block = walk_.read(first, count, bytes);
    if (block && walk_.atEnd() && !counted() && paging_ == Paging::Walk)
        counter_->settle(std::max(counter_->count(), walk_.position()));
    if (!block && sortColumn_ >= 0 && !c_->stopped()) {
        Error unsorted = block.error();
        unsorted.op = N_("Cannot sort table");
        sortBy(-1, false);
        return unsorted;
    }
    return block;
}

Status SqliteGrid::sortBy(int column, bool descending) {
    const bool asked = column >= 0 && static_cast<std::size_t>(column) < columns_.size();
    Status sorted = sortInto(asked ? column : seqColumn_, descending);
    if (sorted)
        sortedBy_ = asked ? column : -1;
    return sorted;
}

Status SqliteGrid::sortInto(int column, bool descending) {
    if (column < 0) {
        sorted_.clear();
        sortColumn_ = -1;
        walk_.orderBy("");
        return {};
    }
    if (paging_ == Paging::Rowid) {
        Status ours = sortByRowid(column, descending);
        if (ours || c_->stopped() || ours.error().op != "Cannot sort table")
            return ours;
    }
    // No rowid to hold an order by, or too many rows for ours: SQLite sorts
    // once a walk, in its bounded memory.
    std::string order = "trovix_sort_key(" +
                        quoteId(columns_[static_cast<std::size_t>(column)].name) + ")" +
                        (descending ? " DESC" : "");
    if (keyed_)
        order += ", " + keyed_->key().order(false);
    sorted_.clear();
    sortColumn_ = column;
    walk_.orderBy(order);
    return {};
}

// A rowid table sorted by us: the column read once, its keys ordered, the
// rowids kept in that order; more than the sort's bytes is a Cannot sort.
Status SqliteGrid::sortByRowid(int column, bool descending) {
    if (Status same = c_->unchanged(); !same)
        return same;
    const auto tooMany = Error{N_("Cannot sort table"), name_, _("too many rows")};
    const std::size_t budget = c_->limits().sortBytes;
    if (rowCount() * (sizeof(std::int64_t) * 2 + 24) > budget)
        return tooMany;
    Stmt s = c_->prepare(
        "SELECT rowid, trovix_cell(" + quoteId(columns_[static_cast<std::size_t>(column)].name) +
        ", " + std::to_string(kSortTextBytes) + ") FROM " + quoteId(name_) + " ORDER BY rowid");
    if (!s)
        return c_->error(name_);
    SortKeys keys;
    std::vector<std::int64_t> rowids;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        rowids.push_back(sqlite3_column_int64(s.get(), 0));
        keys.add(readRow(s.get(), 1).cells[0]);
        if ((rowids.size() & 4095) == 0 &&
            keys.bytes() + rowids.capacity() * sizeof(std::int64_t) * 2 > budget)
            return tooMany;
    }
    if (rc != SQLITE_DONE)
        return c_->error(name_);
    const auto order = keys.order(descending);
    std::vector<std::int64_t> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = rowids[order[i]];
    sorted_.set(std::move(sorted));
    sortColumn_ = -1;
    walk_.orderBy("");
    counter_->settle(sorted_.size());  // a sort counts every row: the count is exact from here
    return {};
}

class SqliteDocument : public TableDocument {
public:
    SqliteDocument(std::shared_ptr<Connection> c, DocumentOrigin origin)
        : c_(std::move(c)), origin_(std::move(origin)) {}

    Status load() {
        Stmt s = c_->prepare(
            "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
            "LIKE 'sqlite\\_%' ESCAPE '\\' AND length(CAST(name AS BLOB)) <= " +
            std::to_string(kNameBytes) + " ORDER BY type = 'view', rowid LIMIT " +
            std::to_string(kTablesListed));
        if (!s)
            return unreadable();
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            tables_.push_back(plainText(s.get(), 0));
            views_.push_back(plainText(s.get(), 1) == "view");
            names_.push_back(views_.back() ? viewName(tables_.back()) : tables_.back());
        }
        if (rc != SQLITE_DONE)
            return unreadable();
        if (tables_.empty())
            return Error{kOpenOp, c_->subject(), _("an SQLite file that holds no table")};
        return {};
    }

    std::string kind() const override { return "SQLite"; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t table) override {
        if (table >= tables_.size())
            return Error{kOpenOp, c_->subject(), _("no such table")};
        if (Status same = c_->unchanged(); !same)
            return same.error();
        return SqliteGrid::make(c_, tables_[table], views_[table]);
    }
    void watch(const StopSignal* stop) override { c_->watch(stop); }
    Result<std::unique_ptr<TableDocument>> openAgain() const override {
        return openTableDocument(origin_.hostPath, origin_.subject, origin_.limits);
    }

private:
    // A file another program keeps locked is sound, only busy.
    Error unreadable() const {
        const int code = sqlite3_errcode(c_->db()) & 0xFF;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            return Error{kOpenOp, c_->subject(), _("another program keeps it locked; try again")};
        // Rolling the journal back would write the file.
        if (sqlite3_extended_errcode(c_->db()) == SQLITE_READONLY_ROLLBACK)
            return Error{kOpenOp, c_->subject(),
                         _("a change to it was cut short and its journal is still beside it; it "
                           "opens once the program that writes it has opened it again")};
        return Error{kOpenOp, c_->subject(),
                     fill(_("not a readable SQLite file: {1}"), {sqlite3_errmsg(c_->db())})};
    }

    std::shared_ptr<Connection> c_;
    DocumentOrigin origin_;
    std::vector<std::string> tables_, names_;
    std::vector<bool> views_;
};

}  // namespace

Result<std::unique_ptr<TableDocument>> sqliteDocument(const DocumentOrigin& origin, bool walMode) {
    auto c = Connection::open(origin.hostPath, origin.subject, origin.limits, walMode);
    if (!c)
        return c.error();
    auto doc = std::make_unique<SqliteDocument>(std::move(c).value(), origin);
    if (Status s = doc->load(); !s)
        return s.error();
    return std::unique_ptr<TableDocument>(std::move(doc));
}

}  // namespace trovix::detail
