// One step of the three-probe average: hits add to the accumulator, misses leave it alone.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class ProbeStepTest : public GuestTest {};

TEST_F(ProbeStepTest, HitsAddToTheAccumulatorAndContactBitsOnlyGrow) {
  const uint32_t query = Alloc(352), object = Alloc(16), sums = Alloc(80);
  uint64_t answer = 0;
  GuestDouble probe(0x8226E8C8, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  PlaceU32(sums + 12, 0xA5A5A5A5);  // the fourth words are not touched
  const auto step = [&] {
    ctx.r3.u64 = query;
    ctx.r4.u64 = object;
    ctx.r5.u64 = sums;
    sub_8227DB58(ctx, base());
    return ctx.r3.u64;
  };

  struct Case {
    uint64_t answer;
    uint8_t contact;
    float first_x, third_z;
    uint32_t count;
    uint8_t merged;
    float sum_first_x, sum_third_z;
  } cases[] = {
      {0, 0x04, 1.0f, 2.0f, 0, 0x00, 0.0f, 0.0f},        // a miss
      {1, 0x05, 1.5f, 2.0f, 1, 0x05, 1.5f, 2.0f},        // a hit
      {0x300, 0x02, 0.25f, 0.5f, 2, 0x07, 1.75f, 2.5f},  // any non-zero answer hits
      {1, 0x00, 0.25f, -0.5f, 3, 0x07, 2.0f, 2.0f},      // byte 0 keeps the bits
  };
  for (const auto& c : cases) {
    answer = c.answer;
    PlaceU8(query + 337, c.contact);
    PlaceVec3(query + 176, c.first_x, 0.0f, 0.0f);
    PlaceVec3(query + 192, 0.0f, 1.0f, 0.0f);
    PlaceVec3(query + 208, 0.0f, 0.0f, c.third_z);
    EXPECT_EQ(step(), c.answer);
    EXPECT_EQ(U32(sums + 64), c.count);
    EXPECT_EQ(U8(sums + 68), c.merged);
    EXPECT_EQ(F32(sums), c.sum_first_x);
    EXPECT_EQ(F32(sums + 20), static_cast<float>(c.count));
    EXPECT_EQ(F32(sums + 40), c.sum_third_z);
  }
  EXPECT_EQ(U32(sums + 12), 0xA5A5A5A5u);
  EXPECT_EQ(probe.calls()[0].u32(3), query);
  EXPECT_EQ(probe.calls()[0].u32(4), object);
}

}  // namespace
