// Names as people's directories hold them: words and spaces, dates, camera
// and scanner numbers, versions, copies, and about one name in twelve with
// letters beyond ASCII (résumé, данные, Straße). The same seed gives the
// same names on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trovix::bench {

struct NamedEntry {
    std::string name;
    bool isDir = false;
};

// `n` distinct names, one in eleven a subdirectory (as the plain fixtures
// have), in the order a directory grown over time would hand them out.
// With `asciiOnly`, the names that would hold other letters are made of
// ASCII words instead, in the same shapes.
std::vector<NamedEntry> realisticNames(long n, std::uint64_t seed, bool asciiOnly = false);

// Creates `dir` holding those entries (empty files, empty subdirectories).
void makeRealisticFixture(const std::string& dir, long n, std::uint64_t seed, bool asciiOnly);

}  // namespace trovix::bench
