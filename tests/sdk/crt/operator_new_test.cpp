// operator new and delete over the C runtime's malloc and free.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class OperatorNewTest : public GuestTest {};

TEST_F(OperatorNewTest, NewGivesAlignedBlocksOrZeroWhenTheSizeCannotBeHad) {
  const struct {
    uint32_t size;
    bool gets_block;
  } cases[] = {{40, true}, {20, true}, {0, true}, {0xFFFFFFFF, false}, {0x7FFFFFF0, false}};
  for (const auto& c : cases) {
    const uint32_t block = rex::ppc::Call(ctx, base(), sub_8259F370, c.size).u32();
    EXPECT_EQ(block != 0, c.gets_block) << c.size;
    EXPECT_EQ(block % 16, 0u) << c.size;
    if (block) {
      EXPECT_GE(memory().SystemHeapSize(block), c.size) << c.size;
    }
  }
}

TEST_F(OperatorNewTest, DeleteGivesTheBlockBackAndAcceptsZero) {
  const uint32_t block = rex::ppc::Call(ctx, base(), sub_8259F370, 40u).u32();
  ASSERT_NE(block, 0u);
  rex::ppc::Call(ctx, base(), sub_8259E7C0, block);
  EXPECT_EQ(memory().SystemHeapSize(block), 0u);
  rex::ppc::Call(ctx, base(), sub_8259E7C0, 0u);
}

}  // namespace
