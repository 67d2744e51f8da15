// World objects: the world generator and the lateral window test, the reaction start, the pool's
// take and give-back with the delayed list, the release entry points, and the creation of an
// object on a path with its route record, chained follower and companion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82ABBF70;
constexpr uint32_t kObjects = kWorld + 0x131D0, kRoutes = kWorld + 0x32DD0;
constexpr uint32_t kMask = kWorld + 0x3EBE0, kRouteMask = kWorld + 0x3EC00;
constexpr uint32_t kS = 0x82AFABB8, kI = 0x82AFABBC;
constexpr uint32_t kFreeHead = kWorld + 0x3EC64, kFreeTail = kWorld + 0x3EC68;
constexpr uint32_t kRouteFree = kWorld + 0x3EC6C;
constexpr uint32_t kDelayedHead = kWorld + 0x3EC70, kDelayedTail = kWorld + 0x3EC74;
constexpr uint32_t kLimit = kWorld + 0x3EC87, kInUse = kWorld + 0x3EC88;
constexpr uint32_t kWholeRoute = kWorld + 0x3EC90, kDisabled = kWorld + 0x3EC97;
constexpr uint32_t kSessionHold = 0x82AA3381, kDelayFrames = 0x82D13078;
constexpr uint32_t kDrawScale = 0x82044E28;
constexpr uint32_t kLocalPlayers = 0x82CE000C;

uint32_t Object(uint32_t n) { return kObjects + 512 * n; }
uint32_t Route(uint32_t n) { return kRoutes + 80 * n; }

// The generator as the description states it: S rotated by 16 bits plus I, less 0x10000 when
// the top bit of S is set.
uint32_t NextDraw(uint32_t& s, uint32_t& i) {
  s = ((s << 16) | (s >> 16)) - ((s & 0x80000000u) ? 0x10000u : 0u) + i;
  i += s;
  return s;
}

class WorldObjectPoolTest : public GuestTest {
 protected:
  WorldObjectPoolTest() {
    PlaceU32(kS, 0x12345678);
    PlaceU32(kI, 0x0BADCAFE);
    PlaceU8(kSessionHold, 0);
    PlaceU8(kDelayFrames, 7);
    PlaceU8(kWholeRoute, 1);
    PlaceU8(kDisabled, 0);
    PlaceU32(kDelayedHead, 0);
    PlaceU32(kDelayedTail, 0);
    for (uint32_t w = 0; w < 8; ++w) PlaceU32(kMask + 4 * w, 0), PlaceU32(kRouteMask + 4 * w, 0);
  }

  // Objects 0 .. n-1 free in order; numbers and flags set.
  void FreeObjects(uint32_t n, uint8_t in_use = 0) {
    for (uint32_t k = 0; k < 8; ++k) {
      PlaceU8(Object(k) + 491, uint8_t(k));
      PlaceU8(Object(k) + 488, 0);
      PlaceU32(Object(k) + 376, k + 1 < n ? Object(k + 1) : 0);
      PlaceU32(Object(k) + 496, 0x1D00 + k);
    }
    PlaceU32(kFreeHead, n ? Object(0) : 0);
    PlaceU32(kFreeTail, n ? Object(n - 1) : 0);
    PlaceU8(kInUse, in_use);
  }
  // Route records 0 .. n-1 free in order.
  void FreeRoutes(uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
      PlaceU8(Route(k) + 69, uint8_t(k));
      PlaceU8(Route(k) + 64, k + 1 < n ? uint8_t(k + 1) : 255);
      PlaceU8(Route(k) + 71, 0);
    }
    PlaceU32(kRouteFree, n ? Route(0) : 0);
  }

  // What a creation that fails must leave as it found it: the count, both bit masks, the
  // route pool's head, and which objects are free (in any order) or delayed.
  std::vector<uint32_t> PoolState() {
    std::vector<uint32_t> s = {U8(kInUse), U32(kRouteFree)};
    for (uint32_t w = 0; w < 8; ++w) s.push_back(U32(kMask + 4 * w));
    for (uint32_t w = 0; w < 8; ++w) s.push_back(U32(kRouteMask + 4 * w));
    uint32_t free_set = 0, delayed_set = 0;
    for (uint32_t o = U32(kFreeHead), n = 0; o != 0 && n < 16; o = U32(o + 376), ++n) {
      free_set |= 1u << ((o - kObjects) / 512);
    }
    for (uint32_t o = U32(kDelayedHead), n = 0; o != 0 && n < 16; o = U32(o + 376), ++n) {
      delayed_set |= 1u << ((o - kObjects) / 512);
    }
    s.push_back(free_set);
    s.push_back(delayed_set);
    return s;
  }
};

