// The sequence record: initialisation, corner points, stepping through the sequences and the
// selector.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kEntries = 0x825E25E0;

class SequenceTest : public GuestTest {
 protected:
  SequenceTest() {
    PlaceF32(0x82000B30, -0.25f);
    record = Alloc(0x1F0);
  }
  uint32_t Advance() {
    ctx.r3.u64 = record;
    sub_820ACCB0(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t record = 0;
};

TEST_F(SequenceTest, InitialisationAndCorners) {
  for (uint32_t k = 0; k < 8; ++k) PlaceU8(0x825E1F6C + k, static_cast<uint8_t>(k + 1));
  PlaceU8(record + 0x58, 6);
  PlaceU8(record + 0x59, 9);
  ctx.r3.u64 = record;
  sub_820ACC40(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(record), -0.25f);
  EXPECT_EQ(F32(record + 0x20), -0.25f);
  EXPECT_EQ(U8(record + 0x59), 0);
  EXPECT_EQ(U8(record + 0x58), 6);  // the sequence is left as it was
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(U8(record + 0x50 + k), k + 1);
    EXPECT_EQ(U32(record + 0x30 + 4 * k), kEntries + 0x600 * k);
  }
  const uint32_t coords[] = {0x8200FBE8, 0x8202C4F0, 0x8200FBEC, 0x8200FBE4,
                             0x8200FBE0, 0x8200D5F0, 0x8200FBDC, 0x82002C04};
  for (uint32_t i = 0; i < 8; ++i) PlaceF32(coords[i], 1.0f + i);
  ctx.r3.u64 = record;
  sub_820AD420(ctx, base());
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(F32(record + 0x60 + 16 * n), 1.0f + 2 * n);
    EXPECT_EQ(F32(record + 0x64 + 16 * n), -0.25f);
    EXPECT_EQ(F32(record + 0x68 + 16 * n), 2.0f + 2 * n);
  }
}

TEST_F(SequenceTest, StepsYieldRowPositionsOneOnwardThenMoveOn) {
  const uint8_t counts[11] = {3, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2};
  for (uint32_t s = 0; s < 11; ++s) {
    PlaceU8(0x8200DA88 + s, counts[s]);
    for (uint32_t p = 0; p < 32; ++p)
      PlaceU8(0x8200D928 + 32 * s + p, static_cast<uint8_t>(10 * s + p));
  }
  PlaceU8(record + 0x58, 0);
  PlaceF32(record, 5.0f);
  EXPECT_EQ(Advance(), kEntries + 48 * 1);
  EXPECT_EQ(Advance(), kEntries + 48 * 2);
  EXPECT_EQ(F32(record), 5.0f);
  EXPECT_EQ(Advance(), 0u);  // sequence 0 ends
  EXPECT_EQ(F32(record), -0.25f);
  EXPECT_EQ(U8(record + 0x58), 1);
  EXPECT_EQ(Advance(), 0u);  // count 0
  EXPECT_EQ(Advance(), 0u);  // count 1
  EXPECT_EQ(U8(record + 0x58), 3);
  EXPECT_EQ(Advance(), kEntries + 48 * 31);
  PlaceU8(record + 0x58, 10);
  PlaceU8(record + 0x59, 1);
  EXPECT_EQ(Advance(), 0u);
  EXPECT_EQ(U8(record + 0x58), 0);  // after the last, the first
  EXPECT_EQ(U8(record + 0x59), 0);
}

TEST_F(SequenceTest, SelectorCyclesAndIsCopiedToPlayerZero) {
  const uint32_t player = Alloc(19200);
  GuestDouble players(0x8232DA90, [&](PPCContext& c, uint8_t*) { SetResult(c, player); });
  GuestDouble sound(0x822C5960);
  PlaceU8(0x825E686B, 1);
  PlaceU8(record + 0x1D0, 6);
  const uint8_t expected[] = {7, 0, 1};
  for (uint8_t e : expected) {
    ctx.r3.u64 = record;
    sub_820AD518(ctx, base());
    EXPECT_EQ(U8(record + 0x1D0), e);
    EXPECT_EQ(U8(player + 0xA9), e);
  }
  ASSERT_EQ(sound.count(), 3u);
  EXPECT_EQ(sound.calls()[0].u32(3), 0x82686BD0u);
  EXPECT_EQ(sound.calls()[0].u32(4), 0x38u);
  EXPECT_EQ(sound.calls()[0].f[1], -0.25);
  struct Case {
    uint8_t on, lock, busy;
    uint32_t busy_word;
  } frozen[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 1}};
  for (const Case& c : frozen) {
    PlaceU8(0x825E686B, c.on);
    PlaceU8(record + 0x1E1, c.lock);
    PlaceU8(0x82AA3382, c.busy);
    PlaceU32(record + 0x1E4, c.busy_word);
    ctx.r3.u64 = record;
    sub_820AD518(ctx, base());
    EXPECT_EQ(U8(record + 0x1D0), 1);
  }
  // Busy front end but a free record: the selector moves.
  PlaceU8(0x825E686B, 1);
  PlaceU8(record + 0x1E1, 0);
  PlaceU32(record + 0x1E4, 0);
  ctx.r3.u64 = record;
  sub_820AD518(ctx, base());
  EXPECT_EQ(U8(record + 0x1D0), 2);
}

}  // namespace
