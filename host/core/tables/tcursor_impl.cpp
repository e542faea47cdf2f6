// The cursor's work on its table: reading rows ahead, buffering rows into
// multi-row inserts, and one transaction per refill.
#include <limits>
#include <map>

#include "host/core/base/large_blocks.h"
#include "host/core/tables/cache.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor_impl.h"

namespace trovix {

using namespace detail;

namespace {

// Committed rows read ahead per query while walking a table.
constexpr int kBlockRows = 256;
// Room left after a row when rows behind it move to make space, so that a run
// of inserts in the middle of a table moves them once, not per insert.
constexpr std::int64_t kSeqGap = std::int64_t{1} << 16;

// Cursors of this process that hold a write transaction, by file. A second
// cursor here would wait for the first on the same thread until the busy
// timeout; it is refused at once instead.
std::map<std::pair<dev_t, ino_t>, const void*>& writers() {
    // Keyed by device and inode, so one file reached by two paths is one entry. The pointer is
    // only compared with a cursor's own address, never followed.
    static std::map<std::pair<dev_t, ino_t>, const void*> map;
    return map;
}

}  // namespace

// True from a successful BEGIN until leaveTxn(), whichever cursor of this process holds the lock.
bool detail::heldForWriting(std::pair<dev_t, ino_t> id) {
    return writers().contains(id);
}

// The text is used only while the slot is empty, so a slot must be given the same SQL at each
// call. A failure leaves it empty, to be tried again.
Result<sqlite3_stmt*> TCursor::Impl::prepare(Stmt& slot, const std::string& sql, const char* op) {
    if (!slot) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db.get(), sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &raw,
                               nullptr) != SQLITE_OK)
            return sqlError(op);
        slot.reset(raw);
    }
    return slot.get();
}

// Looks at the slot first so that the long text of a multi-row insert is built once, not at each
// flush. rows and atEnd count only on that first call.
Result<sqlite3_stmt*> TCursor::Impl::prepareInsert(Stmt& slot, int rows, bool atEnd) {
    if (slot)
        return slot.get();
    return prepare(slot, insertSql(rows, atEnd), kChangeOp);
}

// Each name comes after a comma, ready to follow seq; insertSql() cuts the first two characters
// when seq is left out.
std::string TCursor::Impl::columnList() const {
    std::string out;
    for (const auto& f : quotedFields)
        out += ", " + f;
    return out;
}

Status TCursor::Impl::exec(const char* sql, const char* op) {
    if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlError(op);
    return {};
}

// Reads up to kBlockRows rows with seq at or above from, and puts blockPos on the first. It leaves
// at and seq to the caller, which must set them to match the block.
Status TCursor::Impl::fetchBlock(std::int64_t from) {
    auto st = prepare(
        selectBlock,
        "SELECT seq" + columnList() + " FROM " + table + " WHERE seq >= ?1 ORDER BY seq LIMIT ?2",
        kReadOp);
    if (!st)
        return st.error();
    sqlite3_stmt* s = *st;
    ResetOnExit reset{s};
    sqlite3_bind_int64(s, 1, from);
    sqlite3_bind_int(s, 2, kBlockRows);
    blockSeqs.clear();
    blockValues.clear();
    // Stays false until the last row has arrived, so a read that fails midway leaves no half block
    // in use.
    blockValid = false;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        blockSeqs.push_back(sqlite3_column_int64(s, 0));
        for (std::size_t f = 0; f < width(); ++f) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, f + 1));
            // A NULL becomes an empty string, and the byte count keeps text with a zero byte in it
            // whole.
            blockValues.emplace_back(text ? text : "", sqlite3_column_bytes(s, f + 1));
        }
    }
    if (rc != SQLITE_DONE)
        return sqlError(kReadOp);
    blockPos = 0;
    blockValid = true;
    // A full block says nothing about what follows, so only a short one marks the end.
    blockToEnd = blockSeqs.size() < static_cast<std::size_t>(kBlockRows);
    return {};
}

