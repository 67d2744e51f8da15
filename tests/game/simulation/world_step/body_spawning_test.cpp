// Bringing kind-4 bodies to life: groups, eviction, chains with their couplings, and the body
// initialiser.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kGroups = 0x82AFE018;
constexpr uint32_t kList = kWorld + 1874136;
constexpr uint32_t kCount = kWorld + 1874412;
constexpr uint32_t kBodies = kWorld + 576960;
constexpr uint32_t kBodySize = 19712;
constexpr uint32_t kSpawnHandler = 0x82400300;  // slot 37 of the game-mode handler

class SpawnTest : public GuestTest {
 protected:
  SpawnTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200F9B0, 9.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceU32(kCount, 0);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(256);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 37, kSpawnHandler);
    for (uint32_t i = 0; i < 48; ++i) {
      PlaceU32(kBodies + kBodySize * i + 516, 0x82500000 + 64 * i);
      PlaceU32(kBodies + kBodySize * i + 19664, 0xA0);
    }
  }
  // A placement with its kind-3 entry (entry number n of the id table).
  uint32_t Placement(uint32_t n, uint8_t flags = 0) {
    const uint32_t placement = Alloc(512);
    const uint32_t entry = kIdTable + 16 * n;
    PlaceU32(entry, 0x82600000 + 64 * n);
    PlaceU32(entry + 8, placement);
    PlaceU8(entry + 12, 3);
    PlaceU8(placement + 485, 5);
    PlaceU8(placement + 487, 6);
    PlaceU8(placement + 488, flags);
    PlaceU8(placement + 490, 7);
    PlaceU8(placement + 491, static_cast<uint8_t>(n));
    PlaceU32(placement + 380, 0);
    PlaceU32(placement + 384, 0);
    return placement;
  }
  uint32_t Spawn(uint32_t entry, int8_t owner, uint8_t group, uint32_t previous, uint32_t next,
                 uint32_t keep = 0) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = entry;
    ctx.r5.u64 = static_cast<uint64_t>(static_cast<int64_t>(owner));
    ctx.r6.u64 = group;
    ctx.r7.u64 = 0x77;
    ctx.r8.u64 = previous;
    ctx.r9.u64 = next;
    ctx.r10.u64 = keep;
    sub_8228FE98(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Body(uint32_t i) const { return kBodies + kBodySize * i; }

  // The callees, as their descriptions say.
  uint32_t next_free_ = 0;
  GuestDouble free_body_{0x8223C420,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, next_free_++); }};
  GuestDouble bind_{0x8224F1D0, [](PPCContext& c, uint8_t* b) {
                      rex::StoreU8(b, c.r4.u32 + 12, 4);
                      rex::StoreU32(b, c.r4.u32 + 8, c.r5.u32);
                      rex::StoreU32(b, c.r5.u32 + 632, c.r4.u32);
                    }};
  GuestDouble lookup_{
      0x82232AB8, [](PPCContext& c, uint8_t* b) {
        for (uint32_t n = 0; n < 64; ++n) {
          const uint32_t entry = kIdTable + 16 * n;
          if (rex::LoadU8(b, entry + 12) == 3 && rex::LoadU32(b, entry + 8) == c.r4.u32) {
            SetResult(c, entry);
            return;
          }
        }
        SetResult(c, 0);
      }};
  GuestDouble open_group_{0x82237D60, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  GuestDouble release_group_{0x82237F68};
  GuestDouble member_{0x82237AA0};
  GuestDouble init_{0x8228E908, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble told_{kSpawnHandler};
  GuestDouble marked_{0x82340348};
};

TEST_F(SpawnTest, APlacementBecomesALiveBodyInANewGroup) {
  const uint32_t placement = Placement(10, 0x08);
  const uint32_t entry = kIdTable + 160;
  next_free_ = 3;
  PlaceU32(kCount, 5);
  PlaceU8(kGroups + 220 + 4, 2);
  EXPECT_EQ(Spawn(entry, -2, 15, 0, 0), 1u);

  const uint32_t body = Body(3);
  EXPECT_EQ(U32(kList + 20), body);
  EXPECT_EQ(U32(kCount), 6u);
  const GuestCall& opened = open_group_.calls()[0];
  EXPECT_EQ(opened.u32(3), kGroups);
  EXPECT_EQ(static_cast<int32_t>(opened.u32(4)), -2);
  EXPECT_EQ(opened.u32(6), 0x82600000u + 640 + 48);
  EXPECT_EQ(opened.f[1], 9.0);
  const GuestCall& init = init_.calls()[0];
  EXPECT_EQ(init.u32(3), body);
  EXPECT_EQ(init.u32(4), placement + 112);
  EXPECT_EQ(static_cast<int32_t>(init.u32(5)), -2);
  EXPECT_EQ(init.u32(6), 10u);
  EXPECT_EQ(init.u32(7), 6u);
  EXPECT_EQ(init.u32(8), 7u);
  EXPECT_EQ(init.u32(9), 5u);
  EXPECT_EQ(init.u32(10), 0u);
  EXPECT_EQ(init.f[1], -1.0);
  EXPECT_EQ(U32(body + 19664), 0xB0u);  // the placement's 0x08 gives 0x10
  EXPECT_EQ(member_.calls()[0].u32(5), 4u);
  EXPECT_EQ(U32(entry), 0x82500000u + 64 * 3);
  EXPECT_EQ(U32(entry + 4), body + 464);
  const GuestCall& told = told_.calls()[0];
  EXPECT_EQ(told.u32(4), body);
  EXPECT_EQ(told.u32(5), placement);
  EXPECT_EQ(static_cast<int32_t>(told.u32(6)), -2);
  EXPECT_EQ(told.u32(7), 0x77u);
  EXPECT_EQ(marked_.calls()[0].u32(3), placement);
  EXPECT_EQ(U32(kGroups + 160 + 16), 0x82500000u + 64 * 3 + 48);
  EXPECT_EQ(U8(kGroups + 220 + 4), 3);
  EXPECT_EQ(release_group_.count(), 0u);
}

TEST_F(SpawnTest, NoFreeBodyReleasesTheGroupItOpened) {
  for (uint8_t group : {uint8_t{15}, uint8_t{2}}) {
    SCOPED_TRACE(int{group});
    Placement(1);
    next_free_ = 48;
    PlaceU32(kCount, 5);
    GuestDouble release(0x82237F68);
    EXPECT_EQ(Spawn(kIdTable + 16, 1, group, 0, 0), 0u);
    EXPECT_EQ(U32(kCount), 5u);
    ASSERT_EQ(release.count(), group == 15 ? 1u : 0u);
    if (group == 15) {
      EXPECT_EQ(release.calls()[0].u32(4), 4u);
    }
    EXPECT_EQ(init_.count(), 0u);
  }
}

TEST_F(SpawnTest, AFullListEvictsBeforeSpawning) {
  struct Case {
    int32_t live;
    bool linked;
    std::vector<int32_t> evictions;  // the count handed to each eviction
    bool evicts;                     // the eviction answers
    uint32_t result;
  } cases[] = {
      {47, false, {}, true, 1},  {48, false, {48}, true, 1},    {48, false, {48}, false, 0},
      {47, true, {47}, true, 1}, {48, true, {48, 47}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.live * 10 + c.linked);
    const uint32_t placement = Placement(1);
    if (c.linked) {
      PlaceU32(placement + 384, 0x82700000);  // no entry: the chain ends
    }
    PlaceU32(kCount, static_cast<uint32_t>(c.live));
    next_free_ = 0;
    std::vector<int32_t> seen;
    const bool evicts = c.evicts;
    GuestDouble evict(0x822802A0, [&](PPCContext& x, uint8_t* b) {
      seen.push_back(static_cast<int32_t>(x.r5.u32));
      EXPECT_EQ(x.r4.u32, kList);
      EXPECT_EQ(x.r6.u32, 0x82123450u);
      if (evicts) rex::StoreU32(b, kCount, rex::LoadU32(b, kCount) - 1);
      SetResult(x, evicts);
    });
    EXPECT_EQ(Spawn(kIdTable + 16, 0, 2, 0, 1, 0x82123450), c.result);
    EXPECT_EQ(seen, c.evictions);
  }
}

TEST_F(SpawnTest, AChainComesToLifeBothWaysAndIsCoupled) {
  // P0 <- P1 -> P2, spawned from P1 with both directions followed.
  const uint32_t p0 = Placement(0), p1 = Placement(1), p2 = Placement(2);
  PlaceU32(p1 + 380, p0);
  PlaceU32(p1 + 384, p2);
  PlaceU32(p0 + 384, p1);
  PlaceU32(p2 + 380, p1);
  // Model data of each body: its coupling points.
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t model = Alloc(256), record = Alloc(8192), points = Alloc(256);
    PlaceU32(Body(i) + 2660, model);
    PlaceU32(model + 128, record);
    PlaceU32(record + 7764, points);
    PlaceVec3(points + 80, 1.0f + i, 0, 0);
    PlaceVec3(points + 144, 0, 2.0f + i, 0);
  }
  next_free_ = 0;
  EXPECT_EQ(Spawn(kIdTable + 16, 3, 6, 1, 1), 1u);
  // Bodies in spawn order: P1 -> body 0, P2 -> body 1, P0 -> body 2.
  EXPECT_EQ(init_.count(), 3u);
  EXPECT_EQ(U32(kCount), 3u);
  EXPECT_EQ(U32(kIdTable + 16 + 8), Body(0));
  EXPECT_EQ(U32(kIdTable + 32 + 8), Body(1));
  EXPECT_EQ(U32(kIdTable + 8), Body(2));
  // P1 leads P2; P0 leads P1. Each front member carries its own coupling points.
  EXPECT_EQ(U32(Body(1) + 19636), Body(0));
  EXPECT_EQ(U8(Body(1) + 19640), 1);
  EXPECT_EQ(U32(Body(0) + 19636), Body(2));
  EXPECT_EQ(U8(Body(0) + 19640), 1);
  EXPECT_EQ(U32(Body(2) + 19636), Body(0));
  EXPECT_EQ(U8(Body(2) + 19640), 0);
  EXPECT_EQ(F32(Body(0) + 19680), 1.0f);
  EXPECT_EQ(F32(Body(0) + 19700), 2.0f);
  EXPECT_EQ(F32(Body(2) + 19680), 3.0f);
  EXPECT_EQ(F32(Body(2) + 19700), 4.0f);
  for (const GuestCall& call : member_.calls()) EXPECT_EQ(call.u32(5), 6u);
  EXPECT_GE(U8(kGroups + 220 + 6), 3);
}

