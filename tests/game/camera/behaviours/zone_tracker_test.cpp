// The zone tracker and the small set-up and leave methods.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;

class ZoneTrackerTest : public GuestTest {
 protected:
  ZoneTrackerTest() {
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceU32(kMachine + 11896, 3);
    object = Alloc(96);
    record = Alloc(96);
    list = Alloc(16);
    zones = Alloc(160 * 6);
    PlaceU32(list + 12, zones);
    PlaceU32(0x82CC9030, list);
  }
  // A zone: the box of half size h around c, as the map q = (p - c) / h.
  void Zone(uint32_t k, float cx, float cy, float cz, float h) {
    const uint32_t z = zones + 160 * k;
    PlaceVec3(z + 80, 1 / h, 0, 0);
    PlaceVec3(z + 96, 0, 1 / h, 0);
    PlaceVec3(z + 112, 0, 0, 1 / h);
    PlaceVec3(z + 128, -cx / h, -cy / h, -cz / h);
  }
  void Track(float x, float y, float z) {
    PlaceVec3(object + 64, x, y, z);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = record;
    ctx.r4.u64 = kMachine;
    sub_82300E20(ctx, base());
  }
  uint32_t object = 0, record = 0, list = 0, zones = 0;
  GuestDouble find{0x8232DA90, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                     EXPECT_EQ(c.r4.u32, 3u);
                     SetResult(c, object);
                   }};
};

TEST_F(ZoneTrackerTest, LastContainingZoneWinsAndChangesRaiseTheFlag) {
  PlaceU32(list + 4, 6);
  for (uint32_t k = 0; k < 6; ++k) Zone(k, 100.0f * k, 0, 0, 2);
  Zone(2, 50, 0, 0, 4);
  Zone(5, 52, 0, 0, 4);  // overlaps zone 2 around x = 50 .. 54
  struct Case {
    const char* name;
    float x;
    uint32_t zone_before, zone_after;
    uint8_t flag_after;
  };
  const Case cases[] = {
      {"overlap ends on the later zone", 51, 2, 5, 1},
      {"same zone again: no change", 55, 5, 5, 0},
      {"an earlier overlapping zone still flags on the way", 51, 5, 5, 1},
      {"in no zone: kept", 30, 5, 5, 0},
      {"on a face is inside", 102, 0xFFFFFFFF, 1, 1},
      {"just past a face is outside", 102.01f, 4, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(record + 24, c.zone_before);
    PlaceU8(record + 85, 0);
    Track(c.x, 0, 0);
    EXPECT_EQ(U32(record + 24), c.zone_after);
    EXPECT_EQ(U8(record + 85), c.flag_after);
  }
}

TEST_F(ZoneTrackerTest, NoListOrNoZonesDoNothing) {
  for (uint32_t count : {0u, 1u}) {
    PlaceU32(list + 4, count);
    if (count == 1) PlaceU32(0x82CC9030, 0);
    Zone(0, 0, 0, 0, 2);
    PlaceU32(record + 24, 7);
    PlaceU8(record + 85, 0);
    Track(0, 0, 0);
    EXPECT_EQ(U32(record + 24), 7u);
    EXPECT_EQ(U8(record + 85), 0u);
  }
}

class SmallMethodsTest : public GuestTest {
 protected:
  SmallMethodsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200F9F4, 40.0f);
    PlaceU32(kMachine + 11892, 1);
    PlaceU32(kMachine + 11896, 4);
    b = Alloc(272);
    for (uint32_t o = 8; o < 272; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  }
  uint32_t b = 0;
  GuestDouble common{0x822E6A78, [](PPCContext& c, uint8_t* m) {
                       rex::StoreU32(m, c.r3.u32 + 4, c.r4.u32);  // binds the machine
                       rex::StoreU8(m, c.r3.u32 + 9, 0);
                     }};
};

TEST_F(SmallMethodsTest, SetUpsAndTheLeaveBackToTheStartValues) {
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine;
  sub_822FCBE8(ctx, base());
  EXPECT_EQ(U32(b + 128), 1u);
  EXPECT_EQ(U8(b + 134), 0u);

  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine;
  sub_822FCC28(ctx, base());
  EXPECT_EQ(common.count(), 2u);
  EXPECT_EQ(U32(b + 244), 4u);
  for (uint32_t o : {160u, 168u, 176u, 184u, 192u, 196u, 200u, 212u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(F32(b + 232), 1.0f);
  EXPECT_EQ(F32(b + 236), 1.0f);
  EXPECT_EQ(F32(b + 240), 40.0f);
  const uint8_t set_up[9] = {1, 0, 1, 0, 0x7F, 0, 0, 0, 0};  // +252 .. +260
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(U8(b + 252 + i), set_up[i]) << 252 + i;
  EXPECT_EQ(U32(b + 228), 0x7F7F7F7Fu);

  // The behaviour runs: its fields move; the leave puts back only the leave values.
  GuestDouble empty{0x8212BB98};
  GuestDouble release{0x822D9E80};
  for (uint32_t o = 160; o < 262; ++o) PlaceU8(b + o, 0x3F);
  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822FCCE0(ctx, base());
  for (uint32_t o : {176u, 184u, 192u, 196u, 212u, 228u}) EXPECT_EQ(F32(b + o), 0.0f) << o;
  EXPECT_EQ(F32(b + 232), 1.0f);
  EXPECT_EQ(F32(b + 240), 40.0f);
  EXPECT_EQ(U32(b + 160), 0x3F3F3F3Fu);
  EXPECT_EQ(U32(b + 200), 0x3F3F3F3Fu);
  EXPECT_EQ(U32(b + 244), 0x3F3F3F3Fu);
  const uint8_t left[9] = {1, 0, 0x3F, 0, 0x3F, 0x3F, 0, 0, 0x3F};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(U8(b + 252 + i), left[i]) << 252 + i;
  EXPECT_EQ(U8(b + 9), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kMachine);
  EXPECT_EQ(release.calls()[0].u32(4), b);
  EXPECT_EQ(empty.calls()[0].u32(3), b);
}

}  // namespace
