// The navigation timed from outside the program: `trovix --screenshot F
// --start DIR` from exec to its end, less the same start into an empty
// directory, beside the plain C floor (trovix_floor_plain) timed the same
// way, with the tables on tmpfs and on a disk file system.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "bench/cases.h"
#include "bench/process.h"
#include "bench/realistic_names.h"
#include "host/core/text/wildcard.h"

namespace trovix::bench {

namespace {

// Times whole runs of two programs over the same fixture directories and turns the differences
// into result rows. outsideCase() walks the table locations and fixtures: preparePlace() lays out
// fresh tables and settings, and Runner starts the children one after another. After the first
// round, rowsOf() and tablesHold() check that both programs stored the expected entries, because a
// fast run with wrong rows would mean nothing. outsideFixture() has to be called first, since it
// creates the directories and records the counts the check relies on.
constexpr long kTmpfsMagic = 0x01021994;

std::string fileSystemOf(const std::string& dir) {
    struct statfs st {};
    if (statfs(dir.c_str(), &st) != 0)
        return "?";
    switch (st.f_type) {
        case kTmpfsMagic:
            return "tmpfs";
        case 0xEF53:
            return "ext4";
        case 0x58465342:
            return "xfs";
        case 0x9123683E:
            return "btrfs";
        default:
            return "other";
    }
}

// The rows of `table` in `file`, in table order.
std::vector<std::string> rowsOf(const std::string& file, const char* table, const char* field) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    // SQLite can hand back a handle even when opening fails, so it is closed on this path too. The
    // empty result then fails the count in tablesHold(), which expects at least the one ancestor
    // in dirs.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    // Without ORDER BY, SQL promises no row order, and tablesHold() judges the order of the files.
    const std::string sql = std::string("SELECT ") + field + " FROM " + table + " ORDER BY seq";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The text is fetched before its byte count, so the count belongs to the UTF-8 form. A
            // NULL column gives a null pointer and 0 bytes and becomes an empty string, which
            // keeps the row count right.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.emplace_back(text ? text : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

struct Place {
    std::string tables;  // the alias directory Trovix's tables are in
    std::string ini;     // its settings
    std::string floorDirs, floorFiles;
};

Place preparePlace(const Context& ctx, const std::string& base, const std::string& name) {
    Place p;
    const std::string dir = base + "/" + name;
    // The same directory name serves each fixture on one base, so whatever an earlier or
    // interrupted run left there is removed first.
    removeTree(dir);
    mkdir(dir.c_str(), 0755);
    p.tables = dir + "/tables";
    mkdir(p.tables.c_str(), 0755);
    p.floorDirs = dir + "/floor-dirs.db";
    p.floorFiles = dir + "/floor-files.db";
    // The installation and the home stay on the bench's root; only the
    // tables move.
    const std::string win = ctx.root + "/outside-win";
    p.ini = dir + "/host.ini";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before a
    // child can read the settings.
    std::ofstream(p.ini) << "[Drives]\nC = " << ctx.root << "/c\nW = " << win
                         << "\nAutoMount = 0\n[Aliases]\nOstrel = " << p.tables
                         << "\n[Windows]\nDirectory = " << win << "\nSystemDirectory = " << win
                         << "/system\n[Sound]\nEnabled = 0\n";
    return p;
}

// Starts both programs through run(), with the same environment and output handling, so that these
// do not differ between them. It keeps a reference to the Context, which must outlive it.
struct Runner {
    const Context& ctx;
    ChildOptions options;

