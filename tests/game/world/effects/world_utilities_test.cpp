// The race world's small utilities: comparison, clear, tallies, latch, slot availability,
// arena, buckets and table entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class UtilityTest : public GuestTest {};

TEST_F(UtilityTest, CompareOrdersByTheFloatAtFour) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t a = Alloc(8), b = Alloc(8);
  struct Case {
    float x, y;
    int64_t expected;
  } cases[] = {{1.0f, 2.0f, -1}, {2.0f, 1.0f, 1}, {3.0f, 3.0f, 0},
               {-0.0f, 0.0f, 0}, {nan, 1.0f, 0},  {1.0f, nan, 0}};
  for (const Case& c : cases) {
    PlaceF32(a + 4, c.x);
    PlaceF32(b + 4, c.y);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820B0218(ctx, base());
    EXPECT_EQ(ctx.r3.s64, c.expected) << c.x << " " << c.y;
  }
}

TEST_F(UtilityTest, ClearSixWordsAndAdvance) {
  const uint32_t block = Alloc(32);
  for (uint32_t i = 0; i < 32; ++i) PlaceU8(block + i, 0xA7);
  ctx.r3.u64 = block;
  sub_820B0248(ctx, base());
  EXPECT_EQ(ctx.r3.u64, block + 24u);
  for (uint32_t i = 0; i < 24; ++i) EXPECT_EQ(U8(block + i), 0) << i;
  for (uint32_t i = 24; i < 32; ++i) EXPECT_EQ(U8(block + i), 0xA7) << i;
}

TEST_F(UtilityTest, TalliesChangeOnlyWhileTheSlotsWordIsZero) {
  const uint32_t table = Alloc(136 * 4), gate = Alloc(4);
  for (uint32_t i = 0; i < 136 * 4; i += 4) PlaceU32(table + i, 0x100 + i);
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    PlaceU32(gate, open ? 0 : 1);
    PlaceU32(table + 4 * 2, gate);
    const uint32_t slot = table + 136 * 2;
    const uint32_t before_plain = U32(slot + 148), before_sum = U32(slot + 152);
    const uint32_t before_count = U32(slot + 52 + 44), before_amount = U32(slot + 100 + 44);
    const uint32_t neighbour = U32(slot + 136 + 52);
    ctx.r3.u64 = table;
    ctx.r4.u64 = 2;
    ctx.r5.u64 = 0xFFFFFFF0;  // -16
    sub_820B0268(ctx, base());
    ctx.r3.u64 = table;
    ctx.r4.u64 = 2;
    ctx.r5.u64 = 11;
    ctx.r6.u64 = 7;
    sub_820B02A8(ctx, base());
    EXPECT_EQ(U32(slot + 148), before_plain + (open ? 1 : 0));
    EXPECT_EQ(U32(slot + 152), before_sum - (open ? 16 : 0));
    EXPECT_EQ(U32(slot + 52 + 44), before_count + (open ? 1 : 0));
    EXPECT_EQ(U32(slot + 100 + 44), before_amount + (open ? 7 : 0));
    EXPECT_EQ(U32(slot + 136 + 52), neighbour);
    EXPECT_EQ(U32(slot + 52 + 40), 0x100u + 136 * 2 + 92);
  }
}

TEST_F(UtilityTest, LatchAsksUntilAnsweredThenKeeps) {
  const uint32_t latch = Alloc(4);
  uint32_t answer = 0;
  GuestDouble service(0x8210CF48, [&](PPCContext& x, uint8_t*) { SetResult(x, answer); });
  const auto ask = [&] {
    ctx.r3.u64 = latch;
    ctx.r4.u64 = 6;
    sub_820B0638(ctx, base());
    return ctx.r3.u64;
  };
  EXPECT_EQ(ask(), 0u);
  EXPECT_EQ(ask(), 0u);
  answer = 0x4321;
  EXPECT_EQ(ask(), 1u);
  answer = 0;
  EXPECT_EQ(ask(), 1u);
  EXPECT_EQ(U32(latch), 0x4321u);
  ASSERT_EQ(service.count(), 3u);
  for (const auto& c : service.calls()) {
    EXPECT_EQ(c.u32(3), 0x825EACE8u);
    EXPECT_EQ(c.u32(4), 1u);
    EXPECT_EQ(c.u32(5), 6u);
  }
}