// Makes the block match the current row again after something cleared blockValid. If that row is
// gone, the cursor lands on the next one: with rows 5 and 9 left and seq at 7 it moves to 9. With
// none left there is no current row.
Status TCursor::Impl::loadCurrent() {
    if (at != At::Row || blockValid)
        return {};
    if (Status s = fetchBlock(seq); !s)
        return s;
    if (blockSeqs.empty())
        at = At::None;
    else
        seq = blockSeqs[0];
    return {};
}

// Called before each change, and does its work only for the first one of a transaction.
Status TCursor::Impl::begin() {
    if (inTxn)
        return {};
    auto& active = writers();
    if (auto it = active.find(fileId); it != active.end() && it->second != this)
        return Error{kChangeOp, subject, "the table is being changed through another cursor"};
    // IMMEDIATE takes the write lock now, so waiting for another process happens here and not
    // halfway through the rows.
    if (Status s = exec("BEGIN IMMEDIATE", kChangeOp); !s)
        return s;
    // Set right after BEGIN, so that if the query below fails, the caller's abort() also removes
    // this cursor from writers().
    inTxn = true;
    refilled = false;
    written.clear();
    active[fileId] = this;
    // Rows read before the lock was taken may be another process's old ones.
    blockValid = false;
    // Read under the lock, so no other process can add rows behind this number while rows are
    // counted on from it.
    auto st = prepare(selectMax, "SELECT coalesce(max(seq), 0) FROM " + table, kChangeOp);
    if (!st)
        return st.error();
    ResetOnExit reset{*st};
    if (sqlite3_step(*st) != SQLITE_ROW)
        return sqlError(kChangeOp);
    tailSeq = sqlite3_column_int64(*st, 0);
    return {};
}

// Bookkeeping only: the caller has already committed or rolled back.
void TCursor::Impl::leaveTxn() {
    if (inTxn) {
        auto& active = writers();
        if (auto it = active.find(fileId); it != active.end() && it->second == this)
            active.erase(it);
    }
    inTxn = false;
}

// Rolls back and puts the cursor in a state with no current row and nothing buffered. It also
// serves when begin() itself failed and there is no transaction to end.
Error TCursor::Impl::abort(Error error) {
    // SQLite ends the transaction by itself on some errors, such as a full disk; a ROLLBACK would
    // then be an error of its own.
    if (db && !sqlite3_get_autocommit(db.get()))
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    leaveTxn();
    refilled = false;
    written.clear();
    pendCount = 0;
    at = At::None;
    blockValid = false;
    // Later changes are refused until endEdit() or close(). Without this the next row of a failed
    // refill would begin a new transaction and commit the tail of the listing alone.
    txnLost = true;
    if (error.reason != kHeldReason)
        error.reason += "; the table keeps its earlier rows";
    return error;
}

void TCursor::Impl::bindRow(sqlite3_stmt* s, int first, std::size_t row, bool withSeq) {
    if (withSeq)
        sqlite3_bind_int64(s, first++, pendSeqs[row]);
    for (std::size_t f = 0; f < width(); ++f) {
        const std::string& v = pendValues[row * width() + f];
        // SQLITE_STATIC makes no copy, so the buffered values must stay unchanged until the
        // statement has run.
        sqlite3_bind_text(s, first + static_cast<int>(f), v.data(), static_cast<int>(v.size()),
                          SQLITE_STATIC);
    }
}

// With fields a and b and two rows, atEnd gives ("a", "b") VALUES (?,?),(?,?) and otherwise (seq,
// "a", "b") VALUES (?,?,?),(?,?,?).
std::string TCursor::Impl::insertSql(int rows, bool atEnd) const {
    std::string one = atEnd ? "(" : "(?";
    for (std::size_t f = 0; f < width(); ++f)
        one += f == 0 && atEnd ? "?" : ",?";
    one += ")";
    const std::string columns = atEnd ? columnList().substr(2) : "seq" + columnList();
    std::string sql = "INSERT INTO " + table + " (" + columns + ") VALUES " + one;
    for (int r = 1; r < rows; ++r)
        sql += "," + one;
    return sql;
}

