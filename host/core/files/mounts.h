// Mounted volumes as further drives: the mount points under /media,
// /run/media and /mnt, read from the kernel's mount table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/core/paths/dospath.h"

namespace trovix {

// The mount points of removable and other mounted volumes, in the order
// they were mounted, from the text of /proc/self/mountinfo: those below
// /media and /run/media, and /mnt and those below it. A point mounted
// over again is named once; one whose name a DOS path cannot carry (it
// holds '\') is left out.
std::vector<std::string> mountedVolumes(std::string_view mountinfo);

// The same from a file; a file that cannot be read gives none.
std::vector<std::string> readMountedVolumes(const std::string& mountinfoPath);

// The drives and, on the free letters from D on in alphabetical order, one
// drive for each volume that is not a drive already. Volumes left when the
// letters run out get none.
DriveMap withVolumes(const DriveMap& drives, const std::vector<std::string>& volumes);
// The same as volumes come and go: the `configured` drives, each volume
// that had a letter in `before` on that letter still, and the others on the
// free letters from D on, in the order they were mounted.
DriveMap withVolumes(const DriveMap& configured, const std::vector<std::string>& volumes,
                     const DriveMap& before);

// The kernel's mount table, followed. The kernel marks /proc/self/mountinfo
// ready with POLLPRI when a mount comes or goes; reading it whole again
// clears the mark.
class MountWatch {
public:
    explicit MountWatch(const std::string& mountinfoPath);
    ~MountWatch();
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;
    int fd() const { return fd_; }  // -1 when the table cannot be read
    // The volumes of the table as it is now.
    std::vector<std::string> volumes();

private:
    int fd_ = -1;
};

}  // namespace trovix
