// A dBASE file as a grid: deleted records left out, found a slice at a
// time, so that the first rows show before the rest of the file is read.
#include <algorithm>

#include "host/core/base/translate.h"
#include "host/core/documents/kinds.h"
#include "host/core/grid/sort.h"

namespace trovix::detail {

namespace {

constexpr const char* kReadOp = N_("Cannot read table");
// Deletion flags are read this many bytes of records at a time.
constexpr std::size_t kScanBytes = 1 << 20;
// Chunks whose live records are kept in memory for finding rows.
constexpr std::size_t kChunksKept = 4;

// Shows the live records of a dBASE file as rows. Rows count what is shown, records count from the
// file's start, and recordOf turns one into the other. Until a sort, it relies on scan, which goes
// through the file chunk by chunk and notes in liveBefore_ how many live records precede each
// chunk; after a sort, order_ gives the record directly. Deleted records found later lie behind
// the rows already found, so those rows keep their numbers.
class DbaseGrid : public Grid {
public:
    DbaseGrid(std::unique_ptr<DbaseFile> file, std::string memoNote, const ReadLimits& limits,
              std::shared_ptr<const StopSignal*> stop)
        : file_(std::move(file)),
          memoNote_(std::move(memoNote)),
          limits_(limits),
          stop_(std::move(stop)),
          chunk_(static_cast<std::uint32_t>(
              std::max<std::size_t>(1, kScanBytes / file_->recordLength()))) {
        // System fields get no column, so column and field numbers can differ: with field 1 of
        // three a system field, shown_ is {0, 2} and column 1 reads field 2.
        const auto& fields = file_->fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].system)
                continue;
            shown_.push_back(i);
            columns_.push_back({fields[i].name,
                                DbaseFile::typeText(fields[i], file_->visualFoxPro()),
                                DbaseFile::kindOf(fields[i], file_->visualFoxPro())});
        }
        count_ = file_->recordCount();
    }

    const std::vector<GridColumn>& columns() const override { return columns_; }
    // Records not scanned yet count as live, so this is an upper bound that shrinks as deleted
    // ones turn up, and is exact once counted() is true.
    std::size_t rowCount() const override { return count_ - deleted_; }
    bool counted() const override { return scanned_ >= count_; }
    void countMore() override { scan(); }

    Result<GridBlock> read(std::size_t first, std::size_t count, std::size_t bytes) override {
        GridBlock block;
        block.first = first;
        // Records of one run of rows lie one after the other unless sorted;
        // each such run is one read, of no more records than the bytes allow.
        const std::size_t length = file_->recordLength();
        // At least one record, even where it is longer than the bytes allowed. With 65536 bytes
        // and records of 100, a run is at most 655 records.
        const std::size_t most = std::max<std::size_t>(1, bytes / length);
        std::string records;
        std::size_t row = first;
        while (row < first + count && (block.rows.empty() || block.bytes < bytes)) {
            if (stopped())
                return stoppedError();
            // Must come before the tests on rowCount(): looking up the row may scan further and
            // lower the count below it.
            const std::uint32_t record = recordOf(row);
            if (!scanError_.empty() && row >= rowCount())
                return Error{kReadOp, file_->subject(), scanError_};
            if (row >= rowCount())
                break;
            std::size_t run = 1;
            // A run grows while the next row is also the next record. Sorted records 5, 6, 7, 2
            // take two reads: three records from 5, then one from 2.
            while (run < most && row + run < first + count && row + run < rowCount() &&
                   recordOf(row + run) == record + run)
                ++run;
            Status read = file_->readRecords(record, static_cast<std::uint32_t>(run), records);
            if (!read)
                return read.error();
            // Goes by the bytes that came, since the file may end inside the run. The first row is
            // added whatever its size, so a call can get past a very large row.
            for (std::size_t i = 0; i < run && (i + 1) * length <= records.size() &&
                                    (block.rows.empty() || block.bytes < bytes);
                 ++i)
                addRow(block, std::string_view(records).substr(i * length, length));
            row += run;
        }
        return block;
    }

    int sortColumn() const override { return sortedBy_; }
    Status sortBy(int column, bool descending) override {
        // Any column out of range, such as -1, brings back the order of the file.
        if (column < 0 || static_cast<std::size_t>(column) >= shown_.size()) {
            order_.clear();
            sortedBy_ = -1;
            return {};
        }
        // The size test and the reserves below need the exact row count. A failing scan also ends
        // this loop, as it sets the count to what was scanned.
        while (!counted()) {
            if (stopped())
                return stoppedError();
            scan();
        }
        if (!scanError_.empty())
            return Error{kReadOp, file_->subject(), scanError_};
        // A first estimate of 36 bytes a row (3 * 4 + 24) refuses a large table before its records
        // are read. With a limit of 64 MB, 1864135 rows pass and one more does not. The test
        // inside the loop then measures the keys as they really are.
        if (rowCount() * (sizeof(std::uint32_t) * 3 + 24) > limits_.sortBytes)
            return tooLargeToSort();
        SortKeys keys;
        std::vector<std::uint32_t> records;
        keys.reserve(rowCount());
        records.reserve(rowCount());
        const std::size_t length = file_->recordLength();
        std::string bytes;
        for (std::uint32_t at = 0; at < count_; at += chunk_) {
            if (stopped())
                return stoppedError();
            Status read = file_->readRecords(at, chunk_, bytes);
            if (!read)
                return read;
            for (std::size_t i = 0; (i + 1) * length <= bytes.size(); ++i) {
                const std::string_view record = std::string_view(bytes).substr(i * length, length);
                if (DbaseFile::isDeleted(record))
                    continue;
                // `records` and `keys` grow in step: the key at position k belongs to records[k].
                records.push_back(at + static_cast<std::uint32_t>(i));
                keys.add(
                    file_->cell(record, shown_[static_cast<std::size_t>(column)], kSortTextBytes));
            }
            if (keys.bytes() + records.capacity() * sizeof(std::uint32_t) > limits_.sortBytes)
                return tooLargeToSort();
        }
        const auto order = keys.order(descending);
        std::vector<std::uint32_t> sorted(order.size());
        // `order` holds positions, not records: with records {0, 2, 5} and order {2, 0, 1}, sorted
        // becomes {5, 0, 2}.
        for (std::size_t i = 0; i < order.size(); ++i)
            sorted[i] = records[order[i]];
        // Set only now, so a sort that was stopped or failed leaves the former order and its
        // column standing.
        order_ = std::move(sorted);
        sortedBy_ = column;
        return {};
    }

    std::size_t hiddenCount() const override { return deleted_; }
    std::vector<std::string> notes() const override {
        std::vector<std::string> out;
        out.push_back(file_->kind() + ", " + file_->codePage());
        if (!memoNote_.empty())
            out.push_back(memoNote_);
        if (!scanError_.empty())
            out.push_back(scanError_);
        return out;
    }

