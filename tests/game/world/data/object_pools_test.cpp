// The world module's pools: block reset, start values, the route record pool, the world
// objects' free and in-use lists and the run-time reset that builds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kPools = 0x82ABBF70;
constexpr uint32_t kObjects = kPools + 78288, kRoutes = kPools + 208336;
constexpr uint32_t kRouteHead = kPools + 257132, kRouteMask = kPools + 257024;
constexpr uint32_t kFreeHead = kPools + 257124, kFreeTail = kPools + 257128;
constexpr uint32_t kUsedHead = kPools + 257136, kUsedTail = kPools + 257140;
constexpr uint32_t kUsedCount = kPools + 257160;
constexpr float kC0 = 0.0f, kC1 = 1.0f, kC2 = 2.5f, kC3 = 3.5f, kC4 = -1.0f;

uint32_t Route(uint32_t i) { return kRoutes + 80 * i; }
uint32_t Object(uint32_t k) { return kObjects + 512 * k; }

class PoolTest : public GuestTest {
 protected:
  PoolTest() {
    PlaceF32(0x82000B30, kC0);
    PlaceF32(0x82000B34, kC1);
    PlaceF32(0x82044FA0, kC2);
    PlaceF32(0x82033CC8, kC3);
    PlaceF32(0x8200D098, kC4);
    for (uint32_t i = 0; i < 254; ++i) PlaceU8(Route(i) + 69, uint8_t(i));
  }
  void ExpectRouteStart(uint32_t r, uint8_t flags) {
    EXPECT_EQ(F32(r + 8), kC2);
    EXPECT_EQ(F32(r + 12), kC3);
    EXPECT_EQ(F32(r + 16), kC4);
    EXPECT_EQ(F32(r + 44), kC0);
    EXPECT_EQ(U16(r + 56), 0xFFFF);
    EXPECT_EQ(U8(r + 64), 0xFF);
    EXPECT_EQ(U8(r + 66), 0);
    EXPECT_EQ(U8(r + 71), flags);
    EXPECT_EQ(F32(r + 76), kC4);
  }
};

TEST_F(PoolTest, RouteStartValuesKeepIndexAndSomeFlags) {
  const uint32_t r = Route(7);
  for (uint32_t b = 0; b < 80; ++b) PlaceU8(r + b, 0x5A);
  PlaceU8(r + 71, 0xFF);
  Call(ctx, base(), sub_8232A1C0, r);
  ExpectRouteStart(r, 0xE2);
  EXPECT_EQ(U8(r + 69), 0x5A);
  EXPECT_EQ(U8(r + 74), 0x5A);
  EXPECT_EQ(U8(r + 75), 0x5A);
  EXPECT_EQ(U32(r + 52), 0u);
}

TEST_F(PoolTest, TakeAndGiveBackRouteRecords) {
  // Free list 31 -> 32 -> end.
  PlaceU32(kRouteHead, Route(31));
  PlaceU8(Route(31) + 64, 32);
  PlaceU8(Route(32) + 64, 0xFF);
  for (uint32_t w = 0; w < 8; ++w) PlaceU32(kRouteMask + 4 * w, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8232ADE8, kPools).u32(), Route(31));
  EXPECT_EQ(U32(kRouteHead), Route(32));
  EXPECT_EQ(U32(kRouteMask), 0x80000000u);
  EXPECT_EQ(U8(Route(31) + 71) & 0x08, 0x08);
  EXPECT_EQ(Call(ctx, base(), sub_8232ADE8, kPools).u32(), Route(32));
  EXPECT_EQ(U32(kRouteHead), 0u) << "the last free record";
  EXPECT_EQ(U32(kRouteMask + 4), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8232ADE8, kPools).u32(), 0u) << "empty";

  Call(ctx, base(), sub_823330A8, kPools, Route(32));
  EXPECT_EQ(U32(kRouteHead), Route(32));
  EXPECT_EQ(U8(Route(32) + 64), 0xFF) << "only free record";
  EXPECT_EQ(U32(kRouteMask + 4), 0u);
  EXPECT_EQ(U8(Route(32) + 71) & 0x08, 0);
  Call(ctx, base(), sub_823330A8, kPools, Route(31));
  EXPECT_EQ(U8(Route(31) + 64), 32u);
  EXPECT_EQ(U32(kRouteMask), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8232ADE8, kPools).u32(), Route(31)) << "last given back first";
}

