// Mounted volumes as further drives: which mount points count, in what
// order, and which letters they get.
#include "host/core/mounts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

namespace trovix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// As /proc/self/mountinfo has them: in the order they were mounted.
const char* const kMountinfo =
    "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "22 21 0:20 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "40 21 8:17 / /mnt/backup rw,relatime shared:20 - ext4 /dev/sdb1 rw\n"
    "41 21 8:33 / /media/ann/USB\\040STICK rw,nosuid,nodev shared:21 - vfat /dev/sdc1 rw\n"
    "42 21 0:45 / /run/media/bob/CARD rw shared:22 - exfat /dev/mmcblk0p1 rw\n"
    "43 21 8:49 / /mnt rw shared:23 - ext4 /dev/sdd1 rw\n"
    "44 40 8:18 / /mnt/backup rw shared:24 - ext4 /dev/sdb2 rw\n"  // mounted over
    "45 21 0:46 / /media rw shared:25 - tmpfs tmpfs rw\n"
    "46 21 0:47 / /mediafiles/x rw shared:26 - tmpfs tmpfs rw\n"
    "47 21 0:48 / /mnt2 rw shared:27 - tmpfs tmpfs rw\n"
    "48 21 8:65 / /media/ann/odd\\134name rw shared:28 - vfat /dev/sde1 rw\n"
    "49 21 8:81 /sub /media/ann/tab\\011and\\012line rw shared:29 - vfat /dev/sdf1 rw\n"
    "a line that is no mount\n"
    "50 21 8:97 / /run/media/bob/LAST rw shared:30 - vfat /dev/sdg1 rw";

// /mnt itself counts but /media does not, and /mnt2 and /mediafiles show that whole components are
// matched. /mnt/backup, mounted twice, is listed once at its first place. Octal escapes are
// decoded, \040 to a space; the name with \134, a backslash, is left out. The last line counts
// although no newline ends it.
TEST(Mounts, VolumesUnderMediaRunMediaAndMntInMountOrder) {
    EXPECT_THAT(mountedVolumes(kMountinfo),
                ElementsAre("/mnt/backup", "/media/ann/USB STICK", "/run/media/bob/CARD", "/mnt",
                            "/media/ann/tab\tand\nline", "/run/media/bob/LAST"));
    EXPECT_THAT(mountedVolumes(""), IsEmpty());
}

TEST(Mounts, ReadFromAFileAndNoneWhenItCannotBeRead) {
    testing::TempDir dir;
    const std::string file = dir.write("mountinfo", kMountinfo);
    // The same six volumes as above, now by way of a file.
    EXPECT_EQ(readMountedVolumes(file).size(), 6u);
    EXPECT_THAT(readMountedVolumes(dir / "none"), IsEmpty());
    EXPECT_THAT(readMountedVolumes(dir.path()), IsEmpty());  // a directory
}

// One starting map, the volumes offered to it and the map that must result. An empty `expected`
// marks the case where the letters run out, which is checked in another way.
struct LetterCase {
    const char* what;
    std::map<char, std::string> drives;
    std::vector<std::string> volumes;
    std::map<char, std::string> expected;
};

TEST(Mounts, VolumesTakeTheFreeLettersFromD) {
    const std::vector<LetterCase> cases = {
        {"after the defaults",
         {{'C', "/"}, {'H', "/home/ann"}},
         {"/mnt/backup", "/media/ann/USB"},
         {{'C', "/"}, {'D', "/mnt/backup"}, {'E', "/media/ann/USB"}, {'H', "/home/ann"}}},
        {"letters that are taken are passed over",
         {{'C', "/"}, {'D', "/data"}, {'F', "/f"}},
         {"/mnt/a", "/mnt/b"},
         {{'C', "/"}, {'D', "/data"}, {'E', "/mnt/a"}, {'F', "/f"}, {'G', "/mnt/b"}}},
        {"a volume that is a drive already gets no second letter",
         {{'C', "/"}, {'U', "/media/ann/USB"}},
         {"/media/ann/USB", "/mnt"},
         {{'C', "/"}, {'D', "/mnt"}, {'U', "/media/ann/USB"}}},
        {"when the letters run out the rest get none",
         {{'C', "/"},  {'D', "/d"}, {'E', "/e"}, {'F', "/f"}, {'G', "/g"}, {'H', "/h"},
          {'I', "/i"}, {'J', "/j"}, {'K', "/k"}, {'L', "/l"}, {'M', "/m"}, {'N', "/n"},
          {'O', "/o"}, {'P', "/p"}, {'Q', "/q"}, {'R', "/r"}, {'S', "/s"}, {'T', "/t"},
          {'U', "/u"}, {'V', "/v"}, {'W', "/w"}, {'X', "/x"}, {'Y', "/y"}},
         {"/mnt/one", "/mnt/two"},
         {}},
    };
    for (const LetterCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The volumes are handed over in mount order, so the one mounted earlier gets the lower
        // free letter. In the second case D and F are taken, so /mnt/a gets E and /mnt/b gets G.
        const DriveMap map = withVolumes(DriveMap(c.drives), c.volumes);
        if (c.expected.empty()) {
            // C to Y are 23 drives, which leaves only Z. The first volume takes it, the second
            // gets nothing, and the map ends with 24.
            EXPECT_EQ(map.root('Z'), "/mnt/one");
            EXPECT_EQ(map.drives().size(), 24u);
        } else {
            // The whole map is compared, so a drive that was there before must also keep its
            // letter and root.
            EXPECT_EQ(map.entries(), c.expected);
        }
    }
}

}  // namespace
}  // namespace trovix
