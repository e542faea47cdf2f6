// The start case and the window's memory: the Qt window as a separate
// process, measured from exec to the moment it reports its first paint.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bench/cases.h"
#include "bench/process.h"

namespace trovix::bench {

namespace {

struct Painted {
    double ms = 0;  // from fork to the "paint NS" line the program prints
    long maxRssKb = 0;
    double scrollMs = -1;  // the "scroll MS" line, when there is one
    int width = 0, height = 0;  // the window's, from the "size W H" line
};

Painted toFirstPaint(const Context& ctx, const std::vector<std::string>& argv,
                     const std::string& cwd = {}) {
    // The sound library's complaints about a machine without a sound card
    // are not ours to show.
    ChildOptions options;
    options.env = {"QT_QPA_PLATFORM=offscreen"};
    options.discardErr = true;
    options.cwd = cwd;
    // Through the small launcher; the time counts from its fork of the
    // program itself.
    ChildRun run = runMeasured(ctx.self, argv, options);
    std::istringstream in(run.out);
    std::string word;
    long long paintNs = 0;
    double scrollMs = -1;
    int width = 0, height = 0;
    while (in >> word) {
        if (word == "paint")
            in >> paintNs;
        else if (word == "scroll")
            in >> scrollMs;
        else if (word == "size")
            in >> width >> height;
    }
    if (run.status != 0 || paintNs == 0)
        throw std::runtime_error(argv[0] + " reported no first paint (exit status " +
                                 std::to_string(run.status) + ")");
    return {static_cast<double>(paintNs - run.startNs) / 1e6, run.maxRssKb, scrollMs, width,
            height};
}

// From exec to the end of a program that writes its window as PNG and exits.
double toExit(const std::vector<std::string>& argv) {
    ChildOptions options;
    options.env = {"QT_QPA_PLATFORM=offscreen"};
    options.discardErr = true;
    options.discardOut = true;
    ChildRun run = runChild(argv, options);
    if (run.status != 0)
        throw std::runtime_error(argv[0] + " --screenshot failed (exit status " +
                                 std::to_string(run.status) + ")");
    return run.wallMs;
}

void exec(sqlite3* db, const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(msg);
    }
}

// A settings file for the window in `root`/`name`: drive C on the fixtures,
// the tables beside it; with `dirsRows` a DIRS.DB of that many rows (C:\ and
// the fixture's subdirectories), else the tables the program installs.
std::string prepareWindow(const Context& ctx, const std::string& name, const Fixture& f,
                          long dirsRows) {
    const std::string dir = ctx.root + "/" + name;
    removeTree(dir);
    mkdir(dir.c_str(), 0755);
    const std::string tables = dir + "/tables";
    mkdir(tables.c_str(), 0755);
    const std::string ini = dir + "/host.ini";
    std::ofstream(ini) << "[Drives]\nC = " << ctx.root << "/c\nW = " << dir
                       << "/win\nAutoMount = 0\n[Aliases]\nOstrel = " << tables
                       << "\n[Windows]\nDirectory = " << dir << "/win\nSystemDirectory = " << dir
                       << "/win/system\n";
    if (dirsRows == 0)
        return ini;
    sqlite3* db = nullptr;
    if (sqlite3_open((tables + "/DIRS.DB").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create DIRS.DB");
    exec(db, "CREATE TABLE dirs (seq INTEGER PRIMARY KEY, directory TEXT); BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO dirs(seq, directory) VALUES (?, ?)", -1, &st, nullptr);
    for (long i = 0; i < dirsRows; ++i) {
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
    const std::string ini = prepareWindow(ctx, "start", f, 10000);
    const int reps = 9 * ctx.repeatScale;
    // The reference window takes the size of the form's.
    const Painted first = toFirstPaint(ctx, {ctx.startTrovix, "--config", ini});
    const std::string width = std::to_string(first.width), height = std::to_string(first.height);
    const std::vector<std::string> textWindow = {ctx.startQt, "--label", "--size", width, height};
    std::vector<std::string> textShot = textWindow;
    textShot.insert(textShot.end(), {"--screenshot", ctx.root + "/floor-shot.png"});
    const std::vector<std::string> trovixShot = {ctx.trovix, "--config", ini, "--screenshot",
                                                 ctx.root + "/trovix-shot.png"};
    std::vector<double> trovix, minimal, withText, shot, textShotMs;
    // Alternated, so that a slow moment of the machine hits them alike.
    for (int r = 0; r <= reps; ++r) {
        const double t = toFirstPaint(ctx, {ctx.startTrovix, "--config", ini}).ms;
        const double l = toFirstPaint(ctx, textWindow).ms;
        const double q = toFirstPaint(ctx, {ctx.startQt}).ms;
        const double s = ctx.trovix.empty() ? 0 : toExit(trovixShot);
        const double ls = ctx.trovix.empty() ? 0 : toExit(textShot);
        if (r > 0) {
            trovix.push_back(t);
            withText.push_back(l);
            minimal.push_back(q);
            shot.push_back(s);
            textShotMs.push_back(ls);
        }
    }
    // A blank window loads no font; any window that shows text does, so the
    // floor is a window of the form's size showing one line of text.
    Row row{"start", "10,000", median(trovix), median(withText)};
    row.target = 1.2;
    std::vector<Row> rows = {row, Row{"  blank window", "10,000", median(minimal)}};
    if (!ctx.trovix.empty()) {
        Row toExitRow{"start to exit, screenshot", "10,000", median(shot), median(textShotMs)};
        toExitRow.target = 1.2;
        rows.push_back(toExitRow);
    }
    return rows;
}

std::vector<Row> windowMemoryCase(const Context& ctx, const Fixture& f) {
    if (ctx.startTrovix.empty())
        return {};
    std::vector<double> scroll;
    auto peakMb = [&](bool navigate) {
        std::vector<double> mb;
        for (int r = 0; r < 3; ++r) {
            // Fresh tables each time, so the idle window starts as empty.
            const std::string ini = prepareWindow(ctx, "window-memory", f, 0);
            std::vector<std::string> argv = {ctx.startTrovix, "--config", ini};
            if (navigate) {
                argv.push_back("--start");
                argv.push_back(f.dos);
                argv.push_back("--scroll");
            }
            const Painted painted = toFirstPaint(ctx, argv, ctx.root + "/c/WORK");
            mb.push_back(static_cast<double>(painted.maxRssKb) / 1024.0);
            if (navigate)
                scroll.push_back(painted.scrollMs);
        }
        return median(mb);
    };
    const double idle = peakMb(false);
    const double shown = peakMb(true);
    Row row{"window memory over idle", formatCount(f.n), shown - idle};
    row.unit = "MB";
    row.target = 300;
    Row idleRow{"  idle window", "-", idle};
    idleRow.unit = "MB";
    // "At once": within one frame of a 60 Hz display.
    Row scrolled{"scroll to end and back", formatCount(f.n), median(scroll)};
    scrolled.target = 16.7;
    return {row, idleRow, scrolled};
}

}  // namespace trovix::bench
