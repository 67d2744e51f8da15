// Set-up and release of the action context's stacks, and the handlers that work on the context:
// constant pool, pop, exit.
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = pim::kInterpreterContext;

class ActionContextTest : public BuiltinsTest {
 protected:
  GuestDouble allocate{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                         SetResult(c, refuse_allocation ? 0 : 0x40100000 + 0x1000 * allocations++);
                       }};
  GuestDouble release{0x8242BCD0};
  GuestDouble registers_setup{0x8245E1A8};
  GuestDouble registers_release{0x8245E250};
  GuestDouble flush{0x824621C0};
  uint32_t allocations = 0;
  bool refuse_allocation = false;
};

TEST_F(ActionContextTest, SetUpAllocatesFourStacksAndReleaseGivesThemBack) {
  const uint32_t settings = Alloc(64, 4);
  PlaceU32(settings + 32, 100);
  PlaceU32(settings + 36, 20);
  PlaceU32(kContext + 88, 7);
  PlaceU8(kContext + 92, 1);
  Call(ctx, base(), sub_824383F0, kContext, settings);
  ASSERT_EQ(allocate.count(), 4u);
  const uint32_t sizes[4] = {400, 80, 80, 80};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(allocate.calls()[i].u32(3), kHeap);
    EXPECT_EQ(allocate.calls()[i].u32(4), sizes[i]);
    EXPECT_EQ(U32(kContext + 12 * i + 4), sizes[i] / 4);
    EXPECT_EQ(U32(kContext + 12 * i + 8), 0x40100000 + 0x1000 * i);
  }
  EXPECT_EQ(U32(kContext + 88), 0u);
  EXPECT_EQ(U8(kContext + 92), 0u);
  ASSERT_EQ(registers_setup.count(), 1u);
  EXPECT_EQ(registers_setup.calls()[0].u32(3), settings);

  PlaceU32(kContext + 36, 3);
  Call(ctx, base(), sub_82438488, kContext);
  ASSERT_EQ(release.count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(release.calls()[i].u32(4), 0x40100000 + 0x1000 * i);
    EXPECT_EQ(release.calls()[i].u32(5), sizes[i]);
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(U32(kContext + 12 * i + 4 * w), 0u);
  }
  Call(ctx, base(), sub_82438488, kContext);
  EXPECT_EQ(release.count(), 4u);
  EXPECT_EQ(registers_release.count(), 2u);
}

TEST_F(ActionContextTest, RefusedStackAllocationLeavesNoCapacity) {
  const uint32_t settings = Alloc(64, 4);
  PlaceU32(settings + 32, 100);
  PlaceU32(settings + 36, 20);
  refuse_allocation = true;
  Call(ctx, base(), sub_824383F0, kContext, settings);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(U32(kContext + 12 * i + 4), 0u);
    EXPECT_EQ(U32(kContext + 12 * i + 8), 0u);
  }
}

TEST_F(ActionContextTest, ConstantPoolOperandIsReadAlignedAndSkipped) {
  const uint32_t frame = Alloc(28, 4);
  const uint32_t code = Alloc(32, 16);
  PlaceU32(code + 4, 17);
  PlaceU32(code + 8, 0x40AA0000);
  PlaceU32(frame, code + 1);
  Call(ctx, base(), sub_824380A8, kContext, frame, 0x88u * 4);
  EXPECT_EQ(U32(frame), code + 12);
  EXPECT_EQ(U32(kContext + 52), 17u);
  EXPECT_EQ(U32(kContext + 56), 0x40AA0000u);
}

TEST_F(ActionContextTest, PopStopsAtTheFloorAndFlushesAStackOfOne) {
  struct Case {
    uint32_t depth, floor, zero_count;
    uint32_t depth_after;
    bool top_dropped, flushed;
  };
  const Case cases[] = {
      {1, 1, 2, 1, false, true}, {2, 0, 2, 1, true, false},  {1, 0, 2, 0, true, true},
      {1, 0, 0, 0, true, false}, {0, 0, 2, 0, false, false},
  };
  const uint32_t array = Alloc(16, 4);
  PlaceU32(kContext + 8, array);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << "/" << c.floor);
    const uint32_t values[2] = {HeldValue(2), HeldValue(2)};
    PlaceU32(array, values[0]);
    PlaceU32(array + 4, values[1]);
    PlaceU32(kContext, c.depth);
    PlaceU32(kContext + 88, c.floor);
    PlaceU32(zero_table + 4, c.zero_count);
    const size_t flushes = flush.count();
    Call(ctx, base(), sub_82439F50, kContext, Alloc(28, 4), 0x17u * 4);
    EXPECT_EQ(U32(kContext), c.depth_after);
    if (c.depth > 0) {
      EXPECT_EQ(Refs(values[c.depth - 1]), c.top_dropped ? 1u : 2u);
    }
    EXPECT_EQ(flush.count() - flushes, c.flushed ? 1u : 0u);
  }
}

TEST_F(ActionContextTest, ExitSetsTheFrameExitFlag) {
  const uint32_t frame = Alloc(28, 4);
  Call(ctx, base(), sub_82437E90, kContext, frame, 0u);
  EXPECT_EQ(U8(frame + 20), 1u);
}

}  // namespace
}  // namespace pim_test
