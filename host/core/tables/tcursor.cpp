// TCursor: the form's operations on a table, each failure reported once on
// the status line.
#include "host/core/tables/tcursor.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "host/core/system/host.h"
#include "host/core/tables/cache.h"
#include "host/core/tables/internal.h"
#include "host/core/tables/tcursor_impl.h"

namespace trovix {

using namespace detail;

// An Impl exists from construction on, so every method may dereference impl_ unchecked; a cursor
// that is not open is one whose db is null.
TCursor::TCursor(Host& host) : host_(host), impl_(std::make_unique<Impl>(host.tableCache())) {}

// Pending changes are committed here, and a failure is still reported through host_, so the Host
// must outlive its cursors.
TCursor::~TCursor() {
    close();
}

// Gives false so that a caller can report and return in one statement. lastError_ is replaced even
// when the line is not shown again. Just the latest line is compared, so failures A, B, A are
// three reports.
bool TCursor::fail(Error error) {
    std::string line = error.message();
    lastError_ = std::move(error);
    // One line per failure, not one per call that meets it again.
    if (impl_->lastReported != line) {
        impl_->lastReported = line;
        host_.report(*lastError_);
    }
    return false;
}

// The old table is closed before its Impl is replaced, since close() commits through it.
// lastError_ is reset after that, so a failure to close the old table is reported but does not
// pass for an error of the new one.
bool TCursor::open(std::string_view name) {
    close();
    impl_ = std::make_unique<Impl>(host_.tableCache());
    lastError_.reset();
    Impl& t = *impl_;
    t.subject = std::string(name);
    auto path = tableFile(host_, name);
    if (!path)
        return fail(path.error());
    auto result = t.cache.open(*path, t.subject, true);
    if (!result)
        return fail(result.error());
    OpenTable& opened = result.value();
    t.db = std::move(opened.db);
    t.table = quoteId(opened.schema.table);
    // Copied whole before the next line moves the field names out of opened; the other way round,
    // the schema kept for the cache would have no fields.
    t.schema = opened.schema;
    t.fields = std::move(opened.schema.fields);
    for (const auto& f : t.fields)
        t.quotedFields.push_back(quoteId(f));
    t.fileId = opened.id;
    t.path = *path;
    t.readOnly = opened.readOnly;
    if (!opened.readOnlyReason.empty())
        t.readOnlyReason = opened.readOnlyReason;
    // A limit of -1 asks for the present value and changes nothing.
    int maxVars = sqlite3_limit(t.db.get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // Each row is counted as its fields plus seq, the widest form an insert takes. With 3 fields
    // and a limit of 999 variables that allows 999 / 4 = 249 rows, or kBatchRows if that is less;
    // a very wide table still gets 1.
    t.batchRows = std::max(1, std::min(kBatchRows, maxVars / static_cast<int>(t.width() + 1)));
    // The first rows are read at once, so a table whose rows cannot be read fails here as an open,
    // not at the first use. The lowest possible seq is the start because seq may be negative.
    if (Status s = t.fetchBlock(std::numeric_limits<std::int64_t>::min()); !s) {
        t.db.reset();
        Error e = s.error();
        e.op = kOpenOp;
        return fail(e);
    }
    if (!t.blockSeqs.empty()) {
        t.at = Impl::At::Row;
        t.seq = t.blockSeqs[0];
    }
    // The cache now holds pointers into this Impl, so close() has to withdraw them before the
    // connection or the schema goes away.
    t.cache.lend(&t, t.path, t.fileId, t.db.get(), &t.schema);
    return true;
}

// The order matters: withdraw what was lent, commit, finalize the statements, and only then hand
// the connection on.
void TCursor::close() {
    Impl& t = *impl_;
    t.cache.withdraw(&t);
    if (!t.db)
        return;
    bool sound = true;
    // commit() also writes the rows still buffered. When it fails the transaction is rolled back
    // and the connection is closed below instead of being kept for reuse.
    if (Status s = t.commit(); !s) {
        fail(t.abort(s.error()));
        sound = false;
    }
    t.editMode = false;
    t.txnLost = false;
    // The statements belong to this connection and must be gone before it passes to the cache,
    // where this cursor no longer owns it.
    t.selectBlock.reset();
    t.selectAny.reset();
    t.selectMax.reset();
    t.insertBatch.reset();
    t.insertTail.reset();
    t.insertAt.reset();
    t.deleteAll.reset();
    t.updates.clear();
    if (sound)
        t.cache.keepIdle(
            t.path, OpenTable{std::move(t.db), t.schema, t.fileId, t.readOnly, t.readOnlyReason},
            true);
    t.db.reset();
    t.at = Impl::At::None;
    t.blockValid = false;
}

bool TCursor::isOpen() const {
    return impl_->db != nullptr;
}

// Needs no edit mode, unlike insertRecord() and setField(). The transaction begun here stays open
// until endEdit() or close(), so the old rows are lost only if the new ones are committed. After a
// lost transaction it returns false without a second report.
bool TCursor::empty() {
    Impl& t = *impl_;
    if (!t.db || t.txnLost)
        return false;
    if (t.readOnly)
        return fail(Error{kChangeOp, t.subject, t.readOnlyReason});
    if (Status s = t.begin(); !s)
        return fail(t.abort(s.error()));
    // Buffered rows are dropped unwritten, as they would be deleted anyway.
    t.pendCount = 0;
    t.at = Impl::At::None;
    t.blockValid = false;
    // An empty table stays as it is: a DELETE of nothing still writes a
    // journal and syncs the file, at every start of the form.
    auto any = t.prepare(t.selectAny, "SELECT 1 FROM " + t.table + " LIMIT 1", kReadOp);
    if (!any)
        return fail(t.abort(any.error()));
    int rc;
    {
        // The inner block resets the SELECT before the DELETE runs on the same table.
        ResetOnExit reset{*any};
        rc = sqlite3_step(*any);
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return fail(t.abort(t.sqlError(kChangeOp)));
    std::size_t deleted = 0;
    if (rc == SQLITE_ROW) {
        auto st = t.prepare(t.deleteAll, "DELETE FROM " + t.table, kChangeOp);
        if (!st)
            return fail(t.abort(st.error()));
        if (Status s = t.stepInsert(*st); !s)
            return fail(t.abort(s.error()));
        deleted =
            static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_changes64(t.db.get())));
    }
    // begin() counted from the old rows. Had the largest seq been 500, the next row would be
    // expected at 501 while SQLite numbers an emptied table from 1, and stepAppend() would refuse
    // it.
    t.tailSeq = 0;
    // A directory listed again is listed at about its old size.
    t.startRefill(deleted);
    return true;
}

// Sets a flag and takes no lock; the first change does that through begin(). False after a lost
// transaction, until endEdit() or close() clears it.
bool TCursor::edit() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    if (t.readOnly)
        return fail(Error{kChangeOp, t.subject, t.readOnlyReason});
    t.editMode = true;
    return !t.txnLost;
}

