// Mounted volumes as further drives: which mount points count, in what
// order, and which letters they get.
#include "host/core/files/mounts.h"

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/in_child.h"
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

// A mount point counts when it lies under /media, /run/media or /mnt, or is /mnt itself; /media
// itself does not. Whole path components must match, so /mediafiles/x and /mnt2 stay out.
// /mnt/backup is mounted twice but listed once, in its first place, and the name whose \134 stands
// for a backslash is left out. The other octal escapes are decoded: \040 to a space, \011 to a
// tab, \012 to a newline. The malformed line is passed over, and the last entry counts without a
// newline to end it.
TEST(Mounts, VolumesUnderMediaRunMediaAndMntInMountOrder) {
    EXPECT_THAT(mountedVolumes(kMountinfo),
                ElementsAre("/mnt/backup", "/media/ann/USB STICK", "/run/media/bob/CARD", "/mnt",
                            "/media/ann/tab\tand\nline", "/run/media/bob/LAST"));
    EXPECT_THAT(mountedVolumes(""), IsEmpty());
}

// Both failures give an empty list, not an error: a path that does not exist, and a directory,
// which Linux lets a program open for reading although the read itself then fails.
TEST(Mounts, ReadFromAFileAndNoneWhenItCannotBeRead) {
    testing::TempDir dir;
    const std::string file = dir.write("mountinfo", kMountinfo);
    EXPECT_EQ(readMountedVolumes(file).size(), 6u);
    EXPECT_THAT(readMountedVolumes(dir / "none"), IsEmpty());
    EXPECT_THAT(readMountedVolumes(dir.path()), IsEmpty());  // a directory
}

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
        // No earlier map is passed here, so the letters depend only on what is taken: with C, D
        // and F in use, /mnt/a gets E and /mnt/b gets G.
        const DriveMap map = withVolumes(DriveMap(c.drives), c.volumes);
        if (c.expected.empty()) {
            // C to Y are 23 drives, so Z is the one letter left: /mnt/one takes it, /mnt/two gets
            // nothing, and the total of 24 shows that A and B were not handed out.
            EXPECT_EQ(map.root('Z'), "/mnt/one");
            EXPECT_EQ(map.drives().size(), 24u);
        } else {
            EXPECT_EQ(map.entries(), c.expected);
        }
    }
}

TEST(Mounts, AsVolumesComeAndGoTheDrivesThatStayKeepTheirLetters) {
    struct Case {
        const char* what;
        std::map<char, std::string> before;
        std::vector<std::string> volumes;
        std::map<char, std::string> expected;
    };
    // The result starts from this map and not from the earlier one, so a volume's drive disappears
    // with its volume while C and H stay whatever is mounted.
    const std::map<char, std::string> configured = {{'C', "/"}, {'H', "/home/ann"}};
    const std::vector<Case> cases = {
        {"one more",
         {{'C', "/"}, {'D', "/mnt/a"}, {'H', "/home/ann"}},
         {"/mnt/a", "/media/ann/USB"},
         {{'C', "/"}, {'D', "/mnt/a"}, {'E', "/media/ann/USB"}, {'H', "/home/ann"}}},
        {"the first goes, the second stays on its letter",
         {{'C', "/"}, {'D', "/mnt/a"}, {'E', "/media/ann/USB"}, {'H', "/home/ann"}},
         {"/media/ann/USB"},
         {{'C', "/"}, {'E', "/media/ann/USB"}, {'H', "/home/ann"}}},
        {"a new one takes the letter that came free",
         {{'C', "/"}, {'E', "/media/ann/USB"}, {'H', "/home/ann"}},
         {"/media/ann/USB", "/run/media/bob/CARD", "/mnt/b"},
         {{'C', "/"},
          {'D', "/run/media/bob/CARD"},
          {'E', "/media/ann/USB"},
          {'F', "/mnt/b"},
          {'H', "/home/ann"}}},
        {"all gone", {{'C', "/"}, {'D', "/mnt/a"}, {'H', "/home/ann"}}, {}, configured},
        {"a configured drive stays when its volume goes",
         {{'C', "/"}, {'H', "/home/ann"}},
         {},
         configured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The map before the change only lends its letters to volumes still present. In the third
        // case USB keeps E, CARD takes the free D, and /mnt/b passes over E to get F.
        EXPECT_EQ(withVolumes(DriveMap(configured), c.volumes, DriveMap(c.before)).entries(),
                  c.expected);
    }
}

// The kernel marks the mount table when a mount comes or goes, in a mount
// namespace of the test's own where it may mount.
TEST(Mounts, TheKernelTellsAMountAndAnUnmount) {
    // The child answers in text: empty for success, "skip" where mounting is refused, otherwise
    // what went wrong, which the last check then prints.
    const std::string result = testing::inChild([]() -> std::string {
        // The order matters: a new namespace starts with the parent's mount propagation, so
        // everything is made private before tmpfs goes on /mnt, or that mount could spread to the
        // host. The tmpfs also gives an empty, writable /mnt to make the folder in.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/mnt", "tmpfs", 0, "size=64k") != 0) {
            return "skip";
        }
        MountWatch watch("/proc/self/mountinfo");
        if (watch.fd() < 0)
            return "cannot read the mount table";
        const std::vector<std::string> before = watch.volumes();
        pollfd p{watch.fd(), POLLPRI, 0};
        // A zero timeout asks without waiting: the watch must be quiet before the mount, or the
        // later wake-up would prove nothing.
        if (poll(&p, 1, 0) != 0)
            return "told of a change before any";
        if (::mkdir("/mnt/stick", 0755) != 0 ||
            mount("tmpfs", "/mnt/stick", "tmpfs", 0, "size=64k") != 0)
            return "cannot mount";
        // POLLERR can be reported without being asked for, so a count of one is not enough and
        // POLLPRI itself is tested.
        if (poll(&p, 1, 10000) != 1 || !(p.revents & POLLPRI))
            return "the mount was not told";
        std::vector<std::string> after = watch.volumes();
        if (std::find(after.begin(), after.end(), "/mnt/stick") == after.end())
            return "no /mnt/stick among the volumes";
        // A mark that stayed set would wake a polling loop again and again with nothing new to
        // read.
        if (poll(&p, 1, 0) != 0)
            return "reading did not clear the mark";
        if (umount("/mnt/stick") != 0)
            return "cannot unmount";
        if (poll(&p, 1, 10000) != 1)
            return "the unmount was not told";
        after = watch.volumes();
        if (after != before)
            return "the volumes are not as before";
        return "";
    });
    if (result == "skip")
        GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace trovix
