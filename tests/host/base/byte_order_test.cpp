// Numbers in either byte order.
#include "host/core/base/byte_order.h"

#include <gtest/gtest.h>

namespace trovix {
namespace {

TEST(ByteOrder, ReadsEachOrderFromTheSameBytes) {
    const unsigned char bytes[] = {0x12, 0x34, 0x56, 0xF8};
    EXPECT_EQ(le16(bytes), 0x3412u);
    EXPECT_EQ(le32(bytes), 0xF8563412u);
    EXPECT_EQ(be16(bytes), 0x1234u);
    EXPECT_EQ(be32(bytes), 0x123456F8u);
}

}  // namespace
}  // namespace trovix
