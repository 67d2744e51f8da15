// The composite emitter: its five layers' arguments and the generator steps of its tail.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kVelocityEmitter = 0x820B1C70;
constexpr uint32_t kSegmentEmitter = 0x820B31D0;
constexpr uint32_t kEmpty = 0x8212BB98;

uint32_t Steps(uint32_t s0, uint32_t s1, uint32_t n, uint32_t* out1) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t rotated = (s0 << 16) | (s0 >> 16);
    s0 = rotated - ((s0 >> 31) ? 0x10000u : 0u) + s1;
    s1 += s0;
  }
  *out1 = s1;
  return s0;
}

using CompositeTest = GuestTest;

TEST_F(CompositeTest, FiveLayersThenTheTail) {
  PlaceF32(0x8200F9A4, 1.5f);
  PlaceF32(0x8200F9B4, 0.75f);
  PlaceF32(0x8200FDC0, 2.25f);
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t state = Alloc(0x76430);
  struct Case {
    float intensity;
    uint32_t tail_iterations;
  } cases[] = {{0, 0}, {-1, 0}, {0.5f, 0}, {2.9f, 2}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    PlaceU32(state + 0x763E8, 0x11112222);
    PlaceU32(state + 0x763EC, 0x33334444);
    struct Seen {
      uint8_t bytes[3];  // ninth word's low byte, tenth, eleventh
      uint32_t ninth;
    };
    std::vector<Seen> layer_stack;
    GuestDouble velocity(kVelocityEmitter, [&](PPCContext& x, uint8_t* b) {
      layer_stack.push_back({{0, rex::LoadU8(b, x.r1.u32 + 0x5F), rex::LoadU8(b, x.r1.u32 + 0x67)},
                             rex::LoadU32(b, x.r1.u32 + 0x54)});
    });
    GuestDouble segment(kSegmentEmitter);
    GuestDouble empty(kEmpty);
    const uint32_t frame = stack_top() - 0x100;
    PlaceU8(frame + 0x57, 0x01);
    ctx.r1.u64 = frame;
    ctx.r3.u64 = state;
    ctx.r4.u64 = 0x82500010;
    ctx.r5.u64 = 0x82500020;
    ctx.r6.u64 = 0x82500030;
    ctx.r7.u64 = 0x82500040;
    ctx.r8.u64 = 0x12345;
    ctx.r10.u64 = 0x82500050;
    ctx.f1.f64 = c.intensity;
    ctx.f2.f64 = -6.5;
    sub_820B3600(ctx, base());

    ASSERT_EQ(velocity.count(), 4u);
    const uint32_t types[4] = {13, 14, 15, 16};
    const float scales[4] = {1.5f, 1.5f, 0.75f, 0.75f};
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto& call = velocity.calls()[i];
      EXPECT_EQ(call.u32(3), state);
      EXPECT_EQ(call.u32(4), 0x82500010u);
      EXPECT_EQ(call.u32(5), 0x82500020u);
      EXPECT_EQ(call.u32(6), 0x82500030u);
      EXPECT_EQ(call.u32(7), types[i]);
      EXPECT_EQ(call.u32(8), 0x12345u);
      EXPECT_EQ(call.u32(9), 0x82500050u);
      EXPECT_EQ(call.u32(10), 0x82500050u);
      EXPECT_EQ(call.f[1], double{c.intensity * scales[i]});
      EXPECT_EQ(call.f[2], 1.0);
      EXPECT_EQ(layer_stack[i].ninth, 0u);
      EXPECT_EQ(layer_stack[i].bytes[1], 0);
      EXPECT_EQ(layer_stack[i].bytes[2], 1);
    }
    ASSERT_EQ(segment.count(), 1u);
    const auto& s = segment.calls()[0];
    EXPECT_EQ(s.u32(3), state);
    EXPECT_EQ(s.u32(4), 0x82500010u);
    EXPECT_EQ(s.u32(5), 0x82500020u);
    EXPECT_EQ(s.u32(6), 0x82500030u);
    EXPECT_EQ(s.u32(7), 0u);
    EXPECT_EQ(s.u32(8), 0x82500040u);
    EXPECT_EQ(s.u32(9), 1u);
    EXPECT_EQ(s.f[1], double{c.intensity * 2.25f});
    EXPECT_EQ(s.f[2], -6.5);

    uint32_t s1 = 0;
    const uint32_t s0 = Steps(0x11112222, 0x33334444, 1 + 12 * c.tail_iterations, &s1);
    EXPECT_EQ(U32(state + 0x763E8), s0);
    EXPECT_EQ(U32(state + 0x763EC), s1);
    EXPECT_EQ(empty.count(), c.tail_iterations);
  }
}

}  // namespace