TEST_F(WorldObjectPoolTest, GeneratorAndLateralWindows) {
  // The reaction start draws once; its stored value is the draw through the image's scales.
  struct Draw {
    uint32_t s, i, s2, i2;
  } draws[] = {{0x80000000, 0, 0xFFFF8000, 0xFFFF8000},
               {0x00010002, 3, 0x00020004, 0x00020007},
               {0xFFFFFFFF, 1, 0xFFFF0000, 0xFFFF0001}};
  PlaceF32(0x82000B30, 2.5f);
  PlaceF32(kDrawScale, 2.3283064e-10f);
  PlaceF32(0x8200F970, 3.0f);
  PlaceF32(0x82045040, 0.25f);
  const uint32_t o = Alloc(512);
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.s);
    PlaceU32(kS, d.s);
    PlaceU32(kI, d.i);
    PlaceU8(o + 494, 0);
    Call(ctx, base(), sub_8232CC98, o);
    EXPECT_EQ(U32(kS), d.s2);
    EXPECT_EQ(U32(kI), d.i2);
    EXPECT_EQ(F32(o + 436), 2.5f);
    EXPECT_EQ(U8(o + 494), 1);
    const float u = float(d.s2) * 2.3283064e-10f;
    EXPECT_EQ(F32(o + 472), float(float(u * 3.0f) + 0.25f));
  }

  PlaceF32(0x8200ED64, -4.0f);
  PlaceF32(0x8202C4E0, -1.0f);
  PlaceF32(0x82044E78, 1.0f);
  PlaceF32(0x820450CC, 4.0f);
  struct Window {
    double x;
    uint32_t inside;
  } windows[] = {{-4.0, 0}, {-3.99, 1}, {-1.0, 0}, {0.0, 0}, {1.0, 0},
                 {2.5, 1},  {4.0, 0},   {-9.0, 0}, {NAN, 0}, {3.999, 1}};
  for (const Window& w : windows) {
    EXPECT_EQ(Call(ctx, base(), sub_8232CBA8, w.x).u32(), w.inside) << w.x;
  }
}

TEST_F(WorldObjectPoolTest, TakingObjectsFromThePool) {
  FreeObjects(2, 5);
  EXPECT_EQ(Call(ctx, base(), sub_8232AD40, kWorld).u32(), Object(0));
  EXPECT_EQ(U32(kFreeHead), Object(1));
  EXPECT_EQ(U32(kFreeTail), Object(1));
  EXPECT_EQ(U8(kInUse), 6);
  EXPECT_EQ(U8(Object(0) + 488), 1);
  EXPECT_EQ(U32(Object(0) + 376), 0u);
  EXPECT_EQ(U32(kMask), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8232AD40, kWorld).u32(), Object(1));
  EXPECT_EQ(U32(kFreeHead), 0u) << "the last free object clears both words";
  EXPECT_EQ(U32(kFreeTail), 0u);
  EXPECT_EQ(U32(kMask), 3u);
  EXPECT_EQ(Call(ctx, base(), sub_8232AD40, kWorld).u32(), 0u);
  EXPECT_EQ(U8(kInUse), 7);
}