private:
    // Two steps: stop_ points to a cell shared with the document, and the signal in that cell is
    // null while none is watched.
    bool stopped() const { return *stop_ && (*stop_)->raised(); }
    Error stoppedError() const { return Error{kReadOp, file_->subject(), _("stopped")}; }
    Error tooLargeToSort() const {
        return Error{N_("Cannot sort table"), file_->subject(),
                     fill(_("it holds too many rows to sort in {1} MB"),
                          {std::to_string(limits_.sortBytes >> 20)})};
    }

    void addRow(GridBlock& block, std::string_view record) const {
        GridRow& row = block.rows.emplace_back();
        row.reserve(shown_.size());
        const auto at = static_cast<std::uint32_t>(block.rows.size() - 1);
        for (std::size_t c = 0; c < shown_.size(); ++c) {
            std::uint64_t whole = 0;
            row.push_back(file_->cell(record, shown_[c], limits_.cellBytes, &whole));
            // `whole` receives the full size of the cell. Where the text kept is of another size,
            // the cut is noted by row within this block and by grid column, not by field.
            if (whole != row.back().size())
                block.cuts.push_back({at, static_cast<std::uint32_t>(c), whole});
            block.bytes += row.back().size();
        }
    }

    // The record shown as `row`, the flags read as far as needed. Past the
    // first deleted record a row is found by the live records counted
    // before each chunk, then among the live records of its chunk.
    std::uint32_t recordOf(std::size_t row) {
        // An empty order_ means unsorted.
        if (!order_.empty())
            return row < order_.size() ? order_[row] : 0;
        // scanned_ - deleted_ is the number of live records found so far. With 100 scanned and 10
        // of them deleted, rows 0 to 89 are known and row 90 needs another scan.
        while (!counted() && scanned_ - deleted_ <= row)
            scan();
        if (deleted_ == 0 || row >= rowCount())
            return static_cast<std::uint32_t>(row);
        // The chunk wanted is the last one with no more than `row` live records before it. With
        // liveBefore_ {0, 90, 90, 190}, row 90 falls in chunk 2, as chunk 1 holds deleted records
        // only. The first entry is 0, so stepping back by one cannot go below the first chunk.
        const auto after = std::upper_bound(liveBefore_.begin(), liveBefore_.end(), row);
        const std::size_t chunk = static_cast<std::size_t>(after - liveBefore_.begin()) - 1;
        const std::vector<std::uint32_t>& live = liveOf(chunk);
        const std::size_t at = row - liveBefore_[chunk];
        return at < live.size() ? live[at] : 0;
    }

    // The live records of one chunk, read again when not kept.
    const std::vector<std::uint32_t>& liveOf(std::size_t chunk) {
        // A chunk found moves to the front, so keep drops the one unused for longest. The
        // reference returned is good only until the next call of liveOf or keep, which may move or
        // drop the entries.
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first == chunk) {
                std::rotate(kept_.begin(), it, it + 1);
                return kept_.front().second;
            }
        }
        std::vector<std::uint32_t> live;
        std::string bytes;
        // Holds because scan goes forward by chunk_ records at a time; only the chunk at the end
        // of the file may be shorter.
        const auto start = static_cast<std::uint32_t>(chunk * chunk_);
        if (file_->readRecords(start, chunk_, bytes))
            live = liveIn(start, bytes);
        return keep(chunk, std::move(live));
    }

    std::vector<std::uint32_t> liveIn(std::uint32_t start, const std::string& bytes) const {
        std::vector<std::uint32_t> live;
        const std::size_t length = file_->recordLength();
        // Only the first byte of each record is passed on, as that is where its deletion flag is.
        // An incomplete record at the end is left out.
        for (std::size_t i = 0; (i + 1) * length <= bytes.size(); ++i)
            if (!DbaseFile::isDeleted(std::string_view(bytes).substr(i * length, 1)))
                live.push_back(start + static_cast<std::uint32_t>(i));
        return live;
    }

    const std::vector<std::uint32_t>& keep(std::size_t chunk, std::vector<std::uint32_t> live) {
        if (kept_.size() >= kChunksKept)
            kept_.pop_back();
        kept_.insert(kept_.begin(), {chunk, std::move(live)});
        return kept_.front().second;
    }

    // The flags of the next chunk. A file cut short since it was opened
    // ends the count where it ends, and says so.
    void scan() {
        if (counted())
            return;
        std::string bytes;
        Status read = file_->readRecords(scanned_, chunk_, bytes);
        if (!read) {
            scanError_ = read.error().reason;
            // Makes counted() true, so that loops waiting for the count end; scanError_ tells them
            // why.
            count_ = scanned_;
            return;
        }
        const std::size_t length = file_->recordLength();
        const auto got = static_cast<std::uint32_t>(bytes.size() / length);
        if (got == 0) {
            count_ = scanned_;  // no further record: the count ends here
            return;
        }
        // Noted before the counters take in this chunk. If the first chunk has 100 records and 10
        // are deleted, the entries become 0 and then 90.
        liveBefore_.push_back(scanned_ - deleted_);
        std::uint32_t dead = 0;
        for (std::size_t i = 0; i < got; ++i)
            dead += DbaseFile::isDeleted(std::string_view(bytes).substr(i * length, 1));
        // The bytes are at hand, so the live records are listed now and recordOf need not read the
        // chunk again. One without deletions is not kept, to leave room for those with some.
        if (dead > 0)
            keep(liveBefore_.size() - 1, liveIn(scanned_, bytes));
        deleted_ += dead;
        scanned_ += got;
    }

    std::unique_ptr<DbaseFile> file_;
    std::string memoNote_;
    ReadLimits limits_;
    std::shared_ptr<const StopSignal*> stop_;
    std::vector<GridColumn> columns_;
    std::vector<std::size_t> shown_;  // field of each column
    // Initialised from file_, so it must stay declared after it.
    const std::uint32_t chunk_;       // records scanned at a time
    std::uint32_t count_ = 0;         // records, as far as the file holds them
    // deleted_ counts only among the first scanned_ records.
    std::uint32_t scanned_ = 0, deleted_ = 0;
    std::string scanError_;                // why the count ended short of the header's
    std::vector<std::size_t> liveBefore_;  // live records before each chunk scanned
    std::vector<std::pair<std::size_t, std::vector<std::uint32_t>>> kept_;  // recent chunks first
    std::vector<std::uint32_t> order_;  // records in sorted order, when sorted
    int sortedBy_ = -1;
};