TEST_F(UtilityTest, PlayerSlotAvailability) {
  constexpr uint32_t kSessionRoutine = 0x82400000;  // slot 108 of the owner in this test
  const uint32_t holder = Alloc(8), owner = Alloc(16), table = Alloc(512), session = Alloc(0x50);
  const uint32_t record = Alloc(0xE40 + 0xE58 * 4), player = Alloc(0x20);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, owner);
  PlaceU32(owner, table);
  PlaceU32(table + 4 * 108, kSessionRoutine);
  GuestDouble slot(kSessionRoutine, [&](PPCContext& x, uint8_t*) { SetResult(x, session); });
  struct Case {
    uint8_t open;
    uint32_t mode;
    bool has_player;
    uint8_t present;
    uint64_t expected;
  } cases[] = {{0, 3, false, 0, 1},
               {1, 27, true, 1, 0},
               {1, 28, false, 0, 0},
               {1, 28, true, 0, 0},
               {1, 28, true, 9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    PlaceU8(session + 0x4A, c.open);
    PlaceU32(record + 0x1CD4, c.mode);
    PlaceU32(record + 0xE40 + 0xE58 * 3, c.has_player ? player : 0);
    PlaceU8(player + 0x1C, c.present);
    ctx.r3.u64 = record;
    ctx.r4.u64 = 3;
    sub_820B0698(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.expected);
  }
  ASSERT_EQ(slot.count(), 5u);
  EXPECT_EQ(slot.calls()[0].u32(3), owner);
}

TEST_F(UtilityTest, ArenaAlignsAndGrows) {
  struct Case {
    uint32_t offset, size, align, result, next;
  } cases[] = {{0x40, 0x10, 16, 0x40, 0x50},
               {0x41, 0x8, 16, 0x50, 0x58},
               {0x5C, 0, 4, 0x5C, 0x5C},
               {0x5C, 0, 4, 0x5C, 0x5C},
               {0x123, 3, 1, 0x123, 0x126}};
  for (const Case& c : cases) {
    PlaceU32(0x825E200C, c.offset);
    ctx.r3.u64 = c.size;
    ctx.r4.u64 = c.align;
    sub_820B0A48(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 0x8276FD50u + c.result);
    EXPECT_EQ(U32(0x825E200C), c.next);
  }
}

TEST_F(UtilityTest, ValueToBucket) {
  PlaceF32(0x8200DBEC, -1.3f);
  PlaceF32(0x8200DBF0, 6.1f);
  PlaceF32(0x8200FD2C, 3.3f);
  struct Case {
    double value;
    int64_t expected;
  } cases[] = {{-1.3f, 0},
               {-5.0, 0},
               {6.1f, 24},
               {100.0, 24},
               {-1.0f, 0},
               {0.0f, 4},
               {5.9f, 23},
               // (0.7 + 1.3) rounds to 2.0f; times 3.3f gives 6.6f: bucket 6.
               {0.7f, 6}};
  for (const Case& c : cases) {
    ctx.f1.f64 = c.value;
    sub_820B0A80(ctx, base());
    EXPECT_EQ(ctx.r3.s64, c.expected) << c.value;
  }
}

TEST_F(UtilityTest, TableEntryFixedOrDrawn) {
  const uint32_t manager = 0x82500000;
  for (uint32_t k = 0; k < 11; ++k) PlaceU32(0x825E1FB4 + 8 * k, 0xE000 + k);
  PlaceU32(0x825E1FB4 + 8 * 10, 0xF1C5);
  int32_t drawn = 7;
  GuestDouble draw(0x820A5820, [&](PPCContext& x, uint8_t*) { SetResult(x, drawn); });
  ctx.r3.u64 = manager;
  ctx.r4.u64 = 5;
  sub_820B1C08(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0xF1C5u);
  EXPECT_EQ(draw.count(), 0u);
  for (uint32_t kind : {0u, 4u, 6u}) {
    ctx.r3.u64 = manager;
    ctx.r4.u64 = kind;
    sub_820B1C08(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 0xE007u);
  }
  ASSERT_EQ(draw.count(), 3u);
  EXPECT_EQ(draw.calls()[0].u32(3), manager + 0x76470);
  EXPECT_EQ(draw.calls()[0].u32(4), 0u);
  EXPECT_EQ(draw.calls()[0].u32(5), 8u);
}

}  // namespace