// last is the seq expected for the statement's final row. Buffered rows are numbered without
// holes, so checking that one covers a whole batch.
Status TCursor::Impl::stepAppend(sqlite3_stmt* s, std::int64_t last) {
    if (Status st = stepInsert(s); !st)
        return st;
    // SQLite gives a row with no seq the largest seq plus one; under our
    // write lock that is the one counted here, unless the table holds rows
    // no cursor of ours knows of.
    if (sqlite3_last_insert_rowid(db.get()) != last)
        return Error{kChangeOp, subject, "rows were not added at the end of the table"};
    return {};
}

// Runs any statement that returns no rows; the DELETE and the UPDATEs go through it too. It is
// reset on failure as well, ready to be bound again.
Status TCursor::Impl::stepInsert(sqlite3_stmt* s) {
    ResetOnExit reset{s};
    if (sqlite3_step(s) != SQLITE_DONE)
        return sqlError(kChangeOp);
    return {};
}

// Writes the buffered rows in order. append() never lets more than batchRows gather, so a full
// buffer goes out as one statement and a shorter one row by row. With batchRows at 100, 250 added
// rows make two batches and 50 single inserts.
Status TCursor::Impl::flush() {
    if (pendCount == 0)
        return {};
    // A table with no field but seq cannot leave seq out.
    const bool atEnd = width() > 0;
    const std::size_t rowWidth = width() + (atEnd ? 0 : 1);
    std::size_t done = 0;
    if (pendCount >= static_cast<std::size_t>(batchRows)) {
        auto st = prepareInsert(insertBatch, batchRows, atEnd);
        if (!st)
            return st.error();
        for (; pendCount - done >= static_cast<std::size_t>(batchRows); done += batchRows) {
            // SQLite numbers variables from 1: with 3 fields and no seq, the third row of a batch
            // starts at 1 + 2 * 3 = 7.
            for (int r = 0; r < batchRows; ++r)
                bindRow(*st, 1 + static_cast<int>(r * rowWidth), done + r, !atEnd);
            if (Status s = stepAppend(*st, pendSeqs[done + batchRows - 1]); !s)
                return s;
        }
    }
    if (done < pendCount) {
        auto st = prepareInsert(insertTail, 1, atEnd);
        if (!st)
            return st.error();
        for (; done < pendCount; ++done) {
            bindRow(*st, 1, done, !atEnd);
            if (Status s = stepAppend(*st, pendSeqs[done]); !s)
                return s;
        }
    }
    // The buffered row the cursor stood on is now a stored one. Its block is read when next
    // needed.
    if (at == At::Pending) {
        at = At::Row;
        seq = pendSeqs[pendCount - 1];
        blockValid = false;
    }
    if (refilled) {
        // The statements bound these values as they were; each binds afresh
        // before it runs again.
        for (std::size_t row = 0; row < pendCount; ++row) {
            for (std::size_t f = 0; f < width(); ++f)
                written[f].push_back(std::move(pendValues[row * width() + f]));
        }
    }
    // Only the count goes back to 0; the buffers keep their room for the next rows. After a
    // failure above it is abort() that drops the rows.
    pendCount = 0;
    return {};
}

// begin() must have run, as tailSeq is counted on from the largest seq it read.
Status TCursor::Impl::append() {
    if (pendCount == static_cast<std::size_t>(batchRows)) {
        if (Status s = flush(); !s)
            return s;
    }
    // The buffers grow only when more rows wait than ever before; otherwise a slot is used again.
    if (pendSeqs.size() == pendCount) {
        pendSeqs.push_back(0);
        pendValues.resize(pendValues.size() + width());
    }
    pendSeqs[pendCount] = ++tailSeq;
    // A slot used again still holds the values of an earlier row, or what was left when flush()
    // moved them out.
    for (std::size_t f = 0; f < width(); ++f)
        pendValues[pendCount * width() + f].clear();
    ++pendCount;
    at = At::Pending;
    // A block read earlier may claim to reach the end of the table, which is no longer so.
    blockValid = false;
    return {};
}

