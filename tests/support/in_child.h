// Running a piece of a test in a forked child: as an ordinary user, under
// limits, or where it may crash without taking the test with it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace trovix::testing {

// Runs `body` in a forked child and hands back its text ("" when all went
// well). With `asNobody` the child first becomes uid/gid 65534 with no
// supplementary groups, so that permissions deny even when the tests run as
// root. A child that dies gives "crashed: signal N" and what it wrote.
std::string inChild(const std::function<std::string()>& body, bool asNobody = false);
// Whether a child of this process can become uid/gid 65534: false where
// changing ids is refused, as in a container without the right to.
bool canBecomeNobody();

// For the child: files may grow to `bytes` only, a write past that fails
// with EFBIG instead of killing it; false when the limit cannot be set.
bool limitFileSize(std::size_t bytes);
// For the child: a tmpfs of `size` (e.g. "256k") over `dir`, in a mount
// namespace of its own; false where mounting is refused.
bool mountSmallTmpfs(const std::string& dir, const std::string& size);
// For the child: a user namespace of its own in which the user may make no
// inotify instance, or add no inotify watch, as when the system's are all
// taken; false where the system refuses such a namespace.
enum class Inotify { Instances, Watches };
bool denyInotify(Inotify what);

}  // namespace trovix::testing