TEST_F(PoolTest, DetachGivesTheRouteRecordBack) {
  std::vector<uint32_t> order;
  GuestDouble slots{0x82329E30, [&](PPCContext& c, uint8_t*) { order.push_back(c.r3.u32); }};
  GuestDouble unlink{0x82329CA0, [&](PPCContext& c, uint8_t*) { order.push_back(c.r3.u32); }};
  const uint32_t object = Object(3);
  PlaceU32(kRouteHead, 0);
  PlaceU32(object + 388, Route(5));
  PlaceU32(object + 392, 0x1234);
  PlaceU32(object + 396, 0);
  Call(ctx, base(), sub_82334E88, object);
  EXPECT_EQ(order, (std::vector<uint32_t>{Route(5), Route(5)}));
  EXPECT_EQ(U32(kRouteHead), Route(5));
  EXPECT_EQ(U32(object + 388), 0u);
  EXPECT_EQ(U32(object + 392), 0u);
  EXPECT_EQ(F32(object + 396), kC4);
  // Nothing attached: no pool call, +392 still tested.
  PlaceU32(object + 392, 0);
  PlaceU32(object + 396, 0x77);
  Call(ctx, base(), sub_82334E88, object);
  EXPECT_EQ(slots.count(), 1u);
  EXPECT_EQ(U32(object + 396), 0x77u);
}

TEST_F(PoolTest, FreeAndInUseLists) {
  const uint32_t a = Object(0), b = Object(1), c = Object(2);
  PlaceU32(kFreeHead, 0);
  PlaceU8(kUsedCount, 0);
  PlaceU32(a + 376, 0xDEAD);
  Call(ctx, base(), sub_8232B020, kPools, a);
  EXPECT_EQ(U32(kFreeHead), a);
  EXPECT_EQ(U32(kFreeTail), a);
  EXPECT_EQ(U32(a + 376), 0u);
  EXPECT_EQ(U8(kUsedCount), 255u) << "wraps";
  Call(ctx, base(), sub_8232B020, kPools, b);
  EXPECT_EQ(U32(a + 376), b);
  EXPECT_EQ(U32(kFreeTail), b);

  struct Case {
    std::vector<uint32_t> list;
    uint32_t before, object;
    std::vector<uint32_t> after;
  } cases[] = {{{a}, 0, a, {}},
               {{a, b, c}, 0, a, {b, c}},
               {{a, b, c}, b, c, {a, b}},
               {{a, b, c}, a, b, {a, c}}};
  for (const Case& k : cases) {
    for (size_t i = 0; i < k.list.size(); ++i) {
      PlaceU32(k.list[i] + 376, i + 1 < k.list.size() ? k.list[i + 1] : 0);
    }
    PlaceU32(kUsedHead, k.list.front());
    PlaceU32(kUsedTail, k.list.back());
    Call(ctx, base(), sub_8232B088, kPools, k.before, k.object);
    std::vector<uint32_t> walked;
    for (uint32_t at = U32(kUsedHead); at != 0 && walked.size() < 4; at = U32(at + 376)) {
      walked.push_back(at);
    }
    EXPECT_EQ(walked, k.after);
    EXPECT_EQ(U32(kUsedTail), k.after.empty() ? 0u : k.after.back());
    EXPECT_EQ(U32(k.object + 376), 0u);
  }
}

TEST_F(PoolTest, RuntimeResetBuildsTheListsAndEmptiesTheCells) {
  PlaceU8(0x82AB20B8 + 123, 7);
  PlaceU8(0x82AB5F38 + 3999, 7);
  PlaceU8(kUsedCount, 9);
  Call(ctx, base(), sub_82333130, kPools);
  std::vector<uint8_t> first(270500);
  std::memcpy(first.data(), base() + kPools, first.size());
  EXPECT_EQ(U32(kPools + 257096), 0xFD462907u);
  EXPECT_EQ(U32(kPools + 257100), 0x02B9D6F8u);
  EXPECT_EQ(U32(kFreeHead), Object(0));
  EXPECT_EQ(U32(kFreeTail), Object(253));
  EXPECT_EQ(U32(Object(0) + 376), Object(1));
  EXPECT_EQ(U32(Object(252) + 376), Object(253));
  EXPECT_EQ(U32(Object(253) + 376), 0u);
  EXPECT_EQ(U32(kUsedHead), 0u);
  EXPECT_EQ(U8(kUsedCount), 0u);
  EXPECT_EQ(U32(kRouteHead), Route(0));
  EXPECT_EQ(U8(Route(0) + 64), 1u);
  EXPECT_EQ(U8(Route(252) + 64), 253u);
  EXPECT_EQ(U32(kPools + 257144), 0x82AB20B8u);
  EXPECT_EQ(U32(0x82AFABE8), 0x82AB20B8u) << "the occupancy word";
  EXPECT_EQ(U8(0x82AB20B8 + 123), 255u);
  EXPECT_EQ(U8(0x82AB20B8 + 15999), 255u);
  EXPECT_EQ(U8(0x82AB5F38 + 3999), 0u);
  EXPECT_EQ(U8(kPools + 257173), 1u);
  Call(ctx, base(), sub_82333130, kPools);
  EXPECT_EQ(std::memcmp(first.data(), base() + kPools, first.size()), 0) << "idempotent";
}

