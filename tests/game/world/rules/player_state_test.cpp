// A player's state reset and its event detector pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSoundRelease = 0x82400C00;

class PlayerStateResetTest : public GuestTest {
 protected:
  PlayerStateResetTest() {
    p = Alloc(19200);
    PlaceU8(p + 15480, 2);
    rex::StoreU64(base(), p + 15408, 0xABCDEF0011223344ull);
    const uint32_t holder = Alloc(16);
    modes = Alloc(2000);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 8, modes);
    PlaceU32(modes + 8, 1);
    entity = Alloc(3000);
    PlaceU32(entity + 2664, 0x40050000);
    sound = Alloc(16);
    const uint32_t table = Alloc(16);
    PlaceU32(sound, table);
    PlaceU32(table + 8, kSoundRelease);
  }
  void Reset() { Call(ctx, base(), sub_820D3760, p); }

  uint32_t p = 0, modes = 0, entity = 0, sound = 0;
  uint32_t entity_answer = 0;
  GuestDouble entity_of{0x8223D0B0,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, entity_answer); }};
  GuestDouble detach{0x82277788};
  GuestDouble entity_release{0x82288430};
  GuestDouble counter_index{0x820BD650, [](PPCContext& c, uint8_t*) { SetResult(c, 6); }};
  GuestDouble slot_clear{0x82350FE8};
  GuestDouble table_reset{0x8232DB80};
  GuestDouble release{kSoundRelease};
  GuestDouble pool_return{0x822A1268};
  GuestDouble unregister{0x820ACB98};
};

TEST_F(PlayerStateResetTest, EverythingReleasedOnce) {
  entity_answer = entity;
  PlaceU32(p + 144, 9);
  PlaceU32(p + 15332, sound);
  rex::StoreU64(base(), 0x82CDFFD8, 1);
  for (uint32_t w : {13588u, 13592u, 13548u, 13552u, 14800u}) PlaceU32(p + w, 0x77);
  Reset();
  EXPECT_EQ(detach.calls()[0].u32(4), entity);
  EXPECT_EQ(entity_release.calls()[0].u32(3), 0x40050800u);
  EXPECT_EQ(slot_clear.calls()[0].u32(3), 0x8284BAD0u);
  EXPECT_EQ(slot_clear.calls()[0].u32(4), 7u);
  ASSERT_EQ(table_reset.count(), 1u);
  EXPECT_EQ(table_reset.calls()[0].arg(4), 0xABCDEF0011223344ull);
  EXPECT_EQ(table_reset.calls()[0].u32(5), 0xFFFFFFFFu) << "search by identity";
  EXPECT_EQ(release.calls()[0].u32(3), sound);
  EXPECT_EQ(pool_return.calls()[0].u32(4), sound);
  for (uint32_t w : {144u, 15332u, 13588u, 13592u, 13548u, 13552u, 14800u})
    EXPECT_EQ(U32(p + w), 0u) << w;
  EXPECT_EQ(unregister.calls()[0].u32(3), p + 13280);
  EXPECT_EQ(U32(p + 15416), 56u);

  Reset();
  EXPECT_EQ(release.count(), 1u) << "released once";
  EXPECT_EQ(slot_clear.count(), 1u);
}

TEST_F(PlayerStateResetTest, NoEntityAndProgressWordsKeptWithoutName) {
  rex::StoreU64(base(), 0x82CDFFD8, 0);
  PlaceU32(p + 13588, 0x77);
  Reset();
  EXPECT_EQ(detach.count(), 0u);
  EXPECT_EQ(U32(p + 13588), 0x77u);
  EXPECT_EQ(U32(p + 15416), 56u);
}

TEST_F(PlayerStateResetTest, WorldTableSlot) {
  struct Case {
    const char* what;
    uint8_t mode, remap, skip;
    uint32_t kind, player_mode;
    bool called;
    int32_t slot;
  } cases[] = {
      {"search by identity", 0, 0, 0, 5, 1, true, -1},
      {"held mode with a mode-1 player: left alone", 0, 0, 0, 6, 1, false, 0},
      {"held mode, another player mode", 0, 0, 0, 6, 0, true, -1},
      {"the check skipped", 0, 0, 1, 6, 1, true, -1},
      {"mode byte: the participant index", 1, 0, 0, 6, 1, true, 2},
      {"mode byte with the remap", 1, 1, 0, 6, 1, true, -3},
  };
  PlaceU8(0x82AFE48E + 2, 0xFD);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x828BA56F, c.mode);
    PlaceU8(0x82D12F7C, c.remap);
    PlaceU8(p + 15457, c.skip);
    PlaceU32(modes + 584 + 316, c.kind);
    PlaceU32(p + 15328, c.player_mode);
    const size_t before = table_reset.count();
    Reset();
    ASSERT_EQ(table_reset.count() - before, c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(static_cast<int32_t>(table_reset.calls().back().u32(5)), c.slot);
    }
  }
}

using EventDetectorTest = GuestTest;

TEST_F(EventDetectorTest, StepsInOrder) {
  CallOrder order;
  const char* names[] = {"orientation", "A", "B", "C", "D", "E", "F", "G", "last"};
  const uint32_t addresses[] = {0x820ADF48, 0x820AEE20, 0x820AEF78, 0x820AE3F8, 0x820AEB00,
                                0x820AE2D8, 0x820AED40, 0x820AF060, 0x820AF120};
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  for (uint32_t i = 0; i < 9; ++i)
    doubles.push_back(std::make_unique<GuestDouble>(
        addresses[i], order.Recorder(names[i], [](PPCContext& c, uint8_t*) { SetResult(c, 5); })));
  const uint32_t ring = Alloc(840), sim = Alloc(600), transform = Alloc(64);
  PlaceU32(ring + 564, sim);
  PlaceU32(sim + 516, transform);
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(transform + 48 + 4 * i, 1.0f + i);
  PlaceF32(0x82AB6FA4, 8.5f);
  PlaceU8(ring + 282, 1);
  PlaceF32(ring + 288, 1.0f);
  Call(ctx, base(), sub_820C7708, ring);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"orientation", "A", "B", "C", "D", "E", "F", "G"}));
  EXPECT_EQ(doubles[0]->calls()[0].u32(3), transform);
  EXPECT_EQ(doubles[1]->calls()[0].u32(3), ring);
  EXPECT_EQ(U32(ring + 408), 5u);
  EXPECT_EQ(U8(ring + 282), 1u) << "not stamped";
  EXPECT_EQ(F32(ring + 288), 1.0f);
  EXPECT_EQ(F32(ring + 332), 4.0f);

  order.names.clear();
  PlaceU8(ring + 445, 1);
  PlaceU8(ring + 281, 1);
  Call(ctx, base(), sub_820C7708, ring);
  EXPECT_EQ(order.names.back(), "last");
  EXPECT_EQ(U8(ring + 282), 0u);
  EXPECT_EQ(F32(ring + 288), 8.5f);
}

}  // namespace
