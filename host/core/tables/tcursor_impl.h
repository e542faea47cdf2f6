// The state behind a TCursor: its connection, the committed rows read ahead,
// the rows waiting to be inserted, and its write transaction.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/base/result.h"
#include "host/core/tables/sqlite_db.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor.h"

namespace trovix {

class TableCache;

namespace detail {

// Rows per multi-row INSERT; fewer when a table has many fields.
constexpr int kBatchRows = 256;

}  // namespace detail

// NOTE: rows added at the end are kept in `pending` until a batch is full or
// the cursor moves; while any are pending the last of them is the current
// record. Every other position is a committed row, read ahead in `block`.
struct TCursor::Impl {
    explicit Impl(TableCache& hostCache) : cache(hostCache) {}
    TableCache& cache;  // the host's, which the refill's rows go to
    detail::Db db;  // declared first: the statements below are finalized before it closes
    std::string subject;
    std::string table;      // quoted
    detail::Schema schema;  // as read from the file, for the connection's next user
    std::vector<std::string> fields;
    std::vector<std::string> quotedFields;
    std::pair<dev_t, ino_t> fileId{};
    bool readOnly = false;
    std::string readOnlyReason = "the file is read-only";
    bool editMode = false;
    bool inTxn = false;
    bool txnLost = false;      // a failed change was rolled back; refuse the rest of it
    std::int64_t tailSeq = 0;  // the largest seq, valid in a transaction
    int batchRows = detail::kBatchRows;
    std::string lastReported;

    enum class At { None, Row, Pending } at = At::None;
    std::int64_t seq = 0;  // the current row when at == Row

    std::vector<std::int64_t> blockSeqs;  // committed rows from the current one on
    std::vector<std::string> blockValues;
    std::size_t blockPos = 0;
    bool blockValid = false;
    bool blockToEnd = false;  // the block holds the last row of the table

    std::vector<std::int64_t> pendSeqs;
    std::vector<std::string> pendValues;
    std::size_t pendCount = 0;

    // The transaction emptied the table and has only added rows at its end
    // since: `written` holds all its rows, one column per field.
    bool refilled = false;
    std::vector<std::vector<std::string>> written;
    std::string path;  // the host file

    // insertBatch and insertTail add rows at the end, insertAt one at a given seq.
    detail::Stmt selectBlock, selectAny, selectMax, insertBatch, insertTail, insertAt, deleteAll;
    std::vector<detail::Stmt> updates;

    ~Impl() { leaveTxn(); }

    std::size_t width() const { return fields.size(); }
    Error sqlError(const char* op) const {
        return Error{op, subject, detail::sqliteReason(db.get())};
    }

    Result<sqlite3_stmt*> prepare(detail::Stmt& slot, const std::string& sql, const char* op);
    // The insert of `rows` rows, prepared once: its text is built only then,
    // not at every batch. `atEnd`: without seq, the rows take the next ones.
    Result<sqlite3_stmt*> prepareInsert(detail::Stmt& slot, int rows, bool atEnd);
    std::string columnList() const;
    Status exec(const char* sql, const char* op);

    // Reads committed rows with seq >= from into the block.
    Status fetchBlock(std::int64_t from);
    // Makes the block start at the current row; a row deleted meanwhile by
    // another connection gives way to the one after it.
    Status loadCurrent();

    Status begin();
    void leaveTxn();
    // Undoes the whole transaction: a refill that failed half-way must not
    // leave the old rows with some of the new ones appended.
    Error abort(Error error);

    // The values stay in `pendValues` until the statement has run.
    void bindRow(sqlite3_stmt* s, int first, std::size_t row, bool withSeq);
    std::string insertSql(int rows, bool atEnd) const;
    Status stepInsert(sqlite3_stmt* s);
    // Runs an insert at the end whose last row must get seq `last`.
    Status stepAppend(sqlite3_stmt* s, std::int64_t last);
    // Writes the pending rows; the last of them becomes a committed current row.
    Status flush();
    Status append();

    Status run(const std::string& sql, std::int64_t a, std::int64_t b);
    // Moves every row after `after` up by kSeqGap. seq is the rowid and must
    // stay unique at every single row update, so the rows first jump past
    // the largest seq and then come back down.
    Status openGap(std::int64_t after);
    // A blank row right after the current one, or at the end when there is
    // none; it becomes current.
    Status insertAfterCurrent();
    Status writeField(int index, std::string_view value);

    // Why a change cannot be made now: nothing when it can, an Error without
    // an operation when the reason was reported already. Changes need edit
    // mode, as on the desktop-database host; `empty` does not.
    std::optional<Error> refusesChange() const;
    Status commit();

    // Starts `written` afresh for a transaction that has just emptied the table.
    void startRefill(std::size_t expectedRows);
    std::optional<std::int64_t> dataVersion();
    // After a commit: a refill's rows are remembered for the next list
    // bound to the table, unless another connection committed in between.
    void rememberWritten(std::optional<std::int64_t> versionBefore);
};

}  // namespace trovix