bool TCursor::endEdit() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    // Read before it is cleared, so the caller learns that changes were lost even though the
    // failure was reported earlier. abort() left nothing to commit in that case.
    const bool lost = t.txnLost;
    t.editMode = false;
    // The failed transaction ends here; the next edit starts afresh.
    t.txnLost = false;
    if (Status s = t.commit(); !s) {
        Error e = t.abort(s.error());
        // abort() has just set the flag again, but this edit is over and must not block the next
        // one.
        t.txnLost = false;
        return fail(e);
    }
    return !lost;
}

// A table that is not open or cannot be read counts as empty. A failed read is reported but leaves
// the transaction alone.
bool TCursor::isEmpty() {
    Impl& t = *impl_;
    if (!t.db)
        return true;
    if (t.pendCount > 0)
        return false;
    auto st = t.prepare(t.selectAny, "SELECT 1 FROM " + t.table + " LIMIT 1", kReadOp);
    if (!st) {
        fail(st.error());
        return true;
    }
    ResetOnExit reset{*st};
    int rc = sqlite3_step(*st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(t.sqlError(kReadOp));
    return rc != SQLITE_ROW;
}

bool TCursor::insertRecord() {
    Impl& t = *impl_;
    // A refusal with no op is one the user has already been told of, or a cursor that is not open:
    // it fails without a report.
    if (auto refused = t.refusesChange())
        return refused->op.empty() ? false : fail(*refused);
    if (Status s = t.insertAfterCurrent(); !s)
        return fail(t.abort(s.error()));
    return true;
}

bool TCursor::insertAfterRecord() {
    return insertRecord();
}

bool TCursor::home() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    // Buffered rows are invisible to a SELECT until they are flushed. A failed flush loses the
    // transaction, while a failed read below keeps it.
    if (Status s = t.flush(); !s)
        return fail(t.abort(s.error()));
    if (Status s = t.fetchBlock(std::numeric_limits<std::int64_t>::min()); !s)
        return fail(s.error());
    if (t.blockSeqs.empty()) {
        t.at = Impl::At::None;
        return false;
    }
    t.at = Impl::At::Row;
    t.seq = t.blockSeqs[0];
    return true;
}