TEST_F(WorldObjectPoolTest, GivingBackGoesToTheFreeOrDelayedList) {
  struct Case {
    uint8_t session, flags, kind, notify;
    bool delayed, notified;
  } cases[] = {
      {0, 0x01, 3, 1, false, true}, {0, 0x01, 3, 0, false, false},
      {1, 0x01, 3, 1, true, true},  {1, 0x07, 8, 1, true, false},  // session holds everything
      {0, 0x03, 3, 1, true, false},                                // taken over
      {0, 0x05, 3, 1, true, false},                                // held
      {0, 0x05, 8, 1, false, true},                                // held kind 8 goes back
  };
  GuestDouble unregister{0x82280BA0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.session) << " " << int(c.flags) << " " << int(c.kind));
    FreeObjects(1, 4);
    const uint32_t e = Object(5), other = Object(6);
    PlaceU8(e + 491, 5);
    PlaceU8(e + 488, c.flags);
    PlaceU8(e + 487, c.kind);
    PlaceU32(e + 380, 0x1111);
    PlaceU32(e + 384, 0x2222);
    PlaceU32(kMask, 0x60);
    PlaceU8(kSessionHold, c.session);
    // One object already waits on the delayed list.
    PlaceU32(kDelayedHead, other);
    PlaceU32(kDelayedTail, other);
    PlaceU32(other + 376, 0);
    const size_t before = unregister.count();
    Call(ctx, base(), sub_82332EA0, kWorld, e, uint32_t(c.notify));
    if (c.delayed) {
      EXPECT_EQ(U32(other + 376), e);
      EXPECT_EQ(U32(kDelayedTail), e);
      EXPECT_EQ(U8(e + 495), 7);
      EXPECT_EQ(U8(kInUse), 4) << "still counted while delayed";
      EXPECT_EQ(U32(kFreeTail), Object(0));
    } else {
      EXPECT_EQ(U32(kFreeTail), e);
      EXPECT_EQ(U32(Object(0) + 376), e);
      EXPECT_EQ(U8(kInUse), 3);
      EXPECT_EQ(U32(kDelayedTail), other);
    }
    EXPECT_EQ(U32(e + 376), 0u);
    EXPECT_EQ(U8(e + 488), c.flags & ~1);
    EXPECT_EQ(U32(e + 380), 0u);
    EXPECT_EQ(U32(e + 384), 0u);
    EXPECT_EQ(U32(kMask), 0x40u);
    ASSERT_EQ(unregister.count() - before, c.notified ? 1u : 0u);
    if (c.notified) {
      EXPECT_EQ(unregister.calls().back().u32(3), 0x82AFE6E0u);
      EXPECT_EQ(unregister.calls().back().u32(4), e);
    }
  }
}

TEST_F(WorldObjectPoolTest, ReleaseEntryPoints) {
  GuestDouble detach{0x82334E88}, release{0x8233FDE0}, unregister{0x82280BA0};
  struct Case {
    uint8_t keep, whole_route, flags;
    bool attached_released;
  } cases[] = {{0, 1, 0x01, true},
               {1, 1, 0x01, false},
               {0, 0, 0x01, true},
               {0, 0, 0x03, false},
               {0, 1, 0x03, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.keep) << int(c.whole_route) << int(c.flags));
    FreeObjects(1, 2);
    const uint32_t e = Object(3), attached = Object(4);
    PlaceU8(e + 491, 3);
    PlaceU8(e + 488, c.flags);
    PlaceU8(e + 487, 2);
    PlaceU8(e + 492, 0x10);
    PlaceU32(e + 384, attached);
    PlaceU8(kWholeRoute, c.whole_route);
    const size_t before = release.count();
    Call(ctx, base(), sub_8233BF58, e, uint32_t(c.keep));
    EXPECT_EQ(U8(e + 492), 0x11);
    EXPECT_EQ(detach.calls().back().u32(3), e);
    ASSERT_EQ(release.count() - before, c.attached_released ? 1u : 0u);
    if (c.attached_released) {
      EXPECT_EQ(release.calls().back().u32(3), attached);
    }
    EXPECT_EQ(U32(e + 384), 0u);
    EXPECT_EQ(U8(e + 488), 0);
  }

  const uint32_t taken = Object(2);
  for (uint8_t whole_route : {0, 1}) {
    PlaceU8(taken + 488, 0x01);
    PlaceU8(kWholeRoute, whole_route);
    const size_t before = release.count();
    Call(ctx, base(), sub_82340348, taken);
    EXPECT_EQ(U8(taken + 488), 0x03);
    EXPECT_EQ(release.count() - before, whole_route ? 0u : 1u);
  }
}

