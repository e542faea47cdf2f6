// The start case: a window to its first paint, as a separate process from
// exec to the moment it reports its first paint.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bench/cases.h"
#include "bench/process.h"

namespace trovix::bench {

namespace {

// The milliseconds from fork to the "paint NS" line the program prints.
double toFirstPaint(const std::vector<std::string>& argv) {
    ChildRun run = runChild(argv, {"QT_QPA_PLATFORM=offscreen"});
    std::istringstream in(run.out);
    std::string word;
    long long paintNs = 0;
    while (in >> word) {
        if (word == "paint" && in >> paintNs)
            break;
    }
    if (run.status != 0 || paintNs == 0)
        throw std::runtime_error(argv[0] + " reported no first paint");
    return static_cast<double>(paintNs - run.startNs) / 1e6;
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// A settings file for the window: drive C on the fixtures, the tables in
// `tables` with a DIRS.DB of `rows` rows from the fixture's subdirectories.
std::string prepareStart(const Context& ctx, const Fixture& f, long rows) {
    const std::string dir = ctx.root + "/start";
    removeTree(dir);
    mkdir(dir.c_str(), 0755);
    const std::string tables = dir + "/tables";
    mkdir(tables.c_str(), 0755);
    const std::string ini = dir + "/host.ini";
    std::ofstream(ini) << "[Drives]\nC = " << ctx.root << "/c\nW = " << dir
                       << "/win\nAutoMount = 0\n[Aliases]\nOstrel = " << tables
                       << "\n[Windows]\nDirectory = " << dir
                       << "/win\nSystemDirectory = " << dir << "/win/system\n";
    sqlite3* db = nullptr;
    if (sqlite3_open((tables + "/DIRS.DB").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create DIRS.DB");
    exec(db, "CREATE TABLE dirs (seq INTEGER PRIMARY KEY, directory TEXT); BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO dirs(seq, directory) VALUES (?, ?)", -1, &st, nullptr);
    for (long i = 0; i < rows; ++i) {
        const std::string row = i == 0 ? "C:\\" : f.dos + dirName(i - 1) + "\\";
        sqlite3_bind_int64(st, 1, i + 1);
        sqlite3_bind_text(st, 2, row.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return ini;
}

}  // namespace

std::vector<Row> startCase(const Context& ctx, const Fixture& f) {
    if (ctx.startTrovix.empty() || ctx.startQt.empty())
        return {};
    const std::string ini = prepareStart(ctx, f, 10000);
    const int reps = 9 * ctx.repeatScale;
    std::vector<double> trovix, minimal;
    // Alternated, so that a slow moment of the machine hits both alike.
    for (int r = 0; r <= reps; ++r) {
        const double t = toFirstPaint({ctx.startTrovix, "--config", ini});
        const double q = toFirstPaint({ctx.startQt});
        if (r > 0) {
            trovix.push_back(t);
            minimal.push_back(q);
        }
    }
    Row row{"start", "10,000", median(trovix), median(minimal)};
    row.target = 1.5;
    return {row};
}

}  // namespace trovix::bench