bool TCursor::nextRecord() {
    Impl& t = *impl_;
    if (!t.db)
        return false;
    if (Status s = t.flush(); !s)
        return fail(t.abort(s.error()));
    if (Status s = t.loadCurrent(); !s)
        return fail(s.error());
    if (t.at != Impl::At::Row)
        return false;
    if (t.blockPos + 1 < t.blockSeqs.size()) {
        t.seq = t.blockSeqs[++t.blockPos];
        return true;
    }
    // A table of 300 rows is read as 256 and then 44; the short second block shows that row 300 is
    // the last, with no further query. A table of exactly 256 rows needs one more query, which
    // finds nothing.
    if (t.blockToEnd)
        return false;
    if (Status s = t.fetchBlock(t.seq + 1); !s)
        return fail(s.error());
    if (t.blockSeqs.empty()) {
        t.blockValid = false;  // stays on the last row, read again when needed
        return false;
    }
    t.seq = t.blockSeqs[0];
    return true;
}

bool TCursor::atLast() {
    Impl& t = *impl_;
    // True when the cursor cannot move on, so that a loop "until atLast"
    // ends on a table that failed to open.
    if (!t.db)
        return true;
    if (Status s = t.flush(); !s) {
        fail(t.abort(s.error()));
        return true;
    }
    if (Status s = t.loadCurrent(); !s) {
        fail(s.error());
        return true;
    }
    if (t.at != Impl::At::Row)
        return true;
    if (t.blockPos + 1 < t.blockSeqs.size())
        return false;
    if (t.blockToEnd)
        return true;
    // Reads from the current row, not the one after it, so the block stays valid with the cursor
    // at its start. Fewer than two rows then means that nothing follows.
    if (Status s = t.fetchBlock(t.seq); !s) {
        fail(s.error());
        return true;
    }
    if (t.blockSeqs.empty()) {
        t.at = Impl::At::None;
        return true;
    }
    t.seq = t.blockSeqs[0];
    return t.blockSeqs.size() < 2;
}

std::string TCursor::field(std::string_view name) {
    Impl& t = *impl_;
    if (!t.db)
        return {};
    int index = fieldIndex(t.fields, name);
    if (index < 0) {
        fail(Error{kReadOp, t.subject, "no field " + quoteId(name)});
        return {};
    }
    // The current row is the last one buffered, and reading it back forces no insert. Values lie
    // row after row: with 3 fields and 5 buffered rows, field 1 is at (5 - 1) * 3 + 1 = 13.
    if (t.at == Impl::At::Pending)
        return t.pendValues[(t.pendCount - 1) * t.width() + index];
    if (Status s = t.loadCurrent(); !s) {
        fail(s.error());
        return {};
    }
    if (t.at != Impl::At::Row)
        return {};
    return t.blockValues[t.blockPos * t.width() + index];
}

bool TCursor::setField(std::string_view name, std::string_view value) {
    Impl& t = *impl_;
    if (auto refused = t.refusesChange())
        return refused->op.empty() ? false : fail(*refused);
    // A refill names its field as the table spells it, row after row: an
    // exact match spares comparing ignoring case (SQLite's column names
    // differ in more than case, so it is the same field).
    int index = -1;
    for (std::size_t i = 0; i < t.fields.size() && index < 0; ++i) {
        if (t.fields[i] == name)
            index = static_cast<int>(i);
    }
    if (index < 0)
        index = fieldIndex(t.fields, name);
    // A wrong name is reported without abort(), as nothing was written; a failure in writeField()
    // gives up the whole transaction.
    if (index < 0)
        return fail(Error{kChangeOp, t.subject, "no field " + quoteId(name)});
    if (Status s = t.writeField(index, value); !s)
        return fail(t.abort(s.error()));
    return true;
}

}  // namespace trovix