TEST_F(WorldObjectPoolTest, RouteNumberLeavesOnlyTheFirstTimedSlotHoldingIt) {
  const uint32_t layout = Alloc(64), element_layout = Alloc(32), empty_layout = Alloc(32);
  PlaceU32(kWorld, layout);
  PlaceU32(layout + 56, 3);
  PlaceU8(empty_layout + 21, 0);
  PlaceU8(element_layout + 21, 3);
  const uint32_t elements = kWorld + 0x11FC4;
  const uint32_t layouts[] = {empty_layout, element_layout, element_layout};
  const uint8_t slots[3][3] = {{9, 9, 9}, {4, 9, 9}, {9, 9, 2}};
  for (uint32_t t = 0; t < 3; ++t) {
    PlaceU32(elements + 24 * t, layouts[t]);
    for (uint32_t j = 0; j < 3; ++j) PlaceU8(elements + 24 * t + 16 + j, slots[t][j]);
  }
  const uint32_t record = Alloc(80);
  PlaceU8(record + 69, 9);
  Call(ctx, base(), sub_82329E30, record);
  const uint8_t expected[3][3] = {{9, 9, 9}, {4, 255, 9}, {9, 9, 2}};
  for (uint32_t t = 0; t < 3; ++t) {
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(U8(elements + 24 * t + 16 + j), expected[t][j]);
  }
}

class WorldObjectCreationTest : public WorldObjectPoolTest {
 protected:
  WorldObjectCreationTest() {
    PlaceF32(kDrawScale, 2.3283064e-10f);
    PlaceF32(0x82045044, 0.5f);
    PlaceF32(0x820295E4, 0.002f);
    PlaceF32(0x82044E78, 0.75f);
    PlaceU8(kLimit, 20);
    PlaceU32(kLocalPlayers, 0);
    definition = Alloc(0x2200);
    PlaceF32(definition + 0x1D48, 6.5f);
    PlaceU32(definition + 0x1D38, 0xD0D0);
    PlaceU8(definition + 0x21F8, 0);
    FreeObjects(4);
    FreeRoutes(3);
  }
  // Creates an object of `kind` (and companion `kind2`) at node position 2.5.
  uint32_t Create(uint8_t kind, uint8_t kind2 = 0, uint8_t listed = 0) {
    return Call(ctx, base(), sub_82338958, kWorld, uint32_t(kind), uint64_t(0xAAAA),
                uint32_t(kind2), uint64_t(0xBBBB), path, 2.5, 0.4, 0.9, 0x21u, 0x33u,
                uint32_t(listed))
        .u32();
  }

