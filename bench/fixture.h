// Generated directories for the benchmarks: N entries, ten files to one
// subdirectory, every name 12 characters long.
#pragma once

#include <string>

namespace trovix::bench {

struct FixtureCounts {
    long files = 0;
    long dirs = 0;
};

// N entries split ten files to one subdirectory.
FixtureCounts countsFor(long n);

// The i-th file name ("k3x0q9za.txt") and subdirectory name ("d0m4p1wz8rq2").
// Letters and digits are scrambled so that the natural sort meets mixed
// digit runs in no particular order, as in real directories.
std::string fileName(long i);
std::string dirName(long i);

// The same names, each with one of its letters or digits replaced by a
// letter beyond ASCII (ä, é, ø, ж, ß, ñ, ç, ü), at a place that varies.
std::string nonAsciiName(const std::string& name, long i);

// Creates `dir` holding the N entries (empty files, empty subdirectories);
// with `nonAscii`, every name holds a letter beyond ASCII.
void makeFixture(const std::string& dir, long n, bool nonAscii = false);

// A fresh directory under $TMPDIR (or /tmp).
std::string makeTempDir(const std::string& stem);

// Removes a tree without following links.
void removeTree(const std::string& dir);

}  // namespace trovix::bench