// Holds the file until its one table is opened, then hands it to the grid. What must still be
// answered afterwards, such as the kind, is copied out in the constructor while the file is there.
class DbaseDocument : public TableDocument {
public:
    DbaseDocument(std::unique_ptr<DbaseFile> file, std::string name, std::string memoNote,
                  DocumentOrigin origin)
        : file_(std::move(file)),
          names_{std::move(name)},
          memoNote_(std::move(memoNote)),
          kind_(file_->kind()),
          origin_(std::move(origin)),
          stop_(std::make_shared<const StopSignal*>(nullptr)) {}
    std::string kind() const override { return kind_; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t table) override {
        // Opening moves file_ into the grid and leaves it null, so a second call ends here;
        // openAgain gives a new document instead.
        if (table != 0 || !file_)
            return Error{N_("Cannot open table"), names_[0], _("it is open already")};
        return std::unique_ptr<Grid>(
            new DbaseGrid(std::move(file_), memoNote_, origin_.limits, stop_));
    }
    // Writes into the cell the grid shares, so a signal set or cleared after open reaches a grid
    // already handed out.
    void watch(const StopSignal* stop) override { *stop_ = stop; }
    Result<std::unique_ptr<TableDocument>> openAgain() const override {
        // Without a host path there is no file to go back to, so the base class answers.
        if (origin_.hostPath.empty())
            return TableDocument::openAgain();
        return openTableDocument(origin_.hostPath, origin_.subject, origin_.limits);
    }

private:
    std::unique_ptr<DbaseFile> file_;
    std::vector<std::string> names_;
    std::string memoNote_, kind_;
    DocumentOrigin origin_;
    std::shared_ptr<const StopSignal*> stop_;
};

}  // namespace

std::unique_ptr<TableDocument> dbaseDocument(std::unique_ptr<DbaseFile> file, std::string name,
                                             std::string memoNote, const DocumentOrigin& origin) {
    return std::make_unique<DbaseDocument>(std::move(file), std::move(name), std::move(memoNote),
                                           origin);
}

}  // namespace trovix::detail
