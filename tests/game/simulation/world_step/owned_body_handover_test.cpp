// Hand-over of owned bodies: what is carried over, the reaction roll offline and online, and the
// four ways that lead to a hand-over.
#include <gtest/gtest.h>

#include <map>
#include <memory>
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
constexpr uint32_t kGroups = 0x82AFE018;
constexpr uint32_t kLatch = kWorld + 1876564;
constexpr uint32_t kOwnedTable = kWorld + 1874328;
constexpr uint32_t kOwnedCount = kWorld + 1874416;
constexpr uint32_t kSlotRecords = 0x82CDFFF4;

class HandOverTest : public GuestTest {
 protected:
  HandOverTest() {
    PlaceF32(0x82000B30, 0.5f);  // the threshold of the roll
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF32(0x8200F9B0, 10.0f);
    PlaceF32(0x8203BE64, 1.0f / 4294967296.0f);  // a draw as a unit value
    PlaceF32(0x8200ED7C, 1.0f);
    PlaceF32(0x8203CF50, 0.25f);
    PlaceF32(0x820063D4, 2.0f);
    PlaceF32(0x825F9160, 3.0f);
    PlaceF32(0x82AB6FA4, 100.0f);
    PlaceU8(0x82AA3381, 0);
    PlaceU8(kLatch, 0);
  }
  // An owned body registered in entry n.
  uint32_t Owned(uint32_t n, int8_t owner) {
    const uint32_t owned = Alloc(20368), entry = kIdTable + 16 * n;
    PlaceU32(owned + 632, entry);
    PlaceU32(entry + 8, owned);
    PlaceU8(entry + 12, 5);
    PlaceU8(owned + 20362, static_cast<uint8_t>(owner));
    PlaceF32(owned + 20256, 0.75f);
    PlaceF32(owned + 20328, 96.0f);
    PlaceU32(owned + 2664, Alloc(16));
    PlaceU32(owned + 516, Alloc(64));
    return owned;
  }
  uint32_t HandOver(uint32_t owned, uint8_t group) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = owned;
    ctx.r5.u64 = group;
    sub_822920D0(ctx, base());
    return ctx.r3.u32;
  }

  // The spawner as described: binds the entry to a fresh kind-4 body.
  bool spawns_ = true;
  uint8_t placement_index_ = 0;
  std::vector<uint32_t> bodies_;
  GuestDouble spawner_{0x8228FE98, [this](PPCContext& c, uint8_t* b) {
                         if (!spawns_) {
                           SetResult(c, 0);
                           return;
                         }
                         const uint32_t body = Alloc(20480);
                         bodies_.push_back(body);
                         rex::StoreU32(b, body + 2664, Alloc(4096));
                         rex::StoreF32(b, body + 496, 8.0f);
                         rex::StoreU32(b, body + 19664, 0x04);
                         rex::StoreU8(b, body + 19641, placement_index_);
                         rex::StoreU32(b, c.r4.u32 + 8, body);
                         rex::StoreU8(b, c.r4.u32 + 12, 4);
                         SetResult(c, 1);
                       }};
  GuestDouble open_{0x82237D60, [](PPCContext& c, uint8_t*) { SetResult(c, 7); }};
  GuestDouble release_{0x82237F68};
  GuestDouble damage_{0x82265DD8}, carry_{0x8225BC90}, retire_{0x8223BDF0}, react_{0x82290CE8};
};

TEST_F(HandOverTest, AnOwnedBodyBecomesAKindFourBodyWithItsOwnerAndTime) {
  const uint32_t owned = Owned(3, -3);
  // The generator's pair: a draw of 0 stays below the threshold.
  PlaceU32(kGroups + 304, 0);
  PlaceU32(kGroups + 308, 0);
  EXPECT_EQ(HandOver(owned, 15), 1u);
  ASSERT_EQ(bodies_.size(), 1u);
  const uint32_t body = bodies_[0];
  EXPECT_EQ(static_cast<int32_t>(open_.calls()[0].u32(4)), -3);
  const GuestCall& spawned = spawner_.calls()[0];
  EXPECT_EQ(spawned.u32(4), kIdTable + 48);
  EXPECT_EQ(static_cast<int32_t>(spawned.u32(5)), -3);
  EXPECT_EQ(spawned.u32(6), 7u);
  EXPECT_EQ(spawned.u32(7) | spawned.u32(8) | spawned.u32(9) | spawned.u32(10), 0u);
  EXPECT_EQ(F32(body + 4372), 0.75f);
  EXPECT_EQ(damage_.calls()[0].u32(3), U32(body + 2664) + 2048);
  EXPECT_EQ(damage_.calls()[0].u32(4), U32(owned + 2664));
  EXPECT_EQ(carry_.calls()[0].u32(4), body);
  EXPECT_EQ(carry_.calls()[0].u32(5), owned);
  EXPECT_EQ(static_cast<int32_t>(U32(body + 19648)), -3);
  EXPECT_EQ(F32(body + 19668), 6.0f);  // 10 - (100 - 96)
  EXPECT_EQ(U32(body + 19664), 0x25u);
  EXPECT_EQ(retire_.calls()[0].u32(4), owned);
  // Reaction: s = 8 * 0.25 = 2 is capped to 1; strength 2 + 3 * 1.
  ASSERT_EQ(react_.count(), 1u);
  EXPECT_EQ(react_.calls()[0].u32(3), body);
  EXPECT_EQ(react_.calls()[0].u32(6), 1u);
  EXPECT_EQ(react_.calls()[0].f[1], 5.0);
  EXPECT_EQ(U8(kLatch), 1);
}