TEST_F(PoolTest, BlockResetClearsGroupsObjectsRoutesAndTypes) {
  struct Case {
    uint8_t groups;
    int8_t types;
    size_t group_calls, tuning_calls;
  } cases[] = {{0, 0, 0, 0}, {3, 2, 3, 2}, {255, -1, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.groups));
    std::vector<uint32_t> groups, tunings;
    GuestDouble group{0x8232BDA8, [&](PPCContext& x, uint8_t*) {
                        groups.push_back(x.r3.u32);
                        EXPECT_EQ(x.r4.u32, groups.size() - 1);
                      }};
    GuestDouble object_rest{0x8232C958};
    GuestDouble tuning{0x8226A938, [&](PPCContext& x, uint8_t*) { tunings.push_back(x.r3.u32); }};
    GuestDouble slot_release{0x8210D230};
    PlaceU8(kPools + 257161, c.groups);
    PlaceU8(kPools + 249168, uint8_t(c.types));
    PlaceU32(kPools, 0x1234);
    for (uint32_t i = 0; i < 12; ++i) {
      rex::StoreU64(base(), kPools + 248976 + 8 * i, 0x99);
      PlaceU32(kPools + 249072 + 4 * i, 0x99);
    }
    PlaceU32(Object(9) + 28, 0x28282828);
    PlaceU32(Object(9) + 0, 0x11);
    PlaceU8(Route(200) + 71, 0xFF);
    Call(ctx, base(), sub_82338598, kPools);
    EXPECT_EQ(groups.size(), c.group_calls);
    if (c.group_calls) {
      EXPECT_EQ(groups.back(), kPools + 4 + 288 * (c.group_calls - 1));
    }
    EXPECT_EQ(tunings.size(), c.tuning_calls);
    if (c.tuning_calls == 2) {
      EXPECT_EQ(tunings[1], 0x82AA3478u + 248);
    }
    EXPECT_EQ(object_rest.count(), 254u);
    EXPECT_EQ(slot_release.count(), 12u);
    EXPECT_EQ(slot_release.calls()[11].u32(4), 2u);
    EXPECT_EQ(slot_release.calls()[11].u32(5), 11u);
    for (uint32_t i = 0; i < 12; ++i) {
      EXPECT_EQ(rex::LoadU64(base(), kPools + 248976 + 8 * i), 0u);
      EXPECT_EQ(U32(kPools + 249072 + 4 * i), 0u);
    }
    EXPECT_EQ(U32(kPools), 0u);
    EXPECT_EQ(U8(kPools + 249168), 0u);
    EXPECT_EQ(U32(kPools + 270472), 56u);
    EXPECT_EQ(U32(kPools + 270476), 56u);
    EXPECT_EQ(U8(kPools + 257161), c.groups) << "group count kept";
    EXPECT_EQ(U32(Object(9) + 28), 0x28282828u);
    EXPECT_EQ(F32(Object(9) + 0), kC0);
    EXPECT_EQ(F32(Object(9) + 20), kC1);
    EXPECT_EQ(F32(Object(9) + 68), kC1);
    EXPECT_EQ(U16(Object(9) + 80), 0xFFFFu);
    EXPECT_EQ(U32(Object(9) + 88), 0u);
    EXPECT_EQ(U8(Object(9) + 95), 0xFFu);
    ExpectRouteStart(Route(200), 0xE2);
    EXPECT_EQ(U8(Route(200) + 69), 200u);
  }
}

}  // namespace
