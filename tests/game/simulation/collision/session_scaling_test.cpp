// Working value of a simulation object scaled by the game mode.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kSession = 0x82A66880;

class SessionScalingTest : public GuestTest {
 protected:
  SessionScalingTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8203E514, 1.0f);  // ramp from x = 1
    PlaceF32(0x8200FA80, 3.0f);  // to x = 3
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8203E510, 0.25f);
    PlaceF32(0x8200F9B0, 1.75f);  // fixed factor
    const uint32_t holder = Alloc(12), header = Alloc(584 * 2 + 320);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 8, header);
    PlaceU32(header + 8, 1);
    mode_at_ = header + 584 + 316;
    object_ = Alloc(6536);
    const uint32_t params = Alloc(336);
    PlaceU32(object_ + 6532, params);
    PlaceF32(params + 332, 4.0f);
    PlaceF32(object_ + 6368, -9.0f);
    // Player records by slot 0..3, each knowing its slot.
    for (int8_t slot = 0; slot < 4; ++slot) {
      players_.push_back(Alloc(15484));
      PlaceU8(players_.back() + 15480, static_cast<uint8_t>(slot));
    }
    PlaceU8(0x82CE3CA8, 2);
  }
  void Session(const std::vector<std::pair<int8_t, float>>& counted, uint32_t skipped = 0) {
    session_.clear();
    for (auto [slot, value] : counted) {
      const uint32_t e = Alloc(1936);
      PlaceU32(e + 1932, players_[slot]);
      PlaceF32(0x82CE3B0C + 4 * slot, value);
      session_.push_back(e);
    }
    for (uint32_t i = 0; i < skipped; ++i) {
      const uint32_t e = Alloc(1936);
      PlaceU32(e + 1932, players_[0]);
      PlaceU8(e + 1354, 1);
      session_.push_back(e);
    }
    session_.push_back(0);  // an empty place in the list
    PlaceU32(kSession + 56, static_cast<uint32_t>(session_.size()));
  }
  float Run(uint32_t mode) {
    PlaceU32(mode_at_, mode);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = object_;
    sub_82241B60(ctx, base());
    return F32(object_ + 6368);
  }
  GuestDouble slot_lookup_{0x8232DA90, [this](PPCContext& c, uint8_t*) {
                             EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                             SetResult(c, players_.at(static_cast<int32_t>(c.r4.u32)));
                           }};
  GuestDouble session_entry_{0x82365758, [this](PPCContext& c, uint8_t*) {
                               EXPECT_EQ(c.r3.u32, kSession + 24);
                               SetResult(c, session_.at(c.r4.u32));
                             }};
  std::vector<uint32_t> players_, session_;
  uint32_t object_ = 0, mode_at_ = 0;
};

TEST_F(SessionScalingTest, ModeEightTakesTheFixedFactorUnlessTheLocalPlayerIsMarked) {
  EXPECT_EQ(Run(8), 4.0f * 1.75f);
  PlaceF32(object_ + 6368, -9.0f);
  PlaceU8(players_[2] + 15225, 1);
  EXPECT_EQ(Run(8), -9.0f);
  EXPECT_EQ(Run(5), -9.0f);  // other modes write nothing
}

TEST_F(SessionScalingTest, ModeThreeRampsOverTheNegatedAverage) {
  struct Case {
    const char* name;
    std::vector<std::pair<int8_t, float>> counted;
    float expected;
  };
  const Case cases[] = {
      {"at the lower bound", {{0, -1}, {1, -1}}, 4.0f * 1.0f},
      {"inside the ramp", {{0, -1}, {3, -3}}, 4.0f * (0.5f * 0.25f + 1.0f)},
      {"at the upper bound: still the ramp", {{1, -3}}, 4.0f * (0.5f * 0.5f + 1.0f)},
      {"above the ramp", {{1, -5}, {2, -3}}, 4.0f * 1.75f},
      {"below the ramp: nothing", {{1, -0.5f}}, -9.0f},
      {"positive sum: nothing", {{1, 2}}, -9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session(c.counted, 2);
    PlaceF32(object_ + 6368, -9.0f);
    EXPECT_EQ(Run(3), c.expected);
  }
}

TEST_F(SessionScalingTest, EmptySessionWritesNothing) {
  PlaceU32(kSession + 56, 0);
  EXPECT_EQ(Run(3), -9.0f);
  EXPECT_EQ(session_entry_.count(), 0u);
}

}  // namespace
