// Spawning an owned body from a placement and its behaviour values.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kOwnedTable = kWorld + 1874328;
constexpr uint32_t kOwnedCount = kWorld + 1874416;
constexpr uint32_t kSlotTable = kWorld + 1874112;
constexpr uint32_t kGroupRandom = 0x82AFE018 + 304;
constexpr uint32_t kOwnedHandler = 0x82400400;

class OwnedSpawnTest : public GuestTest {
 protected:
  OwnedSpawnTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8203C3F8, 0.5f);
    PlaceF32(0x8203BE64, 1.0f / 4294967296.0f);
    PlaceF32(0x8200ED7C, 0.25f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x825F8D64, 2.0f);
    PlaceF32(0x825F8D68, 2.0f);
    PlaceF32(0x825F8D6C, 1.0f);
    PlaceF32(0x825F8D70, 3.0f);
    PlaceF32(0x825F8D74, 5.0f);
    PlaceF32(0x825F8D78, 1.0f);
    PlaceF32(0x825F8D7C, 2.0f);
    PlaceF32(0x8202C4D4, 1.0f);
    PlaceF32(0x82009594, 1.0f);
    PlaceF32(0x8200F974, 1.0f);
    PlaceF32(0x82010E04, 1.0f);
    PlaceF32(0x8203F34C, 1.0f);
    PlaceF32(0x8203BF44, 7.0f);
    PlaceF32(0x82018440, 8.0f);
    PlaceF32(0x8203F350, 9.0f);
    PlaceF32(0x8203BE2C, 2.0f);
    PlaceF32(0x8203C540, 0.125f);
    PlaceF32(0x82AB6FA4, 42.0f);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(256);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 29, kOwnedHandler);

    owned = Alloc(20368);
    PlaceU32(kOwnedTable, 0x82400000);
    PlaceU32(kOwnedTable + 4, owned);
    PlaceU32(kOwnedCount, 1);
    owner = Alloc(8192);
    PlaceU32(kSlotTable + 4, owner);
    PlaceU32(owner + 6532, 0x82345670);
    PlaceVec3(owner + 176, 1, 0, 0);
    PlaceVec3(owner + 192, 1, 0, 0);
    PlaceVec3(owned + 176, 9, 0, 0);  // relative speed 8 along the owner: s = 4
    body = Alloc(64);
    PlaceU32(owned + 516, body);
    PlaceVec3(body + 32, 0, 0, 1);
    PlaceVec3(body + 48, 0, 0, 0);
    placement = Alloc(512);
    descriptor = Alloc(9000);
    PlaceU32(placement + 112 + 128, descriptor);  // the start block's descriptor word
    PlaceU8(descriptor + 8, 0);
    PlaceU8(descriptor + 9, 0);
    PlaceU8(descriptor + 8696, 2);
    PlaceU32(descriptor + 8688, 0x82700000);
    PlaceU8(placement + 485, 1);
    PlaceU8(placement + 487, 0xFE);
    PlaceU8(placement + 490, 3);
    PlaceU8(placement + 491, 1);
    PlaceU8(placement + 264, 0x5A);
    entry = kIdTable + 16 * 40;
    PlaceU32(entry + 8, placement);
    PlaceU8(entry + 12, 3);
    point = Alloc(16);
    PlaceVec3(point, 0, 0, 5);  // straight ahead of the body
  }
  uint32_t Spawn(int8_t owner_key) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = entry;
    ctx.r5.u64 = static_cast<uint64_t>(static_cast<int64_t>(owner_key));
    ctx.r6.u64 = point;
    sub_82299A20(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t owned, owner, body, placement, descriptor, entry, point;
  GuestDouble parts_{0x8228DBA8}, row_{0x8224E020}, place_{0x82234D58}, inertia_{0x8226E7D8},
      placed_{0x82295688}, behaviour_{0x820E9770}, marked_{0x82340348}, registered_{0x82232D80},
      told_{kOwnedHandler};
};

