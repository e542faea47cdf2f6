// How the process's allocator treats the large blocks of a big listing.
#pragma once

namespace trovix {

// A listing of a million names and the columns of its refill grow by
// doubling. glibc raises its threshold for mapping a block of its own after
// every such block freed, so the blocks a growing vector leaves behind end
// up in the heap and stay counted in the process's memory. A fixed
// threshold gives every large block back to the system when it is freed.
// Called before the first large listing; the first call sets it, for good.
void giveLargeBlocksBack();

}  // namespace trovix
