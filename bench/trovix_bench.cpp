// The benchmark driver: generates the fixture directories, runs every case
// several times beside its floor, and prints medians, ratios and targets.
//
//   trovix_bench --floor PROG [--start-trovix PROG --start-qt PROG [--trovix PROG]]
//                [--floor-plain PROG] [--tmpfs DIR]
//                [--sizes 11000,110000,1100000]
//                [--cases navigate,non-ascii,pattern,start,memory,outside]
//                [--scale K] [--root DIR]
//
// --root keeps the fixtures in DIR (made when missing) instead of a
// temporary directory removed at the end. --tmpfs names a directory on
// tmpfs for the outside case's tables (default /dev/shm; "" for none).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <stdexcept>

#include "bench/cases.h"
#include "bench/fixture.h"
#include "bench/process.h"

namespace {

using namespace trovix::bench;

// Empty text gives an empty list, and then the cases that loop over the fixtures have nothing to
// run on.
std::vector<long> parseSizes(const std::string& text) {
    std::vector<long> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.push_back(std::atol(item.c_str()));
    return out;
}

// Names are kept as typed and not checked against the known cases: an unknown one matches no test
// in run() and selects nothing, and a repeated one counts once.
std::set<std::string> parseCases(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        out.insert(item);
    return out;
}

// Children may run in another directory: programs are named absolutely.
std::string absolute(const std::string& path) {
    // With a null buffer realpath allocates the result, which is freed here once copied. A path
    // that does not resolve is handed back unchanged, so no error is raised at this point.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string selfPath() {
    char buf[4096];
    // readlink does not end the text with a zero byte, so the string is built from the length it
    // returns.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "trovix_bench";
}

// Only describes a fixture and touches no disk; run() makes the directory. For n = 110000 the host
// directory is root/c/N110000 and the DOS path C:\N110000\, so root/c stands for drive C:. The U
// prefix keeps non-ASCII names of the same size in a directory of their own.
Fixture fixture(const std::string& root, long n, bool nonAscii = false) {
    Fixture f;
    f.n = n;
    const std::string name = (nonAscii ? "U" : "N") + std::to_string(n);
    f.hostDir = root + "/c/" + name;
    f.dos = "C:\\" + name + "\\";
    f.counts = countsFor(n);
    return f;
}

int run(Context ctx, const std::vector<long>& sizes, const std::set<std::string>& cases) {
    std::vector<Fixture> fixtures;
    for (long n : sizes) {
        Fixture f = fixture(ctx.root, n);
        struct stat st;
        // A directory that exists is used as it stands, which lets a kept --root save the
        // generating on later runs. Its contents are not compared with n, so after a change to the
        // generator the old directory must be removed by hand.
        if (stat(f.hostDir.c_str(), &st) != 0) {
            std::fprintf(stderr, "generating %s entries...\n", formatCount(n).c_str());
            makeFixture(f.hostDir, n);
        }
        fixtures.push_back(f);
    }
    std::vector<Row> rows;
    auto add = [&rows](std::vector<Row> more) {
        for (Row& r : more)
            rows.push_back(std::move(r));
    };
    for (const Fixture& f : fixtures) {
        if (cases.count("navigate")) {
            std::fprintf(stderr, "navigate %s...\n", formatCount(f.n).c_str());
            add(navigateCase(ctx, f));
        }
    }
    // Names in other scripts: the navigation's floor is the ASCII one.
    for (const Fixture& f : fixtures) {
        // Runs only when 110000 is among the sizes, since the ASCII fixture of that size is handed
        // over along with the non-ASCII one.
        if (cases.count("non-ascii") && f.n == 110000) {
            Fixture other = fixture(ctx.root, f.n, true);
            struct stat st;
            if (stat(other.hostDir.c_str(), &st) != 0) {
                std::fprintf(stderr, "generating %s non-ASCII entries...\n",
                             formatCount(f.n).c_str());
                makeFixture(other.hostDir, f.n, true);
            }
            std::fprintf(stderr, "navigate %s non-ASCII...\n", formatCount(f.n).c_str());
            add(nonAsciiNavigateCase(ctx, f, other));
        }
    }
    // Linear growth: ten times the entries may cost at most N log N more.
    const Row* small = nullptr;
    const Row* large = nullptr;
    // The two pointers reach into rows, so nothing may be added to it between this search and the
    // last use of them. The sizes are matched as text, commas included.
    for (const Row& r : rows) {
        if (r.name == "navigate" && r.n == "110,000")
            small = &r;
        if (r.name == "navigate" && r.n == "1,100,000")
            large = &r;
    }
    if (small && large) {
        // Both figures are large over small: 550 against 50 gives a growth of 11. The row is
        // complete before it is pushed, as the push may move the rows pointed to.
        Row growth{"navigate growth", "1.1M/110k", large->value / small->value,
                   *large->floor / *small->floor};
        growth.unit = "x";
        // The growth itself stands as the ratio, not the growth divided by the floor's growth.
        growth.ratio = growth.value;
        // Comes to about 11.98: ten times the entries, times 1.198 for the longer logarithm.
        growth.target = 10.0 * 20.07 / 16.75;  // 10 * log2(1.1M) / log2(110k)
        rows.push_back(growth);
    }
    // Works from the sizes, not the fixtures above. The default sizes give four sets of names, two
    // each for 110000 and 1100000, and one call takes them all.
    if (cases.count("outside")) {
        std::vector<OutsideFixture> outside;
        for (long n : sizes) {
            if (n < 100000)
                continue;
            for (bool realistic : {true, false}) {
                std::fprintf(stderr, "names for the outside case: %s %s...\n",
                             formatCount(n).c_str(), realistic ? "realistic" : "ASCII");
                outside.push_back(outsideFixture(ctx.root, n, realistic));
            }
        }
        add(outsideCase(ctx, outside));
    }
    for (const Fixture& f : fixtures) {
        if (cases.count("pattern")) {
            std::fprintf(stderr, "pattern %s...\n", formatCount(f.n).c_str());
            add(patternCase(ctx, f));
        }
    }
    for (const Fixture& f : fixtures) {
        if (cases.count("start") && f.n == 110000) {
            std::fprintf(stderr, "start...\n");
            add(startCase(ctx, f));
        }
        if (cases.count("memory") && f.n == 1100000) {
            std::fprintf(stderr, "memory %s...\n", formatCount(f.n).c_str());
            add(memoryCase(ctx, f));
            add(windowMemoryCase(ctx, f));
        }
    }
    std::printf("\n");
    return printTable(rows) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // These two modes are recognised before the options are read, because their arguments do not
    // come in pairs of option and value.
    if (argc == 5 && std::strcmp(argv[1], "--memory-child") == 0)
        return memoryChild(argv[2], argv[3], argv[4]);
    if (argc >= 3 && std::strcmp(argv[1], "--peak") == 0)
        return peakOfChild(std::vector<std::string>(argv + 2, argv + argc));

    Context ctx;
    ctx.self = selfPath();
    std::vector<long> sizes = {11000, 110000, 1100000};
    std::set<std::string> cases = {"navigate", "non-ascii", "pattern", "start", "memory",
                                   "outside"};
    ctx.tmpfs = "/dev/shm";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i], value = argv[i + 1];
        if (opt == "--floor")
            ctx.floorProgram = absolute(value);
        else if (opt == "--start-trovix")
            ctx.startTrovix = absolute(value);
        else if (opt == "--start-qt")
            ctx.startQt = absolute(value);
        else if (opt == "--trovix")
            ctx.trovix = absolute(value);
        else if (opt == "--floor-plain")
            ctx.floorPlain = absolute(value);
        else if (opt == "--tmpfs")
            ctx.tmpfs = value;
        else if (opt == "--sizes")
            sizes = parseSizes(value);
        else if (opt == "--cases")
            cases = parseCases(value);
        else if (opt == "--root")
            ctx.root = value;
        else if (opt == "--scale")
            ctx.repeatScale = std::max(1, std::atoi(value.c_str()));
        else {
            std::fprintf(stderr, "trovix_bench: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    if (ctx.floorProgram.empty()) {
        std::fprintf(stderr, "trovix_bench: --floor PROG is needed\n");
        return 2;
    }
    // Noted before the root is filled in, since afterwards a made directory could not be told from
    // one given with --root, which must survive the run.
    const bool temporary = ctx.root.empty();
    if (temporary)
        ctx.root = makeTempDir("trovix-bench");
    // An existing directory just makes mkdir fail, which a kept root relies on. Only one level is
    // made, so the parent of --root must exist.
    mkdir(ctx.root.c_str(), 0755);
    mkdir((ctx.root + "/c").c_str(), 0755);
    if (!ctx.tmpfs.empty()) {
        // Its own directory there, removed at the end.
        struct stat st;
        // ctx.tmpfs must stop naming the given directory here, because the end of main removes the
        // whole tree it names. mkdtemp fills in the X's in place, hence the writable copy; if it
        // fails, or the path is no directory, the name is left empty and nothing is removed.
        if (stat(ctx.tmpfs.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const std::string stem = ctx.tmpfs + "/trovix-bench-XXXXXX";
            std::string tmpl = stem;
            ctx.tmpfs = mkdtemp(tmpl.data()) ? tmpl : "";
        } else {
            ctx.tmpfs.clear();
        }
    }
    // Stays 2 when run() throws, apart from its own 0 or 1. Catching the exception here lets the
    // removal below still happen.
    int status = 2;
    try {
        status = run(ctx, sizes, cases);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trovix_bench: %s\n", e.what());
    }
    if (temporary)
        removeTree(ctx.root);
    if (!ctx.tmpfs.empty())
        removeTree(ctx.tmpfs);
    return status;
}