Status TCursor::Impl::run(const std::string& sql, std::int64_t a, std::int64_t b) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return sqlError(kChangeOp);
    Stmt s(raw);
    sqlite3_bind_int64(raw, 1, a);
    sqlite3_bind_int64(raw, 2, b);
    if (sqlite3_step(raw) != SQLITE_DONE)
        return sqlError(kChangeOp);
    return {};
}

// Moves the rows behind after up by kSeqGap, in two steps because SQLite checks the key at each
// row and one shift could land on a row not yet moved. With after 10 and rows 11 and 12, the first
// step gives 65549 and 65550, beyond all old numbers, and the second takes off the span of 2,
// giving 65547 and 65548.
Status TCursor::Impl::openGap(std::int64_t after) {
    const std::int64_t span = tailSeq - after;
    // With after at 0 or more, the largest sum below, tailSeq + span + kSeqGap, then stays near
    // half the range at most.
    if (tailSeq > std::numeric_limits<std::int64_t>::max() / 4)
        return Error{kChangeOp, subject, "the table order has no room left"};
    if (Status s =
            run("UPDATE " + table + " SET seq = seq + ?1 WHERE seq > ?2", span + kSeqGap, after);
        !s)
        return s;
    // tailSeq is still the old end here, so whatever lies above it is a row just moved.
    if (Status s = run("UPDATE " + table + " SET seq = seq - ?1 WHERE seq > ?2", span, tailSeq); !s)
        return s;
    tailSeq += kSeqGap;
    return {};
}

Status TCursor::Impl::insertAfterCurrent() {
    if (Status s = begin(); !s)
        return s;
    if (Status s = loadCurrent(); !s)
        return s;
    // With no current row, or with the current one still buffered and so the last, the new row
    // belongs at the end.
    if (at != At::Row)
        return append();
    std::optional<std::int64_t> next;
    if (blockPos + 1 < blockSeqs.size()) {
        next = blockSeqs[blockPos + 1];
    } else if (!blockToEnd) {
        if (Status s = fetchBlock(seq + 1); !s)
            return s;
        blockValid = false;  // the block no longer starts at the current row
        if (!blockSeqs.empty())
            next = blockSeqs[0];
    }
    if (!next)
        return append();
    // The values kept in written are in the order of adding. A row in the middle breaks that
    // order, so this refill can no longer be remembered.
    refilled = false;
    // Between 5 and 7 the new row takes 6; between 5 and 6 there is no number free. One gap then
    // serves 65536 inserts in a row, each taking the number after the last.
    if (*next - seq < 2) {
        if (Status s = openGap(seq); !s)
            return s;
    }
    const std::int64_t fresh = seq + 1;
    auto st = prepareInsert(insertAt, 1, false);
    if (!st)
        return st.error();
    sqlite3_bind_int64(*st, 1, fresh);
    for (std::size_t f = 0; f < width(); ++f)
        sqlite3_bind_text(*st, 2 + static_cast<int>(f), "", 0, SQLITE_STATIC);
    if (Status s = stepInsert(*st); !s)
        return s;
    at = At::Row;
    seq = fresh;
    // The block becomes just the new row, spelled out without a query. blockToEnd is false because
    // a row is known to follow it.
    blockSeqs.assign(1, fresh);
    blockValues.assign(width(), std::string());
    blockPos = 0;
    blockValid = true;
    blockToEnd = false;
    return {};
}

