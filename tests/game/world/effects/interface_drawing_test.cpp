// Per-player interface drawing: the lighting passes and the full-screen tint.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

class InterfaceTest : public GuestTest {
 protected:
  InterfaceTest() {
    state = Alloc(0x78C00);
    PlaceU32(0x8281E3F0, 2);
    PlaceVec3(0x8281E380 + 160, 0.25f, -0.5f, 2.0f);
  }
  uint32_t state = 0;
};

TEST_F(InterfaceTest, LightingPasses) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    CallOrder order;
    std::vector<uint32_t> groups, colours;
    GuestDouble bind(0x821631F0, order.Recorder("bind"));
    GuestDouble shade(0x8214D4E0, order.Recorder("shade", [&](PPCContext& x, uint8_t* b) {
      groups.push_back(x.r3.u32);
      colours.push_back(x.r4.u32);
      EXPECT_EQ(rex::LoadF32(b, x.r5.u32), -0.25f);
      EXPECT_EQ(rex::LoadF32(b, x.r5.u32 + 4), 0.5f);
      EXPECT_EQ(rex::LoadF32(b, x.r5.u32 + 8), -2.0f);
    }));
    GuestDouble queue(0x8214D878, order.Recorder("queue"));
    GuestDouble close(0x821749D8, order.Recorder("close"));
    ctx.r3.u64 = state;
    ctx.r4.u64 = 1;
    if (full) {
      sub_820B11F0(ctx, base());
    } else {
      sub_820B13D0(ctx, base());
    }
    const size_t lit = 40;  // 40 plain; 38 and the two further groups in the full pass
    ASSERT_EQ(groups.size(), lit);
    ASSERT_EQ(queue.count(), lit);
    for (size_t i = 0; i < lit; ++i) EXPECT_EQ(queue.calls()[i].u32(3), groups[i]);
    if (!full) {
      ASSERT_EQ(bind.count(), 1u);
      EXPECT_EQ(bind.calls()[0].u32(3), 0u);
      EXPECT_EQ(bind.calls()[0].u32(4), 1u);
      for (uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(groups[i], state + 0x50 + 256 * i);
        EXPECT_EQ(colours[i], state + 0x763B0);
      }
      EXPECT_EQ(close.count(), 1u);
      EXPECT_EQ(order.names.front(), "bind");
      EXPECT_EQ(order.names.back(), "close");
    } else {
      ASSERT_EQ(bind.count(), 2u);
      for (const auto& call : bind.calls()) {
        EXPECT_EQ(call.u32(3), 1u);
        EXPECT_EQ(call.u32(4), 1u);
      }
      for (uint32_t i = 0; i < 38; ++i) {
        EXPECT_EQ(groups[i], state + 0x50 + 256 * i);
        const uint32_t colour = i == 36 ? 0x825E6A00 : i == 35 ? state + 0x763C0 : state + 0x763B0;
        EXPECT_EQ(colours[i], colour) << i;
      }
      EXPECT_EQ(groups[38], state + 0x78A00);
      EXPECT_EQ(groups[39], state + 0x78B00);
      EXPECT_EQ(colours[38], state + 0x763B0);
      EXPECT_EQ(close.count(), 2u);
      // bind, 38 x (shade, queue), close, bind, 2 x (shade, queue), close
      EXPECT_EQ(order.names[1 + 76], "close");
      EXPECT_EQ(order.names[1 + 76 + 1], "bind");
    }
  }
}

TEST_F(InterfaceTest, TintFadesWithThePhase) {
  PlaceF32(0x82000B34, 1.0f);
  PlaceF64(0x8200ED18, 0.875);
  PlaceF64(0x8200F9C0, 0.125);
  PlaceF32(0x825E1F74, 0.5f);  // W0
  const float tint[4] = {1.0f, 0.25f, 0.75f, 0.5f};
  for (int k = 0; k < 4; ++k) PlaceF32(0x825E1F78 + 4 * k, tint[k]);
  PlaceF32(0x825E1F88, 3.0f);               // T
  PlaceVec3(0x827A7D5C, 0.0f, 0.5f, 1.0f);  // V0..V2
  const uint32_t holder = Alloc(0x260);
  PlaceU32(0x82923DF8, holder);
  const uint32_t machine = 0x82873940 + 11920;  // player 1
  const uint32_t phase = Alloc(16);
  PlaceU32(machine + 0xBAC, phase);
  struct Case {
    const char* what;
    uint32_t mode;
    uint64_t flags;
    float progress;
    bool drawn, sound;
    double t;  // -1: no fade, the tint colour and target level
  } cases[] = {
      {"mode 0: nothing", 0, 0x800000, 0.5f, false, false, -1},
      {"mode 1 without the flag: as mode 3", 1, 0, 0.5f, true, false, -1},
      {"mode 3", 3, 0x800000, 0.5f, true, false, -1},
      {"mode 5", 5, 0x800000, 0.5f, true, false, -1},
      {"mode 1, half way", 1, 0x800000, 0.5f, true, true, 0.5},
      {"mode 1 at 0: the start colour, level kept", 1, 0x800000, 0.0f, true, true, 0.0},
      {"mode 1 at the end", 1, 0x800000, 1.0f, true, true, 0.875},
      {"mode 1 below 0", 1, 0x800000, -0.5f, true, true, 0.125},
      {"mode 2, a quarter: three quarters left", 2, 0x800000, 0.25f, true, false, 0.75},
      {"mode 2 at 0: the end value", 2, 0x800000, 0.0f, true, false, 0.875},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(state + 0x76434, c.mode);
    rex::StoreU64(base(), machine + 0x2E50, c.flags);
    PlaceF32(holder + 0x250, 1.0f);
    const float progress = c.progress;
    GuestDouble phase_progress(
        0x822E2F48, [progress](PPCContext& x, uint8_t*) { SetFloatResult(x, progress); });
    GuestDouble sound(0x822CABE8);
    float drawn[4] = {};
    GuestDouble fill(0x82142CD8, [&](PPCContext& x, uint8_t* b) {
      for (int k = 0; k < 4; ++k) drawn[k] = rex::LoadF32(b, x.r4.u32 + 4 * k);
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = 1;
    sub_820B0F48(ctx, base());
    ASSERT_EQ(fill.count(), c.drawn ? 1u : 0u);
    EXPECT_EQ(sound.count(), c.sound ? 1u : 0u);
    if (!c.drawn) {
      EXPECT_EQ(F32(holder + 0x250), 1.0f);
      continue;
    }
    EXPECT_EQ(fill.calls()[0].u32(3), 0x82923170u);
    EXPECT_EQ(fill.calls()[0].u32(5), 0u);
    if (phase_progress.count()) {
      EXPECT_EQ(phase_progress.calls()[0].u32(3), phase);
    }
    const float from[4] = {0.5f, 0.0f, 0.5f, 1.0f};
    for (int k = 0; k < 4; ++k) {
      const float expected =
          c.t < 0 ? tint[k] : from[k] + static_cast<float>((tint[k] - from[k]) * c.t);
      EXPECT_EQ(drawn[k], expected) << k;
    }
    EXPECT_EQ(F32(holder + 0x250), c.t < 0 ? 3.0f : static_cast<float>(1.0 + 2.0 * c.t));
  }
}

}  // namespace
