// The benchmark cases: navigate, pattern, start and peak memory, each
// measured beside its floor in the same run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/fixture.h"
#include "bench/report.h"

namespace trovix::bench {

struct Fixture {
    long n = 0;
    std::string hostDir;  // the generated directory
    std::string dos;      // its DOS path with a final '\': "C:\N110000\"
    FixtureCounts counts;
};

struct Context {
    std::string root;          // holds c/ (drive C) and the table directories
    std::string self;          // this program, for the memory children
    std::string floorProgram;  // trovix_floor
    std::string startTrovix;   // the Qt window to first paint ("" when not built)
    std::string startQt;       // a minimal Qt Widgets window to first paint
    std::string trovix;        // the program itself, for --screenshot ("" when not given)
    std::string floorPlain;    // trovix_floor_plain, for the navigation timed from outside
    std::string tmpfs;         // a directory on tmpfs for tables ("" when none)
    int repeatScale = 1;       // more repetitions per case

    int repeats(long n) const;
};

// The navigation into the directory, the floor program and `ls -f`.
std::vector<Row> navigateCase(const Context& ctx, const Fixture& f);
// The navigation into a directory whose names all hold letters beyond ASCII,
// beside the one into the ASCII directory of the same size.
std::vector<Row> nonAsciiNavigateCase(const Context& ctx, const Fixture& ascii,
                                      const Fixture& nonAscii);
// A pattern change in the directory, and the floor's one listing and inserts.
std::vector<Row> patternCase(const Context& ctx, const Fixture& f);
// Peak memory of a process that navigates into the directory, over one that
// only opens the form.
std::vector<Row> memoryCase(const Context& ctx, const Fixture& f);
// The same for the Qt window: moved into the directory before its first
// paint, over the window opened on empty tables.
std::vector<Row> windowMemoryCase(const Context& ctx, const Fixture& f);
// The window with a DIRS.DB of 10,000 rows to its first paint, beside a
// minimal Qt Widgets window.
std::vector<Row> startCase(const Context& ctx, const Fixture& tenThousandDirs);

// A directory of realistic names (realistic_names.h) or of the same names
// in ASCII only, made under root/c when missing.
constexpr std::uint64_t kNamesSeed = 28;
struct OutsideFixture {
    long n = 0;
    bool realistic = true;
    std::string hostDir, dos;
    long files = 0, dirs = 0;
    long ancestors = 0;  // the rows of DIRS.DB before the subdirectories
};
OutsideFixture outsideFixture(const std::string& root, long n, bool realistic);
// The start into each directory timed from outside, less the start into an
// empty one, beside trovix_floor_plain timed likewise, with the tables on
// tmpfs and on the root's file system.
std::vector<Row> outsideCase(const Context& ctx, const std::vector<OutsideFixture>& fixtures);

// The memory child: opens the form on `tables` and, when `dos` is given,
// navigates into it. Returns the exit status.
int memoryChild(const std::string& root, const std::string& tables, const std::string& dos);

}  // namespace trovix::bench
