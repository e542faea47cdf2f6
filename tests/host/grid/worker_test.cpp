// The table view's reading thread: every request answered by an event,
// the work a newer request makes useless stopped, and closing it never
// waiting on the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "host/core/grid/worker.h"
#include "tests/support/sql_file.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

using Kind = GridWorker::Event::Kind;

// A view that never yields a row, and one of rows that each take a moment
// to compute (not to count).
constexpr const char* kViews =
    "CREATE TABLE t (n INTEGER);"
    "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 5000) "
    "INSERT INTO t SELECT i FROM c;"
    "CREATE VIEW never AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
    "SELECT i FROM c WHERE i < 0;"
    "CREATE VIEW slow AS WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) "
    "SELECT i, (WITH RECURSIVE d(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM d WHERE "
    "j < 20000 + i - i) SELECT count(*) FROM d) AS cost FROM c;";
constexpr std::size_t kTable = 0, kNever = 1, kSlow = 2;

// A worker over a file of the views above, and the events it sends.
class Reader {
public:
    explicit Reader(const std::string& file) {
        ReadLimits limits;
        limits.statementTime = std::chrono::seconds(60);  // only a stop ends a read early
        auto doc = openTableDocument(file, "C:\\V.DB", limits);
        EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message());
        worker = std::make_unique<GridWorker>(std::move(doc).value(), [this] {
            std::lock_guard lock(mutex_);
            woken_ = true;
            cv_.notify_all();
        });
    }
    // Waits, a bounded time, for an event that `wanted` accepts; every
    // event on the way is kept in `seen`.
    std::optional<GridWorker::Event> waitFor(
        const std::function<bool(const GridWorker::Event&)>& wanted) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            for (GridWorker::Event& e : worker->take()) {
                seen.push_back(e);
                if (wanted(e))
                    return e;
            }
            std::unique_lock lock(mutex_);
            if (!cv_.wait_until(lock, until, [this] { return woken_; }))
                return std::nullopt;
            woken_ = false;
        }
    }
    std::optional<GridWorker::Event> waitFor(Kind kind) {
        return waitFor([kind](const GridWorker::Event& e) { return e.kind == kind; });
    }
    // Waits until the worker is doing `what`.
    bool busyWith(GridWorker::Activity::What what) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (worker->activity().what != what)
            if (std::chrono::steady_clock::now() > until)
                return false;
        return true;
    }

    std::unique_ptr<GridWorker> worker;
    std::vector<GridWorker::Event> seen;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

class GridWorkerTest : public ::testing::Test {
protected:
    GridWorkerTest() { execute(dir / "V.DB", kViews); }
    TempDir dir;
};

