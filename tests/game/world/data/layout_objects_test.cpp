// Fixed layout objects created at their definitions' frames, and the spawn timers of a placement
// area's items.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82ABBF70, kS = 0x82AFABB8, kI = 0x82AFABBC;
constexpr uint32_t kObjects = kWorld + 0x131D0;

uint32_t Step(uint32_t& s, uint32_t& i) {
  s = ((s << 16) | (s >> 16)) - ((s & 0x80000000u) ? 0x10000u : 0u) + i;
  i += s;
  return s;
}

class LayoutObjectsTest : public GuestTest {
 protected:
  LayoutObjectsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceU32(kS, 0x00030005);
    PlaceU32(kI, 0x11);
    layout = Alloc(96);
    defs = Alloc(80 * 3);
    PlaceU32(kWorld, layout);
    PlaceU32(layout + 84, defs);
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t d = defs + 80 * k;
      for (uint32_t c = 0; c < 16; ++c) PlaceF32(d + 4 * c, float(10 * k + c));
      PlaceU32(d + 64, 2 + k);
      PlaceU32(d + 68, k == 1 ? 1 : 0);
    }
    definition = Alloc(0x2200);
    PlaceF32(definition + 16, 0.5f);
    PlaceU8(definition + 0x21F8, 0);
    rex::StoreU64(base(), kWorld + 0x3CC90 + 8, 0x4E414D45);
    PlaceU32(kWorld + 0x3CCF0 + 4, definition);
    PlaceU8(kWorld + 0x3CD50, 2);
    entry = Alloc(8);
    rex::StoreU64(base(), entry, 0x4E414D45);
    for (uint32_t k = 0; k < 8; ++k) PlaceU8(kWorld + 0x42090 + k, 0);
    PlaceU8(kWorld + 0x42090 + 3, 7);
  }
  void FreeObjects(uint32_t n) {
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(kObjects + 512 * k + 376, k + 1 < n ? kObjects + 512 * (k + 1) : 0);
      PlaceU8(kObjects + 512 * k + 491, uint8_t(k));
      PlaceU32(kObjects + 512 * k + 240, 0);
    }
    PlaceU32(kWorld + 0x3EC64, n ? kObjects : 0);
    PlaceU32(kWorld + 0x3EC68, n ? kObjects + 512 * (n - 1) : 0);
  }
  uint32_t layout = 0, defs = 0, definition = 0, entry = 0;
  GuestDouble pick{0x8232AA18, [this](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
  GuestDouble setup{0x82333AA8};
  GuestDouble enter{0x82276290};
  GuestDouble listed{0x82332DF0};
};

TEST_F(LayoutObjectsTest, OneObjectPerDefinitionWhileThePoolLasts) {
  PlaceU8(0x828465E0 + 0x73F8F, 1);
  struct Case {
    uint32_t defs, free_objects, created;
  } cases[] = {{0, 4, 0}, {3, 4, 3}, {3, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.defs << " definitions, " << c.free_objects << " free");
    PlaceU32(layout + 88, c.defs);
    FreeObjects(c.free_objects);
    const size_t before = setup.count();
    Call(ctx, base(), sub_82338800, kWorld);
    EXPECT_EQ(setup.count() - before, c.created);
  }
  // The last run: two objects for the first two definitions.
  const uint32_t e = kObjects + 512;
  EXPECT_EQ(U32(e + 240), definition);
  EXPECT_EQ(U8(e + 490), 1);
  EXPECT_EQ(setup.calls().back().u32(4), 3u) << "the definition's kind";
  EXPECT_EQ(pick.calls().back().u32(4), 3u);
  ASSERT_EQ(listed.count(), 2u) << "only definitions with the list flag";
  EXPECT_EQ(listed.calls().back().u32(4), e);

  PlaceU8(0x828465E0 + 0x73F8F, 0);
  FreeObjects(4);
  Call(ctx, base(), sub_82338800, kWorld);
  EXPECT_EQ(listed.count(), 2u) << "not while tracking is off";
}

TEST_F(LayoutObjectsTest, FixedObjectAtItsFrame) {
  uint32_t s = 0x00030005, i = 0x11;
  const uint32_t r = Step(s, i);
  const uint32_t e = Alloc(512), d = defs + 80;
  PlaceU32(e + 240, definition);
  PlaceU32(e + 388, 0x1234);
  Call(ctx, base(), sub_82332C98, kWorld, e, d);
  EXPECT_EQ(U32(e + 388), 0u);
  EXPECT_EQ(F32(e + 260), 0.0f);
  EXPECT_EQ(U8(e + 492), 4);
  EXPECT_EQ(F32(e + 408), float(r)) << "the full draw";
  EXPECT_EQ(F32(e + 112), 10.0f);
  // Position row (22, 23, 24) moved by 0.5 along the second row (14, 15, 16).
  EXPECT_EQ(F32(e + 160), 22.0f + 7.0f);
  EXPECT_EQ(F32(e + 168), 24.0f + 8.0f);
  EXPECT_EQ(enter.calls()[0].u32(4), e);
  EXPECT_EQ(U8(e + 485), 255);
  EXPECT_EQ(U8(e + 265), 0) << "kind 3's counter wraps from 7 to 0";
  EXPECT_EQ(U8(kWorld + 0x42090 + 3), 0);
  Call(ctx, base(), sub_82332C98, kWorld, e, d);
  EXPECT_EQ(U8(e + 265), 1);
}

class SpawnTimersTest : public GuestTest {
 protected:
  SpawnTimersTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82044E28, 1.0f / 4294967296.0f);
    PlaceF32(0x82044E78, 0.5f);
    PlaceF32(0x82044E70, 0.75f);
    PlaceF32(0x82044E70 + 500, 1.5f);
    PlaceF32(0x82044E70 + 504, 30.0f);
    PlaceU32(kS, 0x00010000);
    PlaceU32(kI, 0);
    area = Alloc(288);
    const uint32_t area_layout = Alloc(16);
    PlaceU32(area + 64, area_layout);
    PlaceU32(area_layout + 8, 2);
    for (uint32_t j = 0; j < 2; ++j) {
      weights[j] = Alloc(32);
      PlaceU32(area + 16 + 4 * j, weights[j]);
      for (uint32_t i = 0; i < 7; ++i) PlaceF32(weights[j] + 4 * i, 0.0f);
      for (uint32_t i = 0; i < 7; ++i) PlaceF32(Timer(j, i), -1.0f);
    }
    PlaceU8(area + 284, 1);
    PlaceU8(kWorld + 0x3EC90, 1);
  }
  uint32_t Timer(uint32_t j, uint32_t i) const { return area + 164 + 28 * j + 4 * i; }
  void Run(uint8_t flag, float now) {
    Call(ctx, base(), sub_82333450, area, 0u, uint32_t(flag), double(now));
  }
  uint32_t area = 0, weights[2] = {};
  GuestDouble rearm{0x8232BE08,
                    [](PPCContext& c, uint8_t*) { morvane::test::SetFloatResult(c, 99.0); }};
};

