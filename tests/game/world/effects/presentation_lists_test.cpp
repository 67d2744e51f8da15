// Draw-item lists of the world render state, its render-side object and the view nudge.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kListReset = 0x8214ECB0;
constexpr uint32_t kListAppend = 0x8214ED78;
constexpr uint32_t kListClose = 0x8214EE38;
constexpr uint32_t kRunRenderObject = 0x82173D78;

class ListsTest : public GuestTest {
 protected:
  ListsTest() { state = Alloc(0x76480); }
  uint32_t List(uint32_t i) const { return state + 0x10 + 12 * i; }
  uint32_t state = 0;
};

TEST_F(ListsTest, OpeningPlacesTheReferencePointAndEmptiesTheLists) {
  PlaceF32(0x8200D56C, 2.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200FD34, 3.0f);
  const uint32_t holder = Alloc(0x70), scene = Alloc(0x40);
  PlaceU32(0x82923DF4, holder);
  PlaceU32(holder + 0x68, scene);
  const float orientation[4] = {0.5f, 0.25f, -0.5f, 0.75f};
  for (int i = 0; i < 4; ++i) PlaceF32(scene + 0x20 + 4 * i, orientation[i]);
  PlaceVec3(scene + 0x30, 10, 20, 30);
  for (uint32_t i = 0; i < 4; ++i) PlaceU16(List(i) + 6, 9);
  PlaceU32(state + 0x76344, 0xFFFFFFFF);
  // The reset does what the list routine does: count 0.
  GuestDouble reset(kListReset,
                    [](PPCContext& c, uint8_t* b) { rex::StoreU16(b, c.r3.u32 + 6, 0); });
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0x1234;
  sub_820B0BD8(ctx, base());
  // A = 1, B = 0.5, C = -1, W = 1.5.
  EXPECT_EQ(F32(state + 0x763D0), 9.25f);
  EXPECT_EQ(F32(state + 0x763D4), 14.0f);
  EXPECT_EQ(F32(state + 0x763D8), 29.25f);
  ASSERT_EQ(reset.count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(reset.calls()[i].u32(3), List(i));
    EXPECT_EQ(reset.calls()[i].u32(4), 0x1234u);
    EXPECT_EQ(U16(List(i) + 6), 0);
  }
  EXPECT_EQ(U32(state + 0x76344), 0u);
}

TEST_F(ListsTest, ClosingBlanksEveryList) {
  GuestDouble close(kListClose);
  ctx.r3.u64 = state;
  sub_820B0CF0(ctx, base());
  ASSERT_EQ(close.count(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(close.calls()[i].u32(3), List(i));
}

TEST_F(ListsTest, ItemsFollowTheMatrixUntilTheListIsFull) {
  PlaceF32(0x8200F970, 0.625f);
  // The first list holds two items.
  const uint32_t items = Alloc(48 * 2);
  PlaceU32(List(0), items);
  PlaceU16(List(0) + 4, 2);
  PlaceU16(List(0) + 6, 0);
  // The append as the list routine has it: the item at count, then count + 1; nothing when
  // full. Only the position and r9 are kept here, with the arguments the double records.
  struct Seen {
    float x, y, z;
    int64_t r9;
  };
  std::vector<Seen> seen;
  GuestDouble append(kListAppend, [&](PPCContext& c, uint8_t* b) {
    const uint32_t list = c.r3.u32;
    const uint16_t count = rex::LoadU16(b, list + 6);
    if (count == rex::LoadU16(b, list + 4)) return;
    const uint32_t item = rex::LoadU32(b, list) + 48 * count;
    for (uint32_t k = 0; k < 12; k += 4) rex::StoreU32(b, item + k, rex::LoadU32(b, c.r4.u32 + k));
    rex::StoreU16(b, list + 6, count + 1);
    seen.push_back({rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4),
                    rex::LoadF32(b, c.r4.u32 + 8), c.r9.s64});
  });
  // Matrix: rows (2, 0, 0), (0, 0, 1), (0, -1, 0), translation (1, 2, 2^24).
  const uint32_t m = Alloc(64);
  const float rows[16] = {2, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 1, 2, 16777216.0f, 0};
  for (int i = 0; i < 16; ++i) PlaceF32(m + 4 * i, rows[i]);
  const uint32_t table = Alloc(0x50), entries = Alloc(64 * 3);
  PlaceU32(table, entries);
  PlaceU8(table + 0x4F, 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = entries + 64 * i;
    PlaceVec3(e, 0.1f * i, 0.2f, 0.3f);
    PlaceVec3(e + 0x10, 1.0f + i, 3.0f, 1.0f);
    const float params[5] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f};  // +0x20 .. +0x30
    for (int k = 0; k < 5; ++k) PlaceF32(e + 0x20 + 4 * k, params[k] + i);
    PlaceU8(e + 0x3D, static_cast<uint8_t>(i == 0 ? -3 : 5));
  }
  ctx.r3.u64 = state;
  ctx.r4.u64 = m;
  ctx.r5.u64 = table;
  sub_820B0D40(ctx, base());
  ASSERT_EQ(append.count(), 3u);  // the third append finds the list full
  EXPECT_EQ(U16(List(0) + 6), 2);
  ASSERT_EQ(seen.size(), 2u);
  // x = (p.x * 2 + 1); z = ((0 + 2^24) + 3) + 0: the 3 is rounded away after the translation.
  EXPECT_EQ(seen[0].x, 3.0f);
  EXPECT_EQ(seen[0].y, 2.0f - 1.0f);
  EXPECT_EQ(seen[0].z, 16777220.0f);
  EXPECT_EQ(seen[0].r9, -3);
  EXPECT_EQ(seen[1].x, 5.0f);
  EXPECT_EQ(seen[1].r9, 5);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& call = append.calls()[i];
    EXPECT_EQ(call.u32(3), List(0));
    EXPECT_EQ(call.u32(5), entries + 64 * i);  // the colour
    EXPECT_EQ(call.f[1], 4.5 + i);             // p30
    EXPECT_EQ(call.f[2], 0.5 + i);             // p20
    EXPECT_EQ(call.f[3], 3.5 + i);             // p2C
    EXPECT_EQ(call.f[4], 2.5 + i);             // p28
    EXPECT_EQ(call.f[5], 1.5 + i);             // p24
    EXPECT_EQ(call.f[6], 0.625);
  }
}

