// Realistic names for the benchmarks and the order's tests.
#include "bench/realistic_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace trovix::bench {

namespace {

// splitmix64: the same numbers from a seed with every compiler and library,
// which std's distributions do not promise.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state moves on by a fixed step and only a mixed copy is returned. Unsigned
        // arithmetic wraps by definition, so overflow in the sum and the products is part of the
        // method.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: between(1, 12) is 1 + below(12), which gives 1 to 12. `hi` must not
    // be less than `lo`, or below() would get a range of zero or less.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    template <std::size_t N>
    const char* pick(const char* const (&items)[N]) {
        // The length comes from the array's type, so a table can grow without a count to update. A
        // changed length does change which entry a given random number selects, and with it the
        // names a seed produces.
        return items[below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

// Several words appear in two cases, such as "report" and "Report", and some contain a space, so
// that sorting meets both. Reordering or adding entries changes the fixtures made from the same
// seed.
const char* const kWords[] = {
    "report",  "Report",       "notes",    "Meeting notes", "invoice",  "Invoice",   "budget",
    "draft",   "final",        "backup",   "photo",         "Photo",    "letter",    "contract",
    "summary", "presentation", "thesis",   "chapter",       "README",   "setup",     "config",
    "data",    "export",       "holiday",  "Holiday",       "birthday", "project",   "Project",
    "todo",    "minutes",      "taxes",    "statement",     "receipt",  "recording", "track",
    "song",    "Movie",        "episode",  "lecture",       "slides",   "paper",     "manual",
    "CV",      "menu",         "plan",     "map",           "list",     "Old",       "new",
    "copy",    "Family",       "kids",     "garden",        "car",      "house",     "work",
    "school",  "Music",        "video",    "Documents",     "misc",     "archive",   "Archive",
    "Q3",      "v2",           "client A", "client B",      "team",     "Berlin",    "Paris"};

// Words of other scripts and accented Latin, written as UTF-8.
const char* const kOtherWords[] = {
    "r\xc3\xa9sum\xc3\xa9",  // résumé
    "R\xc3\xa9sum\xc3\xa9",  // Résumé
    "donn\xc3\xa9"
    "es",                                                // données
    "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5",  // данные
    "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82",          // Отчёт
    "\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe",                  // фото
    "Stra\xc3\x9f"
    "e",  // Straße
    "Gr\xc3\xb6\xc3\x9f"
    "e",  // Größe
    "\xc3\x9c"
    "bersicht",      // Übersicht
    "Caf\xc3\xa9",   // Café
    "caf\xc3\xa9",   // café
    "na\xc3\xafve",  // naïve
    "fa\xc3\xa7"
    "ade",  // façade
    "ma\xc3\xb1"
    "ana",                                               // mañana
    "S\xc3\xa3o Paulo",                                  // São Paulo
    "Z\xc3\xbcrich",                                     // Zürich
    "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1",  // Ελλάδα
    "\xe5\x86\x99\xe7\x9c\x9f",                          // 写真
    "\xc5\x81\xc3\xb3"
    "d\xc5\xba",  // Łódź
    "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
    "e",  // crème brûlée
    "sm\xc3\xb6rg\xc3\xa5"
    "sbord",                 // smörgåsbord
    "\xc3\x84rger",          // Ärger
    "Dvo\xc5\x99\xc3\xa1k",  // Dvořák
    "\xc3\xa9t\xc3\xa9",     // été
};

const char* const kExtensions[] = {".pdf",    ".jpg", ".JPG", ".png", ".docx", ".xlsx",
                                   ".txt",    ".odt", ".mp3", ".mp4", ".csv",  ".zip",
                                   ".tar.gz", ".md",  ".c",   ".py",  ".html", ".doc"};

// Pads with zeros to `width`: digits(7, 2) gives "07". A value with more digits than that is kept
// whole, and the buffer holds any int at the widths used here.
std::string digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Builds one name from random shapes and words. It draws from the caller's generator by reference,
// so successive names continue one sequence; `other` is used up by the first word(), so a Maker
// serves for a single name.
struct Maker {
    Random& random;
    bool other;  // this name holds a word beyond ASCII

    // The name's one word beyond ASCII is its first word.
    std::string word() {
        if (other) {
            other = false;
            return random.pick(kOtherWords);
        }
        return random.pick(kWords);
    }
    std::string ext() { return random.pick(kExtensions); }
    std::string year() { return std::to_string(random.between(2003, 2025)); }
    std::string date(const char* sep) {
        // Days stop at 28, so each date exists in every month, February included.
        return year() + sep + digits(random.between(1, 12), 2) + sep +
               digits(random.between(1, 28), 2);
    }
    std::string time(const char* sep) {
        return digits(random.below(24), 2) + sep + digits(random.below(60), 2) + sep +
               digits(random.below(60), 2);
    }

    std::string file(bool wordsOnly) {
        // The shapes without words come first: a name beyond ASCII takes
        // one of the others.
        const int shape = wordsOnly ? random.between(4, 11) : random.below(12);
        switch (shape) {
            case 0:
                return "IMG_" + date("") + "_" + time("") + ".jpg";
            case 1:
                // Only 100,000 names have this shape, so a large fixture draws repeats, which
                // realisticNames() notices and draws again.
                return "DSC" + digits(random.below(100000), 5) + ".JPG";
            case 2:
                return "Screenshot from " + date("-") + " " + time("-") + ".png";
            case 3: {
                std::string name = "Scan " + date("-");
                if (random.below(2))
                    name += " (" + std::to_string(random.between(1, 12)) + ")";
                return name + ".pdf";
            }
            case 4:
                return word() + " " + word() + ext();
            case 5:
                return word() + "_" + word() + "_v" + std::to_string(random.between(1, 30)) + ext();
            case 6:
                return word() + " " + std::to_string(random.between(1, 400)) + ext();
            case 7:
                return word() + "-" + date("-") + ext();
            case 8:
                return "Track " + digits(random.between(1, 40), 2) + " - " + word() + ".mp3";
            case 9:
                return word() + " (copy " + std::to_string(random.between(1, 9)) + ")" + ext();
            case 10:
                return date("-") + " " + word() + " " + word() + ext();
            default:
                return word() + std::to_string(random.between(1, 99999)) + ext();
        }
    }

    std::string dir() {
        switch (random.below(5)) {
            case 0:
                return word() + " " + year();
            case 1:
                // The fixed prefix would leave no place for a word beyond ASCII, so such a name
                // takes word() instead. The other shapes call word() anyway.
                return (other ? word() + "-" : std::string("backup-")) + date("-");
            case 2:
                return word();
            case 3:
                return word() + " " + std::to_string(random.between(1, 500));
            default:
                return word() + "_" + word();
        }
    }
};

// Never returns, so callers go on after a failed check without an else branch. The message takes
// its reason from errno, so it must be called right after the failing call.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

// Draws a name for each index and keeps a set of those already used; a repeat is drawn again, so
// the result has exactly n different names. The order is that of the indices, unsorted, which
// leaves real sorting work to the programs that list them.
std::vector<NamedEntry> realisticNames(long n, std::uint64_t seed, bool asciiOnly) {
    Random random(seed);
    std::vector<NamedEntry> out;
    out.reserve(static_cast<std::size_t>(n));
    std::unordered_set<std::string> taken;
    taken.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        // Indices 10, 21, 32 and so on become subdirectories, so n = 25 has two. outsideFixture()
        // computes its expected counts from this rule.
        const bool isDir = i % 11 == 10;
        // One name in twelve holds letters beyond ASCII; the ASCII set
        // draws the same, so both have the same shapes.
        const bool other = random.below(12) == 0;
        std::string name;
        for (int attempt = 0;; ++attempt) {
            // A new Maker is needed for each attempt, because word() clears `other`; with a reused
            // one, a second attempt would lose its word beyond ASCII.
            Maker make{random, other && !asciiOnly};
            // file() gets the drawn `other`, not the Maker's flag, so the ASCII set is held to the
            // shapes with words in the same cases.
            name = isDir ? make.dir() : make.file(other);
            if (attempt >= 4)
                name += " " + std::to_string(i);
            if (taken.insert(name).second)
                break;
        }
        // The set holds its own copy of the name, so moving this one out leaves the check for
        // repeats intact.
        out.push_back(NamedEntry{std::move(name), isDir});
    }
    return out;
}

// The directory must not exist yet, while its parent must: mkdir fails otherwise, and the function
// throws.
void makeRealisticFixture(const std::string& dir, long n, std::uint64_t seed, bool asciiOnly) {
    if (mkdir(dir.c_str(), 0755) != 0)
        fail("cannot create", dir);
    // The entries are created relative to this descriptor, so the path to the directory is not
    // resolved again for each of what may be a million names.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open", dir);
    for (const NamedEntry& e : realisticNames(n, seed, asciiOnly)) {
        if (e.isDir) {
            if (mkdirat(fd, e.name.c_str(), 0755) != 0)
                fail("cannot create", dir + "/" + e.name);
            continue;
        }
        // O_EXCL turns a name that already exists into an error, where plain O_CREAT would open
        // the old file and leave the fixture an entry short. On a file system that ignores case,
        // "Photo 3.jpg" after "photo 3.jpg" ends here.
        int file = openat(fd, e.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (file < 0)
            fail("cannot create", dir + "/" + e.name);
        // Each file is closed at once, since a large fixture would otherwise use up the process's
        // descriptors.
        close(file);
    }
    close(fd);
}

}  // namespace trovix::bench