TEST_F(SpawnTest, AnOwnedBodyIsHandedOverWithoutChainOrGameMode) {
  const uint32_t owned = Alloc(20368);
  const uint32_t entry = kIdTable + 16 * 9;
  PlaceU32(entry, 0x82600000);
  PlaceU32(entry + 8, owned);
  PlaceU8(entry + 12, 5);
  PlaceU32(owned + 20176, 0x11223344);
  PlaceU8(owned + 20360, 12);
  PlaceU8(owned + 20361, 13);
  PlaceU8(owned + 20363, 14);
  next_free_ = 0;
  EXPECT_EQ(Spawn(entry, 1, 2, 1, 1), 1u);
  const GuestCall& init = init_.calls()[0];
  EXPECT_EQ(init.u32(4), owned + 6912);
  EXPECT_EQ(init.u32(6), 12u);
  EXPECT_EQ(init.u32(7), 0x44u);
  EXPECT_EQ(init.u32(8), 13u);
  EXPECT_EQ(init.u32(9), 14u);
  EXPECT_EQ(init.u32(10), 1u);
  EXPECT_EQ(U32(Body(0) + 19664), 0xA0u);
  EXPECT_EQ(told_.count(), 0u);
  EXPECT_EQ(lookup_.count(), 0u);
  EXPECT_EQ(marked_.count(), 0u);
}