TEST_F(HandOverTest, OfflineRollsAlternateAfterASuccess) {
  PlaceU32(kGroups + 304, 0);
  PlaceU32(kGroups + 308, 0);
  std::vector<uint8_t> latches;
  for (uint32_t n = 0; n < 3; ++n) {
    HandOver(Owned(n, 1), 2);
    latches.push_back(U8(kLatch));
  }
  EXPECT_EQ(react_.count(), 2u);
  EXPECT_EQ(latches, (std::vector<uint8_t>{1, 0, 1}));
}

TEST_F(HandOverTest, OnlineRollsComeFromThePlacementIndex) {
  PlaceU8(0x82AA3381, 1);
  PlaceU8(kLatch, 1);
  struct Case {
    uint8_t index;
    bool reacts;
  } cases[] = {{0, true}, {1, false}, {0, true}};
  for (const Case& c : cases) {
    placement_index_ = c.index;
    const size_t before = react_.count();
    PlaceU32(kGroups + 304, 0x12345678);
    HandOver(Owned(5, 1), 2);
    EXPECT_EQ(react_.count() - before, c.reacts ? 1u : 0u);
    EXPECT_EQ(U8(kLatch), c.reacts ? 1 : 0);
    EXPECT_EQ(U32(kGroups + 304), 0x12345678u);  // the generator is not drawn online
  }
}

TEST_F(HandOverTest, AFailedSpawnReleasesTheGroupAndFailsTheRoll) {
  spawns_ = false;
  PlaceU8(kLatch, 1);
  PlaceU32(kGroups + 304, 0x10000);
  PlaceU32(kGroups + 308, 0);
  EXPECT_EQ(HandOver(Owned(1, 1), 15), 0u);
  EXPECT_EQ(release_.calls()[0].u32(4), 7u);
  EXPECT_EQ(U8(kLatch), 0);
  EXPECT_NE(U32(kGroups + 304), 0x10000u);  // offline the draw still advances
  EXPECT_EQ(retire_.count(), 0u);
}

TEST_F(HandOverTest, TheFarthestBodyBehindIsPreferred) {
  const uint32_t reference = Alloc(64);
  PlaceVec3(reference + 32, 0, 0, 1);  // forward along z
  PlaceVec3(reference + 48, 0, 0, 0);
  PlaceF32(0x8203C7F8, 9.0f);  // margin of squared distances
  struct Case {
    float front_z, rear_z;
    int chosen;                                      // 0 the front body, 1 the rear one
  } cases[] = {{5, -4, 1}, {5, -3, 0}, {3, -4, 1}};  // 25 <= 16 + 9 takes the rear one
  GuestDouble records(0x8232DA90, [](PPCContext& c, uint8_t* b) {
    SetResult(c, rex::LoadU32(b, kSlotRecords + 4 * c.r4.u32));
  });
  const uint32_t record = Alloc(19200);
  PlaceU32(kSlotRecords + 4, record);
  PlaceU32(record + 15328, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.front_z * 10 + c.rear_z);
    const uint32_t front = Owned(1, 1), rear = Owned(2, 1);
    PlaceVec3(U32(front + 516) + 48, 0, 0, c.front_z);
    PlaceVec3(U32(rear + 516) + 48, 0, 0, c.rear_z);
    PlaceU32(kOwnedTable, front);
    PlaceU32(kOwnedTable + 4, rear);
    PlaceU32(kOwnedCount, 2);
    const size_t before = retire_.count();
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = reference;
    sub_822924A8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
    ASSERT_EQ(retire_.count(), before + 1);
    EXPECT_EQ(retire_.calls().back().u32(4), c.chosen ? rear : front);
  }
  // An empty list answers 0; a finished owner answers 0.
  PlaceU32(kOwnedCount, 0);
  ctx.r3.u64 = kWorld;
  ctx.r4.u64 = reference;
  sub_822924A8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  PlaceU32(kOwnedCount, 1);
  PlaceU32(record + 15328, 2);
  const size_t opened = open_.count();
  ctx.r3.u64 = kWorld;
  ctx.r4.u64 = reference;
  sub_822924A8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(open_.count(), opened);
}

