// The camera record's behaviour table, view hand-off, view-record test and small accessors.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

class ViewHandOffTest : public GuestTest {
 protected:
  ViewHandOffTest() { PlaceU32(kMachine + 11892, 1); }
  uint32_t Run(PPCFunc* f, uint32_t r4 = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMachine;
    ctx.r4.u64 = r4;
    f(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(ViewHandOffTest, BehaviourTablePointsAtTheEmbeddedObjects) {
  Run(sub_822D9D48);
  const struct {
    uint32_t state, offset;
  } cases[] = {{0, 0xCD0},   {1, 0xBF0},   {9, 0x1440},  {25, 0x22B0},
               {31, 0x2590}, {32, 0x233C}, {34, 0x23A4}, {37, 0x2980}};
  for (const auto& c : cases) EXPECT_EQ(U32(kMachine + 0xB50 + 4 * c.state), kMachine + c.offset);
  EXPECT_EQ(U32(kMachine + 0xB50 + 4 * 38), 0u);  // nothing past the last pointer
}

TEST_F(ViewHandOffTest, ConditionalHandOffOnlyForTheHolderAndOnlyOnce) {
  const uint32_t holder = 0x40001000;
  GuestDouble hand_off(0x82280BE8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40002000); });
  PlaceU32(kMachine + 1300, 0x1234);
  PlaceU32(kMachine + 1304, holder);

  EXPECT_EQ(Run(sub_822D9E80, holder + 4), 0u);
  EXPECT_EQ(hand_off.count(), 0u);
  EXPECT_EQ(U32(kMachine + 1300), 0x1234u);
  EXPECT_EQ(U32(kMachine + 1304), holder);

  EXPECT_EQ(Run(sub_822D9E80, holder), 1u);
  ASSERT_EQ(hand_off.count(), 1u);
  const auto& call = hand_off.calls()[0];
  EXPECT_EQ(call.u32(3), kRaceWorldState);
  EXPECT_EQ(call.u32(4), 1u);
  EXPECT_EQ(call.u32(5), kMachine + 0x520);
  EXPECT_EQ(call.u32(6), kMachine + 0x570);
  EXPECT_EQ(call.u32(7), kMachine + 0x560);
  EXPECT_EQ(U32(kMachine + 1300), 0x40002000u);
  EXPECT_EQ(U32(kMachine + 1304), 0u);

  EXPECT_EQ(Run(sub_822D9E80, holder), 0u);
  EXPECT_EQ(hand_off.count(), 1u);
}

TEST_F(ViewHandOffTest, UnconditionalHandOffWhoeverHoldsIt) {
  GuestDouble hand_off(0x82280BE8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40003000); });
  for (uint32_t holder : {0x40001000u, 0u}) {
    PlaceU32(kMachine + 1304, holder);
    EXPECT_EQ(Run(sub_822D9F08), 0x40003000u);
    EXPECT_EQ(U32(kMachine + 1300), 0x40003000u);
    EXPECT_EQ(U32(kMachine + 1304), 0u);
  }
  EXPECT_EQ(hand_off.count(), 2u);
}

TEST_F(ViewHandOffTest, TrackPositionOfThePlayerSlotIsScaled) {
  const uint32_t player = 0x40004000, block = 0x40010000;
  PlaceU32(kMachine + 11896, 3);
  PlaceU32(player + 0x1B00, block);
  PlaceF32(0x820443C8, 0.3f);
  GuestDouble find(0x8223D0B0, [&](PPCContext& c, uint8_t*) { SetResult(c, player); });
  GuestDouble position(0x820D0018, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 7.0f); });
  Run(sub_822D9F60);
  EXPECT_EQ(static_cast<float>(ctx.f1.f64), 7.0f * 0.3f);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.calls()[0].u32(3), kRaceWorldState);
  EXPECT_EQ(find.calls()[0].u32(4), 3u);
  ASSERT_EQ(position.count(), 1u);
  EXPECT_EQ(position.calls()[0].u32(3), block + 0x34B0);
}

TEST_F(ViewHandOffTest, OwnViewTestByRecordKeyAndActiveStates) {
  const uint32_t record = 0x40005000;
  const struct {
    const char* name;
    bool has_record;
    uint64_t key, mask;
    uint32_t expected;
  } cases[] = {
      {"no view record", false, 0xBA38E5FB73BF9888, 0, 0},
      {"first own key", true, 0xBA38E5FB73BF9888, 0, 1},
      {"second own key", true, 0xBA38E687F15C922C, 0, 1},
      {"third key, states 9 and 12 inactive", true, 0xAC61A9EFC4C57F1E,
       ~((1ull << 9) | (1ull << 12)), 0},
      {"third key, state 9", true, 0xAC61A9EFC4C57F1E, 1ull << 9, 1},
      {"third key, state 12", true, 0xAC61A9EFC4C57F1E, 1ull << 12, 1},
      {"another key", true, 0xBA38E5FB73BF9889, ~0ull, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(kMachine + 4, c.has_record ? record : 0);
    PlaceU32(record + 8, static_cast<uint32_t>(c.key >> 32));
    PlaceU32(record + 12, static_cast<uint32_t>(c.key));
    PlaceU32(kMachine + 11856, static_cast<uint32_t>(c.mask >> 32));
    PlaceU32(kMachine + 11860, static_cast<uint32_t>(c.mask));
    EXPECT_EQ(Run(sub_822DA008), c.expected);
  }
}

TEST_F(ViewHandOffTest, ConstantAndOffsetFixUp) {
  PlaceF32(0x8200F984, 2.75f);
  ctx.r3.u64 = 0;
  sub_822DA0C8(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 2.75);

  // Offsets become addresses; a second fix-up adds the base again.
  const uint32_t a = 0x40006000;
  PlaceU32(a + 8, 0x77);
  PlaceU32(a + 12, 0x40);
  PlaceU32(a + 16, 0x80);
  ctx.r3.u64 = a;
  sub_822DA0D8(ctx, base());
  EXPECT_EQ(U32(a + 8), 0x77u);
  EXPECT_EQ(U32(a + 12), a + 0x40);
  EXPECT_EQ(U32(a + 16), a + 0x80);
  ctx.r3.u64 = a;
  sub_822DA0D8(ctx, base());
  EXPECT_EQ(U32(a + 12), 2 * a + 0x40);
}

TEST_F(ViewHandOffTest, RingProbeOfTheViewPositionTakesACopy) {
  const uint32_t position = kMachine + 2784;
  PlaceVec3(position, 1.5f, 2.5f, 3.5f);
  PlaceU32(position + 12, 0x44);
  uint32_t probed_at = 0;
  GuestDouble probe(0x820C0170, [&](PPCContext& c, uint8_t* b) {
    probed_at = c.r4.u32;
    EXPECT_EQ(rex::LoadF32(b, probed_at + 4), 2.5f);
    EXPECT_EQ(rex::LoadU32(b, probed_at + 12), 0x44u);
    rex::StoreF32(b, probed_at, -8.0f);  // a probe that changes its argument
    SetResult(c, 0xFFFFFFFFFFFFFFFFull);
  });
  ctx.r4.u64 = 0;
  EXPECT_EQ(Run(sub_822D9FB0), 0xFFFFFFFFu);
  ASSERT_EQ(probe.count(), 1u);
  EXPECT_EQ(probe.calls()[0].u32(3), 0x82CDED20u + 704);
  EXPECT_NE(probed_at, position);
  EXPECT_EQ(F32(position), 1.5f);
  EXPECT_EQ(ctx.r3.u64, 0xFFFFFFFFFFFFFFFFull);
}

}  // namespace
