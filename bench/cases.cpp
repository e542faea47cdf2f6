// The benchmark cases, each beside its floor measured in the same run.
#include "bench/cases.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "bench/machine.h"
#include "bench/process.h"
#include "host/core/text/wildcard.h"

namespace trovix::bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Reading stops at the first word that is no number, so stray output shortens the result.
// floorOnce catches that by its count of values.
std::vector<double> parseLines(const std::string& text) {
    std::vector<double> out;
    std::istringstream in(text);
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

// One run of the floor program: a warm-up repetition, then the one that
// counts. Run between the product's repetitions, so that a busy moment of
// the machine falls on both alike.
double floorOnce(const Context& ctx, const char* mode, const Fixture& f) {
    // The same file serves every call: the floor program creates its tables only when they are
    // missing and empties them before each repetition it times.
    const std::string db = ctx.root + "/floor.db";
    ChildRun run = runChild({ctx.floorProgram, mode, f.hostDir, f.dos, db, "2"});
    std::vector<double> times = parseLines(run.out);
    if (run.status != 0 || times.size() != 2)
        throw std::runtime_error("the floor program failed");
    return times[1];
}

// A machine whose path list offers the fixtures: the form opened, then
// moved to the root of C.
struct Opened {
    explicit Opened(const Context& ctx, const std::string& tables) : m(ctx.root, tables) {
        m.start();
        toRoot();
    }
    void toRoot() { m.doubleClickItem("pathsList", "C:\\"); }
    Machine m;
};

// Both lists hold what the directory holds, the files in natural order.
bool listsMatch(Machine& m, const Fixture& f) {
    // The path list has one row more than there are subdirectories, for the drive root "C:\". A
    // directory with 10000 subdirectories must show 10001 rows there.
    const auto& files = m.items("Dateilist");
    return static_cast<long>(m.items("pathsList").size()) == f.counts.dirs + 1 &&
           static_cast<long>(files.size()) == f.counts.files &&
           std::is_sorted(
               files.begin(), files.end(),
               [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
}

std::string tablesDir(const Context& ctx, const std::string& name) {
    // Tables left by an earlier case or run would change what is measured, so the old tree goes
    // first. Only the path is returned; the directory is not created here.
    const std::string dir = ctx.root + "/" + name;
    removeTree(dir);
    return dir;
}

}  // namespace

int Context::repeats(long n) const {
    // At 110000 entries the base is 9, and a repeatScale of 2 makes it 18. The callers add one
    // warm-up round to this number.
    const int base = n <= 20000 ? 15 : n <= 200000 ? 9 : 5;
    return base * repeatScale;
}

std::vector<Row> navigateCase(const Context& ctx, const Fixture& f) {
    const int reps = ctx.repeats(f.n);
    Opened o(ctx, tablesDir(ctx, "tables-navigate"));
    std::vector<double> times, plain, oneFile, ls;
    bool ok = true;
    ChildOptions quiet;
    quiet.discardOut = true;
    // Round 0 warms up and its times are dropped, so reps + 1 rounds leave reps samples: 16 rounds
    // for 15 at 20000 entries.
    for (int r = 0; r <= reps; ++r) {
        // Looked up before the clock starts, so that finding the row is not counted as navigation.
        const long row = o.m.rowOf("pathsList", f.dos);
        const auto t0 = Clock::now();
        o.m.doubleClickRow("pathsList", row);
        const double ms = msSince(t0);
        // Checked once, after the time is taken, because comparing and ordering all the names is
        // costly in itself.
        if (r == 0)
            ok = listsMatch(o.m, f);
        // Each round must start from the root, where the path list offers the fixture's row again.
        // The way back is not timed.
        o.toRoot();
        const double plainMs = floorOnce(ctx, "plain", f);
        const double oneFileMs = floorOnce(ctx, "navigate", f);
        const double lsMs = runChild({"ls", "-f", f.hostDir}, quiet).wallMs;
        if (r > 0) {
            times.push_back(ms);
            plain.push_back(plainMs);
            oneFile.push_back(oneFileMs);
            ls.push_back(lsMs);
        }
    }
    const std::string n = formatCount(f.n);
    // The floor: the same job done the plain way (readdir, strverscmp, each
    // table in a transaction of its own with synchronous=FULL).
    Row nav{"navigate", n, median(times), median(plain)};
    nav.ok = ok;
    std::vector<Row> rows;
    if (f.n >= 110000)
        nav.target = 0.85;
    rows.push_back(nav);
    // The complement of the test above: each size gets one row with a target, a large directory on
    // the navigate row and a small one on the difference in milliseconds. That difference is
    // negative when the form beats the floor.
    if (f.n < 110000) {
        // In a small directory the fixed costs show: a few milliseconds at most.
        Row over{"  over the floor", n, median(times) - median(plain)};
        over.target = 2.0;
        rows.push_back(over);
    }
    // This row and the next carry no floor and no target; they are there for comparison.
    rows.push_back(Row{"  unsorted, one file", n, median(oneFile)});
    rows.push_back(Row{"  ls -f", n, median(ls)});
    return rows;
}

std::vector<Row> nonAsciiNavigateCase(const Context& ctx, const Fixture& ascii,
                                      const Fixture& nonAscii) {
    const int reps = ctx.repeats(ascii.n);
    Opened o(ctx, tablesDir(ctx, "tables-non-ascii"));
    std::vector<double> plain, other;
    bool ok = true;
    for (int r = 0; r <= reps; ++r) {
        // Both directories are visited in every round on the same form, so a slow spell of the
        // machine touches both medians.
        for (const Fixture* f : {&ascii, &nonAscii}) {
            const long row = o.m.rowOf("pathsList", f->dos);
            const auto t0 = Clock::now();
            o.m.doubleClickRow("pathsList", row);
            const double ms = msSince(t0);
            if (r == 0)
                ok = ok && listsMatch(o.m, *f);
            o.toRoot();
            // The address decides which series a time joins, so the two fixtures must be separate
            // objects.
            if (r > 0)
                (f == &ascii ? plain : other).push_back(ms);
        }
    }
    // The ASCII median takes the place that the floor program's time has in the other cases.
    Row row{"navigate, non-ASCII", formatCount(nonAscii.n), median(other), median(plain)};
    row.ok = ok;
    row.target = 2.0;
    return {row};
}

std::vector<Row> patternCase(const Context& ctx, const Fixture& f) {
    const int reps = ctx.repeats(f.n);
    Opened o(ctx, tablesDir(ctx, "tables-pattern"));
    // Entered once and untimed; the rounds below change the pattern and stay in this directory.
    o.m.doubleClickItem("pathsList", f.dos);
    std::vector<double> times, floor;
    bool ok = true;
    for (int r = 0; r <= reps; ++r) {
        // Two spellings of one pattern: the value changes, the rows do not.
        const char* pattern = r % 2 ? "*.txt" : "*.TXT";
        const auto t0 = Clock::now();
        o.m.typePattern(pattern);
        const double ms = msSince(t0);
        // The generated file names end in ".txt", so either spelling must keep all of them. Unlike
        // the navigation's check, this one runs in every round.
        ok = ok && static_cast<long>(o.m.items("Dateilist").size()) == f.counts.files;
        const double floorMs = floorOnce(ctx, "files", f);
        if (r > 0) {
            times.push_back(ms);
            floor.push_back(floorMs);
        }
    }
    Row pat{"pattern", formatCount(f.n), median(times), median(floor)};
    pat.ok = ok;
    if (f.n == 110000)
        pat.target = 1.5;
    return {pat};
}

// Runs in a process of its own, started by memoryCase. Opened reads only the root from the
// context, so the other fields stay at their defaults.
int memoryChild(const std::string& root, const std::string& tables, const std::string& dos) {
    Context ctx;
    ctx.root = root;
    Opened o(ctx, tables);
    // An empty path leaves the form at the root, which is the idle measurement.
    if (!dos.empty())
        o.m.doubleClickItem("pathsList", dos);
    return 0;
}

std::vector<Row> memoryCase(const Context& ctx, const Fixture& f) {
    auto peakMb = [&](const std::string& dos) {
        std::vector<double> mb;
        for (int r = 0; r < 3; ++r) {
            const std::string tables = tablesDir(ctx, "tables-memory");
            // A process's peak never falls again, so each sample needs a new child, with its
            // tables directory removed beforehand.
            ChildRun run =
                runMeasured(ctx.self, {ctx.self, "--memory-child", ctx.root, tables, dos});
            if (run.status != 0)
                throw std::runtime_error("the memory child failed");
            // From kilobytes to the rows' unit: 51200 becomes 50 MB.
            mb.push_back(static_cast<double>(run.maxRssKb) / 1024.0);
        }
        return median(mb);
    };
    const double idle = peakMb("");
    const double navigated = peakMb(f.dos);
    // An idle peak of 40 MB and a navigated one of 75 would report 35, so the target limits what
    // the directory adds and not the whole process.
    Row row{"peak memory over idle", formatCount(f.n), navigated - idle};
    row.unit = "MB";
    row.target = 100;
    Row idleRow{"  idle form", "-", idle};
    idleRow.unit = "MB";
    return {row, idleRow};
}

}  // namespace trovix::bench
