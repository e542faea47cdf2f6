// The allocator's threshold for large blocks, set once.
#include "host/core/base/large_blocks.h"

#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace trovix {

namespace {

// Far above the blocks of everyday work, far below those of a large listing.
constexpr int kLargeBlock = 1 << 20;

}  // namespace

void giveLargeBlocksBack() {
#if defined(__GLIBC__)
    static const bool set = mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1;
    (void)set;
#endif
}

}  // namespace trovix