    explicit Runner(const Context& c) : ctx(c) {
        const std::string home = ctx.root + "/outside-home";
        mkdir(home.c_str(), 0755);
        // Home and the XDG directories lie under the bench's root, which keeps the user's own
        // settings out of the timing, and Qt's offscreen platform needs no display.
        options.env = {"QT_QPA_PLATFORM=offscreen",           "HOME=" + home,
                       "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                       "XDG_STATE_HOME=" + home + "/state",   "XDG_CACHE_HOME=" + home + "/cache"};
        options.discardOut = true;
        options.discardErr = true;
    }

    double run(const std::vector<std::string>& argv) const {
        ChildRun r = runChild(argv, options);
        // The time of a failed run must not reach the medians. The -1 that runChild() gives for a
        // child that did not exit normally is caught here as well.
        if (r.status != 0)
            throw std::runtime_error(argv[0] + " failed (exit status " + std::to_string(r.status) +
                                     ")");
        return r.wallMs;
    }
    double trovix(const Place& p, const std::string& dos) const {
        return run({ctx.trovix, "--config", p.ini, "--screenshot", ctx.root + "/outside-shot.png",
                    "--start", dos});
    }
    // `dos` must end in a backslash, because the floor program appends each subdirectory's name to
    // it directly.
    double floor(const Place& p, const std::string& hostDir, const std::string& dos) const {
        return run({ctx.floorPlain, hostDir, dos, p.floorDirs, p.floorFiles});
    }
};

// The files in natural order, the subdirectories after the ancestors.
bool tablesHold(const std::vector<std::string>& dirs, const std::vector<std::string>& files,
                const OutsideFixture& f, bool naturalOrder) {
    if (static_cast<long>(files.size()) != f.files ||
        static_cast<long>(dirs.size()) != f.dirs + f.ancestors)
        return false;
    // The floor program sorts with strverscmp, not naturalLess, so only its row counts are
    // compared.
    if (!naturalOrder)
        return true;
    return std::is_sorted(
        files.begin(), files.end(),
        [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
}

}  // namespace

OutsideFixture outsideFixture(const std::string& root, long n, bool realistic) {
    OutsideFixture f;
    f.n = n;
    f.realistic = realistic;
    const std::string name = (realistic ? "R" : "A") + std::to_string(n);
    f.hostDir = root + "/c/" + name;
    f.dos = "C:\\" + name + "\\";
    f.ancestors = 1;  // the root of drive C
    struct stat st;
    // makeRealisticFixture() throws when the directory exists, so it is called only for a missing
    // one. Kind and size are in the name, such as R110000 or A110000, which keeps the fixtures
    // apart.
    if (stat(f.hostDir.c_str(), &st) != 0)
        makeRealisticFixture(f.hostDir, n, kNamesSeed, !realistic);
    // realisticNames() makes every eleventh entry a subdirectory, so the division must round down:
    // n = 100 gives 9 subdirectories and 91 files.
    f.dirs = n / 11;
    f.files = n - f.dirs;
    return f;
}

std::vector<Row> outsideCase(const Context& ctx, const std::vector<OutsideFixture>& fixtures) {
    // Without both programs there is nothing to compare, and the case adds no rows to the table.
    if (ctx.trovix.empty() || ctx.floorPlain.empty())
        return {};
    const std::string empty = ctx.root + "/c/EMPTY";
    mkdir(empty.c_str(), 0755);
    const std::string emptyDos = "C:\\EMPTY\\";
    const Runner runner(ctx);
    std::vector<Row> rows;
    std::vector<std::pair<std::string, std::string>> bases = {{ctx.tmpfs, "tmpfs"},
                                                              {ctx.root, "disk"}};
    for (const auto& [base, label] : bases) {
        if (base.empty())
            continue;
        const std::string kind = fileSystemOf(base);
        for (const OutsideFixture& f : fixtures) {
            std::fprintf(stderr, "outside %s %s on %s...\n", formatCount(f.n).c_str(),
                         f.realistic ? "realistic" : "ASCII", kind.c_str());
            const Place p = preparePlace(ctx, base, "outside-" + label);
            // With a repeatScale of 1 this is 15 rounds up to 200,000 entries and 5 above. The
            // loop runs one round more, because round 0 is not counted.
            const int reps = (f.n <= 200000 ? 15 : 5) * ctx.repeatScale;
            std::vector<double> trovix, floor, ratios;
            bool ok = true;
            for (int r = 0; r <= reps; ++r) {
                // Each start is timed over the tables the same start left,
                // as when it is run again and again: the start into the
                // directory replaces its own full listing.
                runner.trovix(p, emptyDos);
                const double te = runner.trovix(p, emptyDos);
                runner.trovix(p, f.dos);
                const double td = runner.trovix(p, f.dos);
                // The check has to sit here, after the start into the fixture: the next round
                // begins with the empty directory and replaces these rows.
                if (r == 0)
                    ok =
                        ok && tablesHold(rowsOf(p.tables + "/DIRS.DB", "dirs", "directory"),
                                         rowsOf(p.tables + "/files.db", "files", "Files"), f, true);
                runner.floor(p, empty, emptyDos);
                const double fe = runner.floor(p, empty, emptyDos);
                runner.floor(p, f.hostDir, f.dos);
                const double fd = runner.floor(p, f.hostDir, f.dos);
                if (r == 0)
                    ok = ok && tablesHold(rowsOf(p.floorDirs, "dirs", "directory"),
                                          rowsOf(p.floorFiles, "files", "Files"), f, false);
                // Round 0 serves as warm-up and check only. In a later round with td 180, te 130,
                // fd 65 and fe 40, the values pushed are 50, 25 and the ratio 2.0.
                if (r > 0) {
                    trovix.push_back(td - te);
                    floor.push_back(fd - fe);
                    ratios.push_back((td - te) / (fd - fe));
                }
            }
            removeTree(base + "/outside-" + label);
            Row row{std::string("outside, ") + (f.realistic ? "realistic" : "ASCII") + ", " + kind,
                    formatCount(f.n), median(trovix), median(floor)};
            row.ok = ok;
            // Each repetition's pair ran moments apart: the median of their
            // ratios holds when the machine's speed drifts between pairs.
            row.ratio = median(ratios);
            // Realistic names below a million entries only have to match the floor; ASCII names,
            // and realistic ones from a million up, must stay at or under 0.85 of it.
            row.target = f.realistic && f.n < 1000000 ? 1.0 : 0.85;
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace trovix::bench
