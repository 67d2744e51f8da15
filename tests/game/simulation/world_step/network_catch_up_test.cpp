// Catch-up of a networked object to its last received state.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class CatchUpTest : public GuestTest {
 protected:
  CatchUpTest() {
    PlaceF32(0x8201105C, 1.0f);  // lag limit
    PlaceF64(0x8203F368, 0.25);  // lag used instead
    PlaceF32(0x820063D4, 0.5f);  // rounding of the step count
    object = Alloc(20480);
    record = Alloc(16384);
    body = Alloc(64);
    PlaceU32(object + 14656, record);
    PlaceU32(object + 516, body);
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(body + 4 * k, static_cast<float>(k));
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(record + 15488 + 4 * k, 100.0f + k);
  }
  uint32_t object, record, body;
};

TEST_F(CatchUpTest, ObjectIsRunForwardOverTheLagAndBlendedOrSnapped) {
  struct Case {
    const char* what;
    bool lagging;
    float lag;
    bool in_range;
    int steps;  // forward steps of 0.125
    uint32_t mode_after;
  } cases[] = {
      // 0.5 / 0.125 + 0.5 = 4.5: four steps.
      {"blend", true, 0.5f, true, 4, 5},
      {"snap", true, 0.5f, false, 4, 0},
      // At the limit the lag becomes 0.25: two steps.
      {"lag at the limit", true, 1.0f, true, 2, 5},
      {"no lag test", false, 3.0f, true, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(record + 15720, c.lag);
    std::vector<uint32_t> placed_from;
    // Placing copies the 64 bytes given into the object's body.
    GuestDouble place(0x8223A6C0, [&](PPCContext& x, uint8_t* m) {
      placed_from.push_back(x.r4.u32);
      for (uint32_t k = 0; k < 64; k += 4) {
        rex::StoreU32(m, body + k, rex::LoadU32(m, x.r4.u32 + k));
      }
    });
    const bool lagging = c.lagging;
    GuestDouble lag_test(0x8223A798, [lagging](PPCContext& x, uint8_t*) { SetResult(x, lagging); });
    // Each step moves the body's position x by one.
    GuestDouble step(0x8229C730, [&](PPCContext& x, uint8_t* m) {
      EXPECT_EQ(x.f1.f64, 0.125);
      rex::StoreF32(m, body + 48, rex::LoadF32(m, body + 48) + 1.0f);
    });
    GuestDouble blend(0x8221D2C8);
    const bool in_range = c.in_range;
    GuestDouble range(0x8221E158, [in_range](PPCContext& x, uint8_t* m) {
      rex::StoreU8(m, x.r4.u32, in_range ? 1 : 0);
    });
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(body + 4 * k, static_cast<float>(k));
    const uint32_t target = Alloc(64);
    ctx.r3.u64 = object;
    ctx.r5.u64 = target;
    ctx.f1.f64 = 0.125;
    sub_8229D0D8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.in_range ? 1u : 0u);
    EXPECT_EQ(step.count(), static_cast<size_t>(c.steps));
    // The target is the received state run forward.
    EXPECT_EQ(F32(target + 48), 112.0f + static_cast<float>(c.steps));
    EXPECT_EQ(F32(target + 4), 101.0f);
    ASSERT_EQ(blend.count(), 1u);
    EXPECT_EQ(blend.calls()[0].u32(3), 5u);
    EXPECT_EQ(blend.calls()[0].u32(5), body);
    EXPECT_EQ(blend.calls()[0].u32(6), record + 15648);
    EXPECT_EQ(blend.calls()[0].u32(7), record + 15616);
    EXPECT_EQ(F32(blend.calls()[0].u32(4) + 48), 12.0f);  // the transform before
    EXPECT_EQ(range.calls()[0].u32(3), record + 15616);
    EXPECT_EQ(U32(record + 15712), c.mode_after);
    // Put back at the saved transform when blending; left at the target when snapping.
    EXPECT_EQ(F32(body + 48), c.in_range ? 12.0f : 112.0f + static_cast<float>(c.steps));
    EXPECT_EQ(placed_from.size(), c.in_range ? 2u : 1u);
    if (c.lag >= 1.0f && c.lagging) {
      EXPECT_EQ(F32(record + 15720), 0.25f);
    }
  }
}

TEST_F(CatchUpTest, ForwardRunTakesWholeSteps) {
  struct Case {
    double span, step;
    size_t steps;
  } cases[] = {{0.49, 1.0, 0}, {0.5, 1.0, 1}, {2.4, 1.0, 2}, {-3.0, 1.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    GuestDouble step(0x8229C730);
    ctx.r3.u64 = object;
    ctx.f1.f64 = c.span;
    ctx.f2.f64 = c.step;
    sub_8229CB20(ctx, base());
    EXPECT_EQ(step.count(), c.steps);
  }
}

}  // namespace
