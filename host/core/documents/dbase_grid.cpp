// A dBASE file as a grid: deleted records left out, found a slice at a
// time, so that the first rows show before the rest of the file is read.
#include <algorithm>

#include "host/core/base/translate.h"
#include "host/core/documents/kinds.h"
#include "host/core/grid/sort.h"

namespace trovix::detail {

namespace {

// Deletion flags are read this many bytes of records at a time.
constexpr std::size_t kScanBytes = 1 << 20;

class DbaseGrid : public Grid {
public:
    DbaseGrid(std::unique_ptr<DbaseFile> file, std::string memoNote)
        : file_(std::move(file)), memoNote_(std::move(memoNote)) {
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
    std::size_t rowCount() const override { return count_ - deleted_; }
    bool counted() const override { return scanned_ >= count_; }
    void countMore() override { scan(); }

    Result<std::vector<GridRow>> rows(std::size_t first, std::size_t count) override {
        std::vector<GridRow> out;
        if (first >= rowCount())
            return out;
        count = std::min(count, rowCount() - first);
        // Records of one run of rows lie one after the other unless sorted;
        // each such run is one read.
        std::string bytes;
        std::size_t row = first;
        while (row < first + count) {
            const std::uint32_t record = recordOf(row);
            if (row >= rowCount())
                break;  // the scan found the table shorter
            std::size_t run = 1;
            while (row + run < first + count && row + run < rowCount() &&
                   recordOf(row + run) == record + run)
                ++run;
            Status read = file_->readRecords(record, static_cast<std::uint32_t>(run), bytes);
            if (!read)
                return read.error();
            const std::size_t length = file_->recordLength();
            for (std::size_t i = 0; i < run && (i + 1) * length <= bytes.size(); ++i)
                out.push_back(rowOf(std::string_view(bytes).substr(i * length, length)));
            if (bytes.size() < run * length)
                break;  // cut short since it was opened
            row += run;
        }
        return out;
    }

    Status sortBy(int column, bool descending) override {
        if (column < 0 || static_cast<std::size_t>(column) >= shown_.size()) {
            order_.clear();
            return {};
        }
        while (!counted())
            scan();
        SortKeys keys;
        std::vector<std::uint32_t> records;
        keys.reserve(rowCount());
        records.reserve(rowCount());
        const std::size_t length = file_->recordLength();
        const std::uint32_t step =
            static_cast<std::uint32_t>(std::max<std::size_t>(1, kScanBytes / length));
        std::string bytes;
        for (std::uint32_t at = 0; at < count_; at += step) {
            Status read = file_->readRecords(at, step, bytes);
            if (!read)
                return read;
            for (std::size_t i = 0; (i + 1) * length <= bytes.size(); ++i) {
                const std::string_view record = std::string_view(bytes).substr(i * length, length);
                if (DbaseFile::isDeleted(record))
                    continue;
                records.push_back(at + static_cast<std::uint32_t>(i));
                keys.add(file_->cell(record, shown_[static_cast<std::size_t>(column)]));
            }
        }
        const auto order = keys.order(descending);
        order_.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order_[i] = records[order[i]];
        return {};
    }

    std::size_t hiddenCount() const override { return deleted_; }
    std::vector<std::string> notes() const override {
        std::vector<std::string> out;
        out.push_back(file_->kind() + ", " + file_->codePage());
        if (!memoNote_.empty())
            out.push_back(memoNote_);
        return out;
    }

private:
    GridRow rowOf(std::string_view record) const {
        GridRow row;
        row.reserve(shown_.size());
        for (std::size_t field : shown_)
            row.push_back(file_->cell(record, field));
        return row;
    }

    // The record shown as `row`, the flags read as far as needed.
    std::uint32_t recordOf(std::size_t row) {
        if (!order_.empty())
            return row < order_.size() ? order_[row] : 0;
        while (!counted() && scanned_ - deleted_ <= row)
            scan();
        if (!sawDeleted_)
            return static_cast<std::uint32_t>(row);
        return row < live_.size() ? live_[row] : 0;
    }

    void scan() {
        if (counted())
            return;
        const std::size_t length = file_->recordLength();
        const auto step = static_cast<std::uint32_t>(std::max<std::size_t>(1, kScanBytes / length));
        std::string bytes;
        Status read = file_->readRecords(scanned_, step, bytes);
        const std::size_t got = read ? bytes.size() / length : 0;
        if (got == 0) {
            count_ = scanned_;  // the file ends here now
            return;
        }
        for (std::size_t i = 0; i < got; ++i) {
            const std::uint32_t record = scanned_ + static_cast<std::uint32_t>(i);
            if (DbaseFile::isDeleted(std::string_view(bytes).substr(i * length, 1))) {
                if (!sawDeleted_) {
                    sawDeleted_ = true;
                    live_.resize(record);
                    for (std::uint32_t r = 0; r < record; ++r)
                        live_[r] = r;
                }
                ++deleted_;
            } else if (sawDeleted_) {
                live_.push_back(record);
            }
        }
        scanned_ += static_cast<std::uint32_t>(got);
    }

    std::unique_ptr<DbaseFile> file_;
    std::string memoNote_;
    std::vector<GridColumn> columns_;
    std::vector<std::size_t> shown_;  // field of each column
    std::uint32_t count_ = 0;         // records, as far as the file holds them
    std::uint32_t scanned_ = 0, deleted_ = 0;
    bool sawDeleted_ = false;
    std::vector<std::uint32_t> live_;   // live records among those scanned, once one was deleted
    std::vector<std::uint32_t> order_;  // records in sorted order, when sorted
};

class DbaseDocument : public TableDocument {
public:
    DbaseDocument(std::unique_ptr<DbaseFile> file, std::string name, std::string memoNote)
        : file_(std::move(file)),
          names_{std::move(name)},
          memoNote_(std::move(memoNote)),
          kind_(file_->kind()) {}
    std::string kind() const override { return kind_; }
    const std::vector<std::string>& tableNames() const override { return names_; }
    Result<std::unique_ptr<Grid>> open(std::size_t table) override {
        if (table != 0 || !file_)
            return Error{N_("Cannot open table"), names_[0], _("it is open already")};
        return std::unique_ptr<Grid>(new DbaseGrid(std::move(file_), memoNote_));
    }

private:
    std::unique_ptr<DbaseFile> file_;
    std::vector<std::string> names_;
    std::string memoNote_, kind_;
};

}  // namespace

std::unique_ptr<TableDocument> dbaseDocument(std::unique_ptr<DbaseFile> file, std::string name,
                                             std::string memoNote) {
    return std::make_unique<DbaseDocument>(std::move(file), std::move(name), std::move(memoNote));
}

}  // namespace trovix::detail