  uint32_t definition = 0, path = 0x82AB73B4;
  uint32_t link_answer = 1;
  GuestDouble bind{0x8232A9B8, [this](PPCContext& c, uint8_t* b) {
                     rex::StoreU32(b, c.r5.u32 + 240, definition);
                     rex::StoreU8(b, c.r5.u32 + 490, 3);
                   }};
  GuestDouble setup{0x82333AA8, [](PPCContext& c, uint8_t* b) {
                      const uint8_t kind = c.r4.u8;
                      rex::StoreU8(b, c.r3.u32 + 487, kind);
                      rex::StoreU8(b, c.r3.u32 + 488, kind >= 6 && kind <= 10 ? 5 : 1);
                      rex::StoreF32(b, c.r3.u32 + 400, 0.0f);
                      rex::StoreF32(b, c.r3.u32 + 420, 1.0f);
                      SetResult(c, 1);
                    }};
  GuestDouble link{0x82329988, [this](PPCContext& c, uint8_t* b) {
                     rex::StoreF32(b, c.r3.u32 + 44, float(c.f1.f64));
                     rex::StoreU32(b, c.r3.u32 + 40, 0x4040);
                     SetResult(c, link_answer);
                   }};
  GuestDouble frame{0x82329460, [](PPCContext& c, uint8_t* b) {
                      for (uint32_t i = 0; i < 64; i += 4) rex::StoreF32(b, c.r5.u32 + i, float(i));
                    }};
  GuestDouble enter{0x82276290}, leave{0x82280BA0};
  GuestDouble detach_route{0x82329CA0};
};

TEST_F(WorldObjectCreationTest, RefusedCreationsTouchNothing) {
  struct Case {
    uint8_t kind, in_use, limit, free_objects, disabled;
  } cases[] = {
      {0, 0, 20, 4, 0}, {12, 0, 20, 4, 0},  // kinds that are never created
      {3, 0, 20, 4, 1},                     // creation disabled
      {3, 0, 20, 1, 0},                     // one free object is not enough
      {3, 0, 20, 0, 0}, {3, 19, 20, 4, 0}, {7, 18, 20, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " in use " << int(c.in_use));
    FreeObjects(c.free_objects, c.in_use);
    PlaceU8(kLimit, c.limit);
    PlaceU8(kDisabled, c.disabled);
    const auto before = PoolState();
    const uint32_t s = U32(kS);
    EXPECT_EQ(Create(c.kind), 0u);
    EXPECT_EQ(PoolState(), before);
    EXPECT_EQ(U32(kS), s) << "no draw";
  }
  EXPECT_EQ(bind.count() + link.count(), 0u);

  // The largest counts that are still accepted.
  for (auto [kind, in_use] : {std::pair<uint8_t, uint8_t>{3, 18}, {7, 17}}) {
    FreeObjects(4, in_use);
    FreeRoutes(3);
    EXPECT_NE(Create(kind), 0u) << int(kind);
  }
}

TEST_F(WorldObjectCreationTest, ObjectOnItsPath) {
  uint32_t s = U32(kS), i = U32(kI);
  const uint32_t r = NextDraw(s, i);
  const uint32_t r2 = NextDraw(s, i);
  const uint32_t e = Create(3);
  ASSERT_EQ(e, Object(0));
  const uint32_t route = Route(0);
  EXPECT_EQ(U32(e + 388), route);
  EXPECT_EQ(U32(e + 260), 0x4040u);
  EXPECT_EQ(F32(route + 0), 0.4f);
  EXPECT_EQ(F32(route + 32), 0.9f);
  EXPECT_EQ(U8(route + 73), 3);
  EXPECT_EQ(U8(route + 70), 0);
  EXPECT_EQ(U32(route + 8), 0xD0D0u);
  EXPECT_EQ(F32(route + 12), 6.5f);
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.calls()[0].u32(4), path);
  EXPECT_EQ(link.calls()[0].f[1], 2.5);
  const int32_t v = int32_t(r % 1000) - 500;
  EXPECT_EQ(float(link.calls()[0].f[2]), float(float(float(v) * 0.002f) + 0.75f));
  EXPECT_EQ(U8(e + 492), 1);
  EXPECT_EQ(F32(e + 408), float(r2 & 255));
  ASSERT_EQ(frame.count(), 1u);
  EXPECT_EQ(frame.calls()[0].u32(5), kWorld + 0x37D30u);
  EXPECT_EQ(F32(e + 112 + 20), 20.0f) << "the route frame copied";
  ASSERT_EQ(enter.count(), 1u);
  EXPECT_EQ(enter.calls()[0].u32(4), e);
  EXPECT_EQ(U8(e + 485), 255) << "a definition without variants";
  EXPECT_EQ(U8(e + 265), 0x21);
  EXPECT_EQ(U8(kInUse), 1);
  EXPECT_EQ(U32(kFreeHead), Object(1));
}

