// Runtime memory start-up: both heaps with their fixed shapes, a refused record, the value pools,
// the accessors, the sized-release fallback and the trace sink.
#include "game/pim/movie_heap.h"
#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

class RuntimeMemoryTest : public PimTest {};

TEST_F(RuntimeMemoryTest, StartBuildsBothHeapsOrLeavesARefusedOneAtZero) {
  for (bool refuse_first : {false, true}) {
    for (uint32_t kind = 1; kind <= 46; ++kind) PlaceU8(kObjectSizeTable + kind, 28);
    PlaceU8(kObjectSizeTable + 7, 12);
    PlaceU8(kObjectSizeTable + 37, 44);
    PlaceU32(kGeneralHeapWord, 0xEEEEEEEEu);
    PlaceU32(kObjectHeapWord, 0xEEEEEEEEu);
    bool refused = false;
    GuestDouble stingy(pim_test::kAllocateEntry, [&](PPCContext& c, uint8_t*) {
      if (refuse_first && !refused) {
        refused = true;
        SetResult(c, 0);
      } else {
        SetResult(c, JunkBlock(c.r3.u32));
      }
    });
    Call(ctx, base(), sub_82426BD0, 0x10000u, 0x4000u, 0x8000u, 0x2000u);
    const uint32_t general = U32(kGeneralHeapWord);
    const uint32_t object = U32(kObjectHeapWord);
    ASSERT_NE(object, 0u) << refuse_first;
    EXPECT_EQ(sizes.at(object), 32u);
    EXPECT_EQ(U32(object + 8), 0x4000u);
    EXPECT_EQ(U32(object + 12), 44u) << "the largest object size";
    EXPECT_EQ(U32(object + 16), 0x000102CAu) << "size word 1, back links at word 2, minimum 12";
    EXPECT_EQ(sizes.at(U32(object + 4)), 0x10000u);
    if (refuse_first) {
      EXPECT_EQ(general, 0u);
      continue;
    }
    ASSERT_NE(general, 0u);
    EXPECT_EQ(sizes.at(general), 32u);
    EXPECT_EQ(U32(general + 8), 0x2000u);
    EXPECT_EQ(U32(general + 12), 256u);
    EXPECT_EQ(U32(general + 16), 0x00000042u) << "minimum 4, no size store, last";
    EXPECT_EQ(sizes.at(U32(general + 4)), 0x8000u);
  }
}

TEST_F(RuntimeMemoryTest, ValueObjectsGoToTheHeadOfTheirPools) {
  struct Case {
    uint32_t pool;
    uint32_t function;
  };
  const Case cases[] = {{kBooleanValuePool, 0x82425BD8},
                        {kIntegerValuePool, 0x82425BF8},
                        {kNumberValuePool, 0x82425C18}};
  for (const Case& c : cases) {
    PlaceU32(kBooleanValuePool, 0);
    PlaceU32(kIntegerValuePool, 0);
    PlaceU32(kNumberValuePool, 0);
    const uint32_t first = JunkBlock(12);
    const uint32_t second = JunkBlock(12);
    rex::ppc::CallAddress(ctx, base(), c.function, first);
    EXPECT_EQ(U32(first + 8), 0u);
    rex::ppc::CallAddress(ctx, base(), c.function, second);
    EXPECT_EQ(U32(c.pool), second);
    EXPECT_EQ(U32(second + 8), first);
    EXPECT_EQ(U32(kBooleanValuePool) + U32(kIntegerValuePool) + U32(kNumberValuePool), second)
        << "only its own pool changes";
  }
}

TEST_F(RuntimeMemoryTest, AccessorsAndTheSizedReleaseFallback) {
  PlaceU32(kUndefinedValueWord, 0x40001230);
  EXPECT_EQ(Call(ctx, base(), sub_82426958).u32(), 0x40001230u);
  EXPECT_EQ(Call(ctx, base(), sub_82426968, 0u).u32(), 0x82D3A258u);
  EXPECT_EQ(Call(ctx, base(), sub_82426968, 0x40000001u).u32(), 0x82D3A25Cu);
  Call(ctx, base(), sub_82426420, 0x82D39838u);
  EXPECT_EQ(U32(kHostCallbacksInUse), 0x82D39838u);
  Call(ctx, base(), sub_82426430);
  EXPECT_EQ(U32(kHostCallbacksInUse), 0u);

  GuestDouble plain(pim_test::kReleaseEntry, [](PPCContext& c, uint8_t*) { SetResult(c, 77); });
  EXPECT_EQ(Call(ctx, base(), sub_824269D0, 0x40002000u, 96u).u32(), 77u);
  ASSERT_EQ(plain.count(), 1u);
  EXPECT_EQ(plain.calls()[0].u32(3), 0x40002000u);
  EXPECT_EQ(plain.calls()[0].u32(4), 96u);
}

TEST_F(RuntimeMemoryTest, TraceSinkFormatsItsArgumentsIntoABoundedLocalBuffer) {
  const uint32_t format = Alloc(8);
  GuestDouble formatter(0x8259F9E8, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 4096u);
    EXPECT_EQ(c.r5.u32, format);
    EXPECT_EQ(U32(c.r6.u32 + 4), 11u) << "the third argument first";
    EXPECT_EQ(U32(c.r6.u32 + 12), 22u);
    EXPECT_EQ(U32(c.r6.u32 + 44), 66u);
    EXPECT_LE(c.r3.u32 + 4096, stack_top());
  });
  Call(ctx, base(), sub_82426980, 0xEEEEEEEEu, format, 11u, 22u, 33u, 44u, 55u, 66u);
  EXPECT_EQ(formatter.count(), 1u);
}

}  // namespace
