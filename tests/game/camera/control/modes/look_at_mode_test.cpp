// Activation of the look-at camera mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kController = kRecord + 304;
constexpr uint32_t kMode = kController + 368;
constexpr uint32_t kCar = 0x82B552D0;

class LookAtModeTest : public GuestTest {
 protected:
  LookAtModeTest() {
    PlaceF32(0x82AB6FA4, 33.0f);
    PlaceF32(0x8200ED80, 0.1f);  // blocked: inside the no-blend window
    PlaceF32(0x82000B34, 1.0f);  // clear: a blend
    PlaceF32(0x8200ED28, 0.05f);
    PlaceF32(0x820443B8, 0.2f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController, 0x82CDC280);
    PlaceU32(kController + 532, 0);
    PlaceU32(0x82CC80C0, 1);
    body = Alloc(64);
    PlaceU32(kCar + 516, body);
    PlaceVec3(body + 48, 1, 2, 3);
    PlaceU32(kRecord + 7920 + 4, kRecord);
    PlaceU32(kRecord + 7920 + 456, 23);
    PlaceF32(kRecord + 11876, 8.5f);
    PlaceVec3(0x82CDC280 + 112, 4, 6, 8);
  }
  void Activate(uint32_t current, uint64_t mask) {
    PlaceU32(kRecord + 11904, current);
    rex::StoreU64(base(), kRecord + 11856, mask);
    ctx.r3.u64 = kMode;
    sub_823151B8(ctx, base());
  }
  uint32_t body = 0;
  bool blocked = false;
  CallOrder order;
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t*) { SetResult(c, blocked); }};
  GuestDouble best{0x822EB738, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDC280 + 112); }};
  GuestDouble aim{0x822F4C58, order.Recorder("aim")};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble enter{0x822EF9D0, order.Recorder("enter")};
};

TEST_F(LookAtModeTest, AimsBehaviour19AndBringsItIn) {
  struct Case {
    const char* what;
    uint32_t current;
    uint64_t mask;
    bool blocked;
    std::vector<std::string> calls;
    uint32_t entered;
  } cases[] = {
      {"current state not active", 9, 0, false, {"aim", "exclusive"}, 19},
      {"active, blocked: in the window", 9, 1u << 9, true, {"aim", "enter"}, 19},
      {"active, clear: blend", 9, 1u << 9, false, {"aim", "enter"}, 23},
      {"key point state, not active: blend", 26, 0, false, {"aim", "enter"}, 23},
      {"already 19", 19, 1u << 19, false, {"aim"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    blocked = c.blocked;
    PlaceU32(kRecord + 7920 + 440, 0xDB);
    Activate(c.current, c.mask);
    EXPECT_EQ(order.names, c.calls);
    if (c.entered) {
      const auto& last =
          c.calls.back() == "enter" ? enter.calls().back() : exclusive.calls().back();
      EXPECT_EQ(last.u32(4), c.entered);
    }
    if (c.entered == 23) {
      EXPECT_EQ(U32(kRecord + 7920 + 440), c.current);
      EXPECT_EQ(U32(kRecord + 7920 + 444), 19u);
      EXPECT_EQ(F32(kRecord + 7920 + 428), 1.0f);
      EXPECT_EQ(F32(kRecord + 7920 + 424), 8.5f);
      EXPECT_EQ(rex::LoadU64(base(), kRecord + 11856), 0u) << "the old state's bit dropped";
    } else {
      EXPECT_EQ(U32(kRecord + 7920 + 440), 0xDBu);
    }
    EXPECT_EQ(F32(kMode + 12), 33.0f);
    EXPECT_EQ(U32(0x82AB1E38), body + 48);
    EXPECT_EQ(U8(kMode + 28), 1);
  }
  // The aim direction: the weighted point less the car.
  const uint32_t d = aim.calls()[0].u32(4);
  EXPECT_EQ(F32(d), 3.0f);
  EXPECT_EQ(F32(d + 8), 5.0f);
  EXPECT_EQ(aim.calls()[0].u32(3), kRecord + 6944);
  EXPECT_EQ(U8(kRecord + 6944 + 144), 1);
}

}  // namespace
