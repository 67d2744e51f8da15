// The eased step and the sorted-run query.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class EasedStepTest : public GuestTest {
 protected:
  EasedStepTest() {
    PlaceF32(0x82000B30, -0.375f);  // not the curve's own value at t = 0
    PlaceF32(0x82000B34, 1.125f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8202C4D4, 3.0f);
  }
  float Step(float a, float b, float x) {
    FillVolatileRegisters(ctx);
    ctx.f1.f64 = a;
    ctx.f2.f64 = b;
    ctx.f3.f64 = x;
    sub_82231860(ctx, base());
    return static_cast<float>(ctx.f1.f64);
  }
};

TEST_F(EasedStepTest, EdgesAndCurve) {
  EXPECT_EQ(Step(2, 6, 2), 0.0f);  // computed at t = 0, not the image's zero
  EXPECT_EQ(Step(2, 6, std::nextafter(2.0f, 0.0f)), -0.375f);
  EXPECT_EQ(Step(2, 6, 6), 1.125f);
  EXPECT_EQ(Step(2, 6, 7), 1.125f);
  EXPECT_EQ(Step(2, 6, 3), 0.15625f);  // t = 1/4: 3/16 - 2/64
  EXPECT_EQ(Step(2, 6, 4), 0.5f);
}

TEST_F(EasedStepTest, SortedRun) {
  struct Case {
    const char* name;
    std::vector<float> keys;
    float lo, hi;
    uint32_t first, length;
  };
  const Case cases[] = {
      {"inside", {0, 1, 2, 3}, 1.5f, 2.5f, 1, 2},
      {"wide", {0, 1, 2, 3}, 0.5f, 10, 0, 4},
      {"keys equal to the ends are inside", {0, 1, 2, 3}, 1, 2, 1, 2},
      {"beyond the last key", {0, 1}, 5, 6, 2, 0},
      {"low above high", {0, 1, 2, 3}, 2.5f, 1.5f, 2, 0},
      {"one item", {7}, -100, 100, 1, 0},
      {"no items", {}, -100, 100, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t items = Alloc(8 * 5);
    for (size_t i = 0; i < c.keys.size(); ++i) PlaceF32(items + 8 * i, c.keys[i]);
    PlaceF32(items + 8 * c.keys.size(), -1000.0f);  // beyond the count: never read as a key
    const uint32_t out = Alloc(4);
    FillVolatileRegisters(ctx);
    ctx.r4.u64 = items;
    ctx.r5.u64 = c.keys.size();
    ctx.f1.f64 = c.lo;
    ctx.f2.f64 = c.hi;
    ctx.r6.u64 = out;
    sub_82232998(ctx, base());
    EXPECT_EQ(ctx.r3.u32, items + 8 * c.first);
    EXPECT_EQ(U32(out), c.length);
  }
}

}  // namespace
