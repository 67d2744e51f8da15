// Per-racer object state: display values from the racer's table entry or defaults, and the
// replacement value from the standing difference.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

class RacerObjectStateTest : public GuestTest {
 protected:
  RacerObjectStateTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200ED80, 0.75f);
    PlaceF32(0x8200F9D8, 0.5f);
    object = Alloc(2700);
    racer = Alloc(19200);
    PlaceU32(object + 2016, racer);
    PlaceU8(racer + 15480, 1);
  }
  uint32_t object = 0, racer = 0;
};

TEST_F(RacerObjectStateTest, DisplayValuesComeFromTheEntryOrDefaults) {
  const uint32_t table = Alloc(152 * 2);
  PlaceU8(table + 152 + 144, 2);
  PlaceU8(table + 152 + 145, 4);
  PlaceU8(table + 152 + 146, 6);
  PlaceU8(table + 152 + 147, 8);
  PlaceU8(table + 152 + 151, 10);
  PlaceU8(table + 152 + 149, 0xFE);
  PlaceU8(table + 152 + 150, 3);
  struct Case {
    const char* name;
    uint32_t mode, presence, count;
    std::vector<float> display;
    uint32_t word, flag;
    int calls;
  };
  const Case cases[] = {
      {"fixed mode", 1, 0, 2, {1, -9, 1, 1, 1, 1}, 2, 0, 1},
      {"no table", 0, 0, 2, {-9, -9, -9, -9, -9, -9}, 0, 9, 0},
      {"index past the count", 0, 1, 1, {0, -9, 0, 0, 0.75f, 1}, 1, 0, 1},
      {"from the entry", 0, 1, 2, {1, 5, 4, 1, 3, 2}, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t k = 0; k < 6; ++k) PlaceF32(object + 2592 + 4 * k, -9.0f);
    PlaceU32(object + 2672, 0);
    PlaceU8(object + 2638, 9);
    PlaceU32(racer + 18256, c.mode);
    PlaceU32(0x82CDFF64, c.presence);
    PlaceU32(0x82CDFF70, table);
    PlaceU32(0x82CDFF80, c.count);
    std::vector<uint32_t> flags;
    GuestDouble mode(0x820C2D88, [&](PPCContext& x, uint8_t*) { EXPECT_EQ(x.r4.s32, -2); });
    GuestDouble done(0x820A7F88, [&](PPCContext& x, uint8_t*) { flags.push_back(x.r4.u32); });
    Call(ctx, base(), sub_820D7918, object);
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(F32(object + 2592 + 4 * k), c.display[k]) << k;
    EXPECT_EQ(U32(object + 2672), c.word);
    if (c.calls) {
      EXPECT_EQ(U8(object + 2638), c.flag);
    }
    EXPECT_EQ(flags.size(), static_cast<size_t>(c.calls));
    if (c.calls) {
      EXPECT_EQ(flags[0], c.word == 0 ? 0u : 1u);
    }
  }
}

TEST_F(RacerObjectStateTest, TheReplacementValueFollowsTheStandingDifference) {
  PlaceF32(object + 2600, 0.5f);
  PlaceF32(0x8200F9BC, 1.0f);
  PlaceF32(0x82010E30, 2.0f);
  PlaceF32(0x8200D7D0 + 4 * 1, 10.0f);
  PlaceF32(0x8200D7D0 + 4 * 3, 30.0f);
  const uint32_t body = Alloc(16384), current = Alloc(19200);
  PlaceU32(racer + 18240, body);
  PlaceU8(body + 14657, 1);
  PlaceU32(body + 14668, 3);
  PlaceF32(body + 14672, 0.25f);
  PlaceU32(racer + 18256, 1);
  GuestDouble fraction(0x820D0128, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.75); });
  GuestDouble player(0x822337D0, [&](PPCContext& c, uint8_t*) { SetResult(c, current); });
  // Past the threshold for the first time: the input passes and the once-flag is set.
  EXPECT_EQ(Call(ctx, base(), sub_820D7FD8, object, 5.0).f32(), 5.0f);
  EXPECT_EQ(U8(object + 2669), 1);
  struct Case {
    int16_t own, other;
    float expected;
  };
  for (const Case& c : {Case{7, 4, 36.0f}, Case{4, 7, 16.0f}}) {
    PlaceU16(racer + 13680, static_cast<uint16_t>(c.own));
    PlaceU16(current + 13680, static_cast<uint16_t>(c.other));
    EXPECT_EQ(Call(ctx, base(), sub_820D7FD8, object, 5.0).f32(), c.expected);
    EXPECT_EQ(F32(object + 2588), 2.0f + 0.25f * 2.0f);
  }
}

}  // namespace
