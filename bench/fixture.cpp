// Generated directories for the benchmarks.
#include "bench/fixture.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace trovix::bench {

namespace {

// Builds the directory trees the benchmarks list, and deletes them again. Names are computed from
// an index alone, so the same n gives the same entries in each run. makeFixture takes the split
// from countsFor, then creates files and subdirectories in turn from two separate indexes.
// Failures while creating throw with the errno text, while removeTree ignores them.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// `width` base-36 characters of a bijective scramble of i: multiplying by a
// constant prime to 36 permutes 0 .. 36^width-1, so names stay distinct.
std::string scrambled(long i, int width) {
    std::uint64_t modulus = 1;
    for (int k = 0; k < width; ++k)
        modulus *= 36;
    // The product must not wrap at 64 bits, or names could repeat; i may go up to about 6.9
    // billion. i = 0 gives 12345, which is 9, 18, 33 in base 36, so fileName(0) is "000009ix.txt".
    std::uint64_t v = (static_cast<std::uint64_t>(i) * 2654435761ULL + 12345) % modulus;
    std::string out(static_cast<std::size_t>(width), '0');
    for (int k = width - 1; k >= 0; --k) {
        out[static_cast<std::size_t>(k)] = kDigits[v % 36];
        v /= 36;
    }
    return out;
}

[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

FixtureCounts countsFor(long n) {
    FixtureCounts c;
    // The remainder goes to the files: n = 25 gives 2 subdirectories and 23 files.
    c.dirs = n / 11;
    c.files = n - c.dirs;
    return c;
}

std::string fileName(long i) {
    return scrambled(i, 8) + ".txt";
}

std::string dirName(long i) {
    return "d" + scrambled(i, 11);
}

std::string nonAsciiName(const std::string& name, long i) {
    static const char* const kLetters[] = {"\xc3\xa4", "\xc3\xa9", "\xc3\xb8", "\xd0\xb6",
                                           "\xc3\x9f", "\xc3\xb1", "\xc3\xa7", "\xc3\xbc"};
    // At most 6, so a file keeps its ".txt"; the name needs at least seven characters. The new
    // letter takes two bytes, so 12 bytes become 13.
    const std::size_t at = static_cast<std::size_t>(i % 7);
    return name.substr(0, at) + kLetters[i % 8] + name.substr(at + 1);
}

void makeFixture(const std::string& dir, long n, bool nonAscii) {
    if (mkdir(dir.c_str(), 0755) != 0)
        fail("cannot create", dir);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open", dir);
    const FixtureCounts c = countsFor(n);
    // Interleaved, as a directory grown over time would be.
    long f = 0, d = 0;
    while (f < c.files || d < c.dirs) {
        for (int k = 0; k < 10 && f < c.files; ++k, ++f) {
            const std::string name = nonAscii ? nonAsciiName(fileName(f), f) : fileName(f);
            // O_EXCL turns a repeated name into an error instead of a directory with fewer than n
            // entries.
            int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0)
                fail("cannot create", dir + "/" + name);
            close(file);
        }
        if (d < c.dirs) {
            const std::string name = nonAscii ? nonAsciiName(dirName(d), d) : dirName(d);
            ++d;
            if (mkdirat(fd, name.c_str(), 0755) != 0)
                fail("cannot create", dir + "/" + name);
        }
    }
    close(fd);
}

std::string makeTempDir(const std::string& stem) {
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
    // mkdtemp fills in the X's in place, so tmpl then holds the real path.
    if (!mkdtemp(tmpl.data()))
        fail("cannot create", tmpl);
    return tmpl;
}

void removeTree(const std::string& dir) {
    // FTW_DEPTH reports a directory after its contents, as FTW_DP, so rmdir finds it empty.
    nftw(
        dir.c_str(),
        [](const char* path, const struct stat*, int type, struct FTW*) {
            if (type == FTW_DP)
                rmdir(path);
            else
                unlink(path);
            return 0;
        },
        64, FTW_DEPTH | FTW_PHYS);
}

}  // namespace trovix::bench