TEST_F(HandOverTest, TwoOwnedBodiesInContactAreHandedOverTogether) {
  struct Case {
    bool a_acts, b_acts;
    size_t handed;
    uint8_t members;  // of the group afterwards
    bool released;
  } cases[] = {{true, true, 2, 2, false}, {false, true, 1, 0, true}, {false, false, 0, 0, false}};
  for (const Case& c : cases) {
    Owned(1, 2);
    Owned(2, 2);
    PlaceU8(kGroups + 220 + 7, c.members);
    const uint32_t pair = Alloc(48);
    PlaceU32(pair + 36, kIdTable + 16);
    PlaceU32(pair + 40, kIdTable + 32);
    GuestDouble met(0x8228D9B0, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
    GuestDouble may(0x82231AE0, [&](PPCContext& x, uint8_t*) {
      SetResult(x, x.r3.u32 == kIdTable + 16 ? c.a_acts : c.b_acts);
    });
    GuestDouble shared(0x8229C3D8);
    const size_t before = retire_.count();
    const size_t opened = open_.count();
    const size_t released = release_.count();
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = pair;
    sub_8229E2A0(ctx, base());
    EXPECT_EQ(release_.count() - released, c.released ? 1u : 0u);
    EXPECT_EQ(U8(pair + 44), 1);
    EXPECT_EQ(retire_.count() - before, c.handed);
    EXPECT_EQ(open_.count() - opened, c.handed ? 1u : 0u);
    EXPECT_EQ(shared.count(), 1u);
  }
}

TEST_F(HandOverTest, EverythingWithinTheRadiusComesToLifeAndIsShaken) {
  constexpr uint32_t kList = kIdTable + 125648;
  PlaceF32(0x820117C0, 0.5f);
  const uint32_t caller = Alloc(2048);
  PlaceU32(caller + 1632, 0);
  PlaceU32(caller + 1636, 0);
  const uint32_t player = Alloc(1024);
  PlaceU32(kWorld + 1874112 + 4 * 2, player);
  PlaceU8(player + 624, 1);
  struct Item {
    int16_t id;
    uint16_t mark;
    int8_t kind;
    float x;
    bool shaken;
  } items[] = {
      {10, 0, 3, 1.0f, true},   // a placement: spawned with its chain
      {11, 0, 4, 2.0f, true},   // a live body: shaken only
      {12, 0, 5, 0.5f, true},   // an owned body: handed over
      {13, 1, 4, 0.5f, false},  // marked
      {14, 0, 7, 0.5f, false},  // another kind
      {15, 0, 4, 3.0f, false},  // outside the radius
  };
  const uint32_t window = Alloc(8 * 8);
  for (size_t k = 0; k < std::size(items); ++k) {
    const Item& item = items[k];
    PlaceU16(window + 8 * k + 4, static_cast<uint16_t>(item.id));
    PlaceU16(window + 8 * k + 6, item.mark);
    const uint32_t entry = kIdTable + 16 * item.id;
    const uint32_t transform = Alloc(64);
    PlaceVec3(transform + 48, item.x, 0, 0);
    PlaceU32(entry, transform);
    PlaceU8(entry + 12, static_cast<uint8_t>(item.kind));
    const uint32_t object = item.kind == 5 ? Owned(item.id, 2) : Alloc(64);
    PlaceU32(entry + 8, object);
    const uint32_t word = kIdTable + 247760;
    rex::StoreU64(base(), word, rex::LoadU64(base(), word) | (uint64_t{1} << item.id));
  }
  GuestDouble search(0x82232998, [&](PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, kList);
    EXPECT_EQ(x.f1.f64, -3.0);
    rex::StoreU32(b, x.r8.u32, std::size(items));
    SetResult(x, window);
  });
  std::vector<uint32_t> shaken;
  GuestDouble shake(0x822461B8, [&](PPCContext& x, uint8_t*) { shaken.push_back(x.r3.u32); });
  ctx.r3.u64 = caller;
  ctx.r4.u64 = Alloc(16);
  PlaceVec3(ctx.r4.u32, 0, 0, 0);
  ctx.r6.u64 = 2;
  ctx.r7.u64 = 9;
  ctx.f1.f64 = 3.0;
  sub_82292ED8(ctx, base());
  ASSERT_EQ(spawner_.count(), 2u);
  const GuestCall& placed = spawner_.calls()[0];
  EXPECT_EQ(placed.u32(4), kIdTable + 160);
  EXPECT_EQ(placed.u32(5), 2u);
  EXPECT_EQ(placed.u32(6), 9u);
  EXPECT_EQ(placed.u32(8), 1u);
  EXPECT_EQ(placed.u32(9), 1u);
  EXPECT_EQ(shaken.size(), 3u);
  EXPECT_EQ(shaken[0], U32(kIdTable + 160 + 8));
}

}  // namespace