TEST_F(SpawnTimersTest, StartAndRearm) {
  PlaceF32(weights[0] + 4 * 2, 3.0f);  // kind slot 2 of item 0
  PlaceF32(weights[1] + 4 * 6, 1.0f);  // the arrival slot of item 1
  PlaceF32(weights[1] + 4 * 1, -2.0f);
  Run(0, 10.0f);
  uint32_t s = 0x00010000, i = 0;
  const uint32_t r = Step(s, i);
  const float mean = 30.0f / 3.0f;
  const float t = float(r) * (1.0f / 4294967296.0f) - 0.5f;
  EXPECT_EQ(F32(Timer(0, 2)), 10.0f + (mean * (t * 0.75f)) * 1.5f + mean);
  EXPECT_EQ(F32(Timer(1, 6)), 10.0f);
  EXPECT_EQ(F32(Timer(0, 1)), -1.0f) << "weight 0 keeps its timer";
  EXPECT_EQ(F32(Timer(1, 1)), -1.0f) << "a negative weight too";
  EXPECT_EQ(U32(kS), s) << "one draw";

  // Re-arm: a timer equal to the time has run out; one later has not.
  PlaceF32(Timer(0, 2), 20.0f);
  Run(1, 20.0f);
  EXPECT_EQ(F32(Timer(0, 2)), 99.0f);
  ASSERT_EQ(rearm.count(), 1u);
  EXPECT_EQ(rearm.calls()[0].u32(3), area);
  EXPECT_EQ(rearm.calls()[0].u32(4), 0u);
  EXPECT_EQ(rearm.calls()[0].u32(5), 2u);
  EXPECT_EQ(F32(Timer(1, 6)), 20.0f) << "the arrival slot always takes the time";
  Run(1, 25.0f);
  EXPECT_EQ(rearm.count(), 1u);
}

TEST_F(SpawnTimersTest, AreasWithoutTheirFlagWaitInWholeRouteMode) {
  PlaceF32(weights[0] + 4 * 6, 1.0f);
  PlaceU8(area + 284, 0);
  Run(0, 5.0f);
  EXPECT_EQ(F32(Timer(0, 6)), -1.0f);
  PlaceU8(kWorld + 0x3EC90, 0);
  Run(0, 5.0f);
  EXPECT_EQ(F32(Timer(0, 6)), 5.0f);
}

}  // namespace