TEST_F(WorldObjectCreationTest, AttachedObjectsTakeTheirOwnPoolEntries) {
  const uint32_t e = Create(9);
  ASSERT_EQ(e, Object(0));
  const uint32_t follower = U32(e + 384);
  EXPECT_EQ(follower, Object(1));
  EXPECT_EQ(U32(follower + 380), e);
  EXPECT_EQ(U8(follower + 487), 9);
  EXPECT_EQ(U8(kInUse), 2) << "kind 9 takes two objects";
  // The definition's speed, the follower's spacing before it is set (0) and the lead's.
  EXPECT_EQ(F32(U32(e + 388) + 12), 6.5f + 0.0f + 1.0f);
  EXPECT_EQ(F32(follower + 424), 1.0f);
  EXPECT_EQ(enter.count(), 0u) << "a held kind-9 object is not entered";

  FreeObjects(4);
  FreeRoutes(3);
  const uint32_t lead = Create(4, 11);
  ASSERT_EQ(lead, Object(0));
  const uint32_t companion = U32(lead + 384);
  EXPECT_EQ(companion, Object(1));
  EXPECT_EQ(U8(companion + 487), 11);
  EXPECT_EQ(U8(companion + 265), 0x33);
  EXPECT_EQ(U8(kInUse), 2);
  EXPECT_EQ(enter.count(), 2u);
}

TEST_F(WorldObjectCreationTest, FailedCreationsLeaveThePoolsAsTheyWere) {
  // The path refuses the route record.
  link_answer = 0;
  auto before = PoolState();
  EXPECT_EQ(Create(3), 0u);
  EXPECT_EQ(PoolState(), before);
  EXPECT_EQ(leave.count(), 0u);

  // No route record at all.
  link_answer = 1;
  FreeRoutes(0);
  before = PoolState();
  EXPECT_EQ(Create(3), 0u);
  EXPECT_EQ(PoolState(), before);

  // The companion finds no free object after the chained follower took the second one: the
  // object and its follower both go back (held objects wait on the delayed list, counted until
  // the world step frees them) and the route record returns.
  FreeObjects(2);
  FreeRoutes(3);
  before = PoolState();
  EXPECT_EQ(Create(9, 11), 0u);
  std::vector<uint32_t> after = PoolState();
  EXPECT_EQ(after[0], before[0] + 2) << "in-use count: both wait on the delayed list";
  for (uint32_t w = 1; w < 18; ++w) EXPECT_EQ(after[w], before[w]) << "word " << w;
  EXPECT_EQ(after[18], 0u) << "nothing free";
  EXPECT_EQ(after[19], 3u) << "object and follower delayed";
}

TEST_F(WorldObjectCreationTest, VariantDraws) {
  PlaceU32(kS, 0x80000000);
  PlaceU32(kI, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8232AB98, kWorld, 3u, 0u).u32(), 255u);
  EXPECT_EQ(U32(kS), 0x80000000u) << "no draw without variants";
  // First draw 0xFFFF8000: above the chance of no variant, so a second draw picks.
  uint32_t s = 0x80000000, i = 0;
  NextDraw(s, i);
  const uint32_t second = NextDraw(s, i);
  const float u = float(second) * 2.3283064e-10f;
  EXPECT_EQ(Call(ctx, base(), sub_8232AB98, kWorld, 3u, 5u).u32(), uint32_t(5.0f * u));
  // A small draw means no variant, except for the companion kind.
  for (uint32_t kind : {3u, 11u}) {
    PlaceU32(kS, 0x00000001);
    PlaceU32(kI, 0);
    EXPECT_EQ(Call(ctx, base(), sub_8232AB98, kWorld, kind, 4u).u32() == 255u, kind != 11u);
  }
}

}  // namespace