// Closing while a read waits on a view that never yields returns at once.
TEST_F(GridWorkerTest, ClosingMidReadDoesNotWaitOnTheFile) {
    Reader r(dir / "V.DB");
    r.worker->open(kSlow);
    const auto opened = r.waitFor(Kind::Opened);
    ASSERT_TRUE(opened);
    ASSERT_GT(opened->count.rows, 100u) << "the rows found at the open";
    const std::size_t far = opened->count.rows - 1;  // walks the rows before, each a moment
    r.worker->read(opened->epoch, far, 128);
    ASSERT_TRUE(r.busyWith(GridWorker::Activity::What::Reading));
    auto closed = std::async(std::launch::async, [&] { r.worker.reset(); });
    EXPECT_EQ(closed.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// A jump far from the read at work stops it: it is Dropped, and the jump's
// rows come.
TEST_F(GridWorkerTest, AJumpStopsTheReadItMakesUseless) {
    Reader r(dir / "V.DB");
    r.worker->open(kSlow);
    const auto opened = r.waitFor(Kind::Opened);
    ASSERT_TRUE(opened);
    ASSERT_GT(opened->count.rows, 100u) << "the rows found at the open";
    const std::size_t far = opened->count.rows - 1;
    r.worker->read(opened->epoch, far, 128);
    ASSERT_TRUE(r.busyWith(GridWorker::Activity::What::Reading));
    r.worker->read(opened->epoch, 0, 8);
    const auto rows = r.waitFor(Kind::Rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->first, 0u);
    ASSERT_EQ(rows->block.rows.size(), 8u);
    EXPECT_EQ(rows->block.rows[0][0], "1");
    bool dropped = false;
    for (const GridWorker::Event& e : r.seen)
        dropped = dropped || (e.kind == Kind::Dropped && e.first == far);
    EXPECT_TRUE(dropped);
}

// Opening another table stops the read at work on the one shown.
TEST_F(GridWorkerTest, AnotherTableStopsTheReadAtWork) {
    Reader r(dir / "V.DB");
    r.worker->open(kNever);
    const auto never = r.waitFor(Kind::Opened);
    ASSERT_TRUE(never);
    EXPECT_EQ(never->count.rows, 0u);
    r.worker->allowCounting();  // waits on a row that never comes
    ASSERT_TRUE(r.busyWith(GridWorker::Activity::What::Counting));
    r.worker->open(kTable);
    const auto table = r.waitFor(Kind::Opened);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->table, kTable);
    EXPECT_GT(table->epoch, never->epoch);
    r.worker->read(table->epoch, 0, 4);
    const auto rows = r.waitFor(Kind::Rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->block.rows.size(), 4u);
}

// A sort starts a new epoch, in which reads of the old one are Dropped and
// rows come sorted; its count is exact.
TEST_F(GridWorkerTest, ASortStartsANewEpochInWhichOlderReadsAreDropped) {
    Reader r(dir / "V.DB");
    r.worker->open(kTable);
    const auto opened = r.waitFor(Kind::Opened);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->columns.size(), 1u);
    EXPECT_EQ(opened->count.rows, 5000u);
    r.worker->allowCounting();
    r.worker->sort(0, true);
    const auto sorted = r.waitFor(Kind::Sorted);
    ASSERT_TRUE(sorted);
    EXPECT_GT(sorted->epoch, opened->epoch);
    EXPECT_TRUE(sorted->count.counted);
    r.worker->read(opened->epoch, 0, 4);
    const auto old =
        r.waitFor([](const auto& e) { return e.kind == Kind::Dropped || e.kind == Kind::Rows; });
    ASSERT_TRUE(old);
    EXPECT_EQ(old->kind, Kind::Dropped);
    r.worker->read(sorted->epoch, 0, 2);
    const auto rows = r.waitFor(Kind::Rows);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->block.rows.size(), 2u);
    EXPECT_EQ(rows->block.rows[0][0], "5000");
}

// A search goes on from the cell it is given, wraps to the top, and ends
// where it began; a copy gives the rows of its ranges in order.
TEST_F(GridWorkerTest, SearchesWrapAndCopiesKeepTheirRanges) {
    Reader r(dir / "V.DB");
    r.worker->open(kTable);
    const auto opened = r.waitFor(Kind::Opened);
    ASSERT_TRUE(opened);
    auto is = [](const char* value) {
        return [value](std::size_t, const std::string& text) { return text == value; };
    };
    struct Case {
        std::size_t row;
        const char* value;
        std::optional<std::size_t> found;
    };
    for (const Case& c : {Case{0, "4321", 4320}, Case{4321, "4321", 4320}, Case{4999, "2", 1},
                          Case{0, "none", std::nullopt}}) {
        SCOPED_TRACE(std::string(c.value) + " from row " + std::to_string(c.row));
        const auto job = r.worker->find(opened->epoch, c.row, 0, is(c.value));
        const auto answer = r.waitFor([job](const auto& e) {
            return e.job == job && (e.kind == Kind::Found || e.kind == Kind::NotFound);
        });
        ASSERT_TRUE(answer);
        if (c.found) {
            ASSERT_EQ(answer->kind, Kind::Found);
            EXPECT_EQ(answer->row, *c.found);
        } else {
            EXPECT_EQ(answer->kind, Kind::NotFound);
        }
    }
    const auto job = r.worker->collect(opened->epoch, {{2, 3}, {4997, 4999}});
    const auto copied = r.waitFor([job](const auto& e) { return e.job == job; });
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->kind, Kind::Collected);
    std::vector<std::string> values;
    for (const GridRow& row : copied->block.rows)
        values.push_back(row[0]);
    EXPECT_THAT(values, ::testing::ElementsAre("3", "4", "4998", "4999", "5000"));
}

}  // namespace
}  // namespace trovix::testing