TEST_F(ListsTest, RenderSideObjectRunsWhileTheInterfaceIsEnabled) {
  for (uint8_t enabled : {0, 1}) {
    GuestDouble run(kRunRenderObject);
    PlaceU8(0x829231D4, enabled);
    ctx.r3.u64 = state;
    ctx.r4.u64 = 1;
    sub_820B0EA8(ctx, base());
    ASSERT_EQ(run.count(), enabled ? 1u : 0u);
    if (enabled) {
      EXPECT_EQ(run.calls()[0].u32(3), state + 0x49430);
    }
  }
}

TEST_F(ListsTest, ViewNudgePushesPointsInFrontWhenTheViewAsks) {
  PlaceF32(0x82000B30, 0.5f);  // depth threshold
  PlaceF32(0x8200D098, 0.25f);
  const uint32_t object = Alloc(0x4000), owner = Alloc(0x4B00), source = Alloc(0x30);
  PlaceU32(object + 0x3980, owner);
  PlaceU32(owner + 0x4AE0, 1);  // view 1
  PlaceU32(object + 0x204, source);
  PlaceVec3(source + 0x20, 4, -8, 12);
  // Depth = ((x * m02 + m32) + y * m12) + z * m22 with m02 = 1, m12 = 0, m22 = 0, m32 = -2.
  for (uint32_t i = 0; i < 64; i += 4) PlaceF32(object + 0x70 + i, 0);
  PlaceF32(object + 0x70 + 8, 1);
  PlaceF32(object + 0x70 + 56, -2);
  const uint32_t flags = 0x82876790 + 11920;
  struct Case {
    const char* what;
    uint64_t flag_word;
    float x;
    bool nudged;
  } cases[] = {
      {"the view's flag clear", 0xFFFFFFFFFFFFEFFFull, 5, false},
      {"in front", 0x1000, 5, true},
      {"at the threshold", 0x1000, 2.5f, false},
      {"behind", 0x1000, 1, false},
  };
  const uint32_t in = Alloc(16), out = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rex::StoreU64(base(), flags, c.flag_word);
    PlaceVec3(in, c.x, 7, 9);
    PlaceU32(in + 12, 0xAAAA5555);
    PlaceU32(out + 12, 0x01020304);
    ctx.r3.u64 = out;
    ctx.r4.u64 = in;
    ctx.r5.u64 = object;
    sub_820B0AE0(ctx, base());
    if (c.nudged) {
      EXPECT_EQ(F32(out), c.x + 1);
      EXPECT_EQ(F32(out + 4), 5.0f);
      EXPECT_EQ(F32(out + 8), 12.0f);
      EXPECT_EQ(U32(out + 12), 0x01020304u);
    } else {
      for (uint32_t k = 0; k < 16; k += 4) EXPECT_EQ(U32(out + k), U32(in + k)) << k;
    }
  }
}

}  // namespace