// The initialiser of a kind-4 body.
TEST_F(GuestTest, BodyInitialiserCopiesItsStartAndDescriptor) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8203C3F8, 0.5f);
  PlaceVec3(0x82AB1DF0, 7, 8, 9);
  GuestDouble parts(0x8228B978), place(0x82234D58), row(0x8224E020), inertia(0x8226E7D8);
  struct Case {
    uint8_t variant;
    int8_t variants;
    bool has_variant;
  } cases[] = {{1, 2, true}, {2, 2, false}, {0, 0, false}};
  for (const Case& c : cases) {
    const uint32_t body = Alloc(19712), start = Alloc(240), descriptor = Alloc(9000);
    const uint32_t frame = Alloc(64);
    for (uint32_t k = 0; k < 19712; k += 4) PlaceU32(body + k, 0xA5A5A5A5);
    PlaceU32(body + 516, frame);
    PlaceVec3(frame + 32, 0, 0, 1);
    for (uint32_t k = 0; k < 240; k += 4) PlaceU32(start + k, 0x01000000 + k);
    PlaceU32(start + 128, descriptor);  // becomes +6496
    PlaceF32(start + 148, 4.0f);        // becomes +6516, the start speed
    PlaceU8(descriptor + 8, 1);
    PlaceU8(descriptor + 9, 2);
    PlaceF32(descriptor + 16, 2.0f);
    PlaceF32(descriptor + 20, 3.0f);
    PlaceF32(descriptor + 24, 5.0f);
    for (uint32_t k = 0; k < 128; k += 4) PlaceU32(descriptor + 6576 + k, 0x02000000 + k);
    PlaceU32(descriptor + 6960, 0x03000000);
    PlaceU32(descriptor + 8688, 0x82700000);
    PlaceU8(descriptor + 8696, static_cast<uint8_t>(c.variants));
    PlaceF32(body + 468, 5.0f);
    PlaceF32(body + 484, 1.0f);
    ctx.r3.u64 = body;
    ctx.r4.u64 = start;
    ctx.r5.u64 = 0xFFFFFFFE;
    ctx.r6.u64 = 9;
    ctx.r7.u64 = 6;
    ctx.r8.u64 = 3;
    ctx.r9.u64 = c.variant;
    ctx.r10.u64 = 1;
    ctx.f1.f64 = 2.5;
    {
      rex::ppc::GuestStackFrame frame_args(ctx, base(), 0, 1);
      PlaceU32(frame_args.outgoing_arg(9) + 4, 0x55);
      sub_8228E908(ctx, base());
    }
    EXPECT_EQ(ctx.r3.u32, 1u);
    EXPECT_EQ(U32(body + 6368), 0x01000000u);
    EXPECT_EQ(U32(body + 7376), 0x03000000u);
    EXPECT_EQ(U32(body + 6608 + 64), 0x02000040u);
    EXPECT_EQ(U32(body + 6608 + 128), 0u);  // cleared beyond the copied parts
    EXPECT_EQ(F32(body + 9332), 6.0f);
    EXPECT_EQ(F32(body + 9336), 10.0f);
    EXPECT_EQ(F32(body + 188), 4.0f);
    EXPECT_EQ(F32(body + 184), 4.0f);
    EXPECT_EQ(F32(body + 500), 2.0f);
    EXPECT_EQ(U8(body + 19643), 0xFE);
    EXPECT_EQ(U8(body + 19641), 9);
    EXPECT_EQ(U32(body + 19632), 6u);
    EXPECT_EQ(U8(body + 19642), 3);
    EXPECT_EQ(U32(body + 19648), 0xFFFFFFFFu);
    EXPECT_EQ(U32(body + 19536), c.has_variant ? 0x8270000Cu : 0u);
    EXPECT_EQ(F32(body + 19668), 2.5f);
    EXPECT_EQ(U32(body + 19660), 0x55u);
    EXPECT_EQ(U32(body + 19664), 1u);
    EXPECT_EQ(F32(body + 19680), 7.0f);
    EXPECT_EQ(F32(body + 19704), 9.0f);
    EXPECT_EQ(row.calls().back().u32(3), 0x82AA3478u + 3 * 248);
    EXPECT_EQ(parts.calls().back().u32(7), 6u);
  }
}

}  // namespace