Status TCursor::Impl::writeField(int index, std::string_view value) {
    if (Status s = begin(); !s)
        return s;
    if (at == At::Row) {
        // The row's block is needed for the update at the end. It may also turn out that the row
        // is gone, so the test for no current row comes after this.
        if (Status s = loadCurrent(); !s)
            return s;
    }
    if (at == At::None) {
        if (Status s = append(); !s)
            return s;
    }
    if (at == At::Pending) {
        // A buffered row is changed in memory alone; this is the usual path of a refill, where
        // each record is set before the next is added.
        pendValues[(pendCount - 1) * width() + index].assign(value);
        return {};
    }
    // A stored row changes, and its old value may already be in written.
    refilled = false;
    if (updates.empty())
        updates.resize(width());
    auto st = prepare(updates[index],
                      "UPDATE " + table + " SET " + quotedFields[index] + " = ?1 WHERE seq = ?2",
                      kChangeOp);
    if (!st)
        return st.error();
    sqlite3_bind_text(*st, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_bind_int64(*st, 2, seq);
    if (Status s = stepInsert(*st); !s)
        return s;
    // Keeps the block in step, so reading the field back needs no query.
    blockValues[blockPos * width() + index].assign(value);
    return {};
}

// Gives nothing when a change may go ahead. The error without an op is for a closed cursor or a
// lost transaction, which callers turn into a plain false.
std::optional<Error> TCursor::Impl::refusesChange() const {
    if (!db || txnLost)
        return Error{};
    if (readOnly)
        return Error{kChangeOp, subject, readOnlyReason};
    if (!editMode)
        return Error{kChangeOp, subject, "the table is not in edit mode"};
    return std::nullopt;
}

Status TCursor::Impl::commit() {
    if (Status s = flush(); !s)
        return s;
    if (inTxn) {
        // Taken while the write lock is still held, so no commit by another program can fall
        // between this number and ours.
        const auto versionBefore = refilled ? dataVersion() : std::nullopt;
        // On failure inTxn stays set, and the caller's abort() rolls back.
        if (Status s = exec("COMMIT", kChangeOp); !s)
            return s;
        leaveTxn();
        rememberWritten(versionBefore);
    }
    // With the lock gone other programs may commit, so the next read fetches its rows again.
    blockValid = false;
    return {};
}

// Called once the table is empty under the write lock, so written can collect every row it will
// hold, one vector per field. A change to a stored row or an insert in the middle clears refilled
// again.
void TCursor::Impl::startRefill(std::size_t expectedRows) {
    giveLargeBlocksBack();
    refilled = true;
    written.assign(width(), {});
    for (auto& column : written)
        column.reserve(expectedRows);
}

// The number means something only when compared with another from the same connection.
std::optional<std::int64_t> TCursor::Impl::dataVersion() {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA data_version", -1, &raw, nullptr) != SQLITE_OK)
        return std::nullopt;
    Stmt s(raw);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(raw, 0);
}

// Takes the state out first, so both paths below leave none behind for the next transaction.
void TCursor::Impl::rememberWritten(std::optional<std::int64_t> versionBefore) {
    const bool wasRefill = refilled;
    std::vector<std::vector<std::string>> columns = std::move(written);
    refilled = false;
    written.clear();
    if (!wasRefill) {
        // The table was changed in part, so the rows remembered from an earlier refill no longer
        // describe it.
        cache.forgetRefill(fileId);
        return;
    }
    // No cursor of ours holds the file now, so checking it drops no lock.
    auto stamp = versionBefore ? checkFile(path).stamp : std::nullopt;
    // The stamp is ours only if no other connection committed before it
    // was taken; data_version tells, as it moves only for their commits.
    if (stamp && (stamp->id != fileId || dataVersion() != versionBefore))
        stamp.reset();
    std::vector<Column> shared;
    // Room reserved and never used costs address space only, no memory.
    for (auto& column : columns)
        shared.push_back(std::make_shared<const std::vector<std::string>>(std::move(column)));
    cache.rememberRefill(fileId, stamp, fields, std::move(shared));
}

}  // namespace trovix