TEST_F(OwnedSpawnTest, APlacementBecomesTheNextFreeOwnedBody) {
  PlaceU8(0x82AA3381, 1);
  EXPECT_EQ(Spawn(1), owned);
  EXPECT_EQ(U32(kOwnedCount), 2u);
  EXPECT_EQ(U32(entry + 8), owned);
  EXPECT_EQ(U8(entry + 12), 5);
  EXPECT_EQ(U8(entry + 15), 5);
  EXPECT_EQ(U32(owned + 632), entry);
  EXPECT_EQ(U32(entry + 4), descriptor + 7472);
  EXPECT_EQ(registered_.calls()[0].u32(4), 40u);
  EXPECT_EQ(marked_.calls()[0].u32(3), placement);
  EXPECT_EQ(told_.calls()[0].u32(4), owned);
  EXPECT_EQ(told_.calls()[0].u32(5), placement);
  EXPECT_EQ(told_.calls()[0].u32(6), 1u);
  // Initialiser: owner, clock, placement bytes, variant entry 1, the owner's slot record.
  EXPECT_EQ(U32(owned + 20320), owner);
  EXPECT_EQ(F32(owned + 20328), 42.0f);
  EXPECT_EQ(U8(owned + 20362), 1);
  EXPECT_EQ(U8(owned + 20360), 1);
  EXPECT_EQ(U8(owned + 20361), 3);
  EXPECT_EQ(U32(owned + 20176), 0xFFFFFFFEu);
  EXPECT_EQ(U32(owned + 20080), 0x8270000Cu);
  EXPECT_EQ(U8(owned + 7064), 0x5A);
  EXPECT_EQ(parts_.calls()[0].u32(6), 0x82345670u);
  EXPECT_EQ(parts_.calls()[0].u32(7), owner);
  EXPECT_EQ(row_.calls()[0].u32(3), 0x82AA3478u + 3 * 248);
  EXPECT_EQ(behaviour_.calls()[0].u32(3), owned + 20256);
  EXPECT_EQ(behaviour_.calls()[0].f[1], 0.125);  // the fixed online angle
}

TEST_F(OwnedSpawnTest, OnlineValuesAreFixedAndOfflineOnesDrawnSixTimes) {
  // Online: peers agree; the generator is not touched.
  PlaceU8(0x82AA3381, 1);
  PlaceU32(kGroupRandom, 0x11111111);
  Spawn(1);
  EXPECT_EQ(F32(owned + 20332), 2.0f);  // (3 + 1) * 0.5
  EXPECT_EQ(F32(owned + 20336), 3.5f);  // (5 + 2) * 0.5
  EXPECT_EQ(F32(owned + 20348), 7.0f);
  EXPECT_EQ(F32(owned + 20356), 9.0f);
  EXPECT_EQ(U8(owned + 20364), 1);  // placement 1 * 0.25 is below 0.5
  EXPECT_EQ(U32(kGroupRandom), 0x11111111u);

  // Offline: a zero generator gives zero draws; the first two values clamp to their lows.
  PlaceU8(0x82AA3381, 0);
  PlaceU32(kOwnedCount, 1);
  PlaceU32(kGroupRandom, 0);
  PlaceU32(kGroupRandom + 4, 0);
  Spawn(1);
  EXPECT_EQ(F32(owned + 20332), 1.0f);
  EXPECT_EQ(F32(owned + 20336), 2.0f);
  EXPECT_EQ(F32(owned + 20348), 1.0f);
  EXPECT_EQ(U8(owned + 20364), 1);
  // Straight ahead: the angle is 0.
  EXPECT_EQ(behaviour_.calls().back().f[1], 0.0);

  // A generator that draws high: the first value is capped at its high end.
  PlaceU32(kOwnedCount, 1);
  PlaceU32(kGroupRandom, 0x7FFF0000);
  PlaceU32(kGroupRandom + 4, 0x7FFF0000);
  Spawn(1);
  EXPECT_EQ(F32(owned + 20332), 3.0f);
  EXPECT_NE(U32(kGroupRandom), 0x7FFF0000u);
}

TEST_F(OwnedSpawnTest, NoFreeOwnedBodyOrNoOwnerSpawnsNothing) {
  for (int8_t owner_key : {int8_t{1}, int8_t{-1}, int8_t{6}}) {
    SCOPED_TRACE(int{owner_key});
    PlaceU32(kOwnedCount, owner_key == 1 ? 2 : 1);
    EXPECT_EQ(Spawn(owner_key), 0u);
    EXPECT_EQ(U32(entry + 8), placement);
    EXPECT_EQ(U8(entry + 12), 3);
    EXPECT_EQ(marked_.count(), 0u);
  }
}

TEST_F(OwnedSpawnTest, AVariantPastTheDescriptorsIsNone) {
  PlaceU8(0x82AA3381, 1);
  PlaceU8(placement + 485, 2);
  PlaceU32(owned + 20080, 0xA5A5A5A5);
  Spawn(1);
  EXPECT_EQ(U32(owned + 20080), 0u);
}

}  // namespace
