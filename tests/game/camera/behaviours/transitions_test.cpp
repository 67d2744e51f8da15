// View transitions: the request, the simple blend and the spline position.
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

constexpr uint32_t kMachine = 0x82873940;
constexpr uint32_t kT = kMachine + 7920;
constexpr uint32_t kView = kMachine + 2736;
constexpr uint32_t kMask = kMachine + 11856;

uint64_t Bits(std::initializer_list<int> states) {
  uint64_t mask = 0;
  for (int s : states) mask |= uint64_t{1} << s;
  return mask;
}

class TransitionTest : public GuestTest {
 protected:
  TransitionTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443B8, 0.0625f);   // instant window top
    PlaceF32(0x8200ED28, -0.0625f);  // ... and bottom
    PlaceF32(0x820443C8, 0.75f);     // substitute duration
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8202C4D4, 3.0f);
    PlaceU32(kT + 4, kMachine);
    PlaceF32(kMachine + 11872, 40.0f);
    PlaceF32(kMachine + 11876, 50.0f);
    for (uint32_t o = 424; o < 472; o += 4) PlaceU32(kT + o, 0x7F7F7F7F);
    PlaceU32(kT + 456, 23);
  }
  void Request(int32_t from, uint32_t to, uint32_t mode, uint32_t clock, float duration) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kT;
    ctx.r4.s64 = from;
    ctx.r5.u64 = to;
    ctx.r7.u64 = mode;
    ctx.r8.u64 = clock;
    ctx.f1.f64 = duration;
    sub_822F7448(ctx, base());
  }
  uint64_t Mask() const { return rex::LoadU64(base(), kMask); }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kMask, m); }

  CallOrder order;
  GuestDouble exclusive{0x822EFBC0, order.Recorder("switch")};
  GuestDouble enter{0x822EF9D0, order.Recorder("enter")};
  GuestDouble leave{0x822EFA40, order.Recorder("leave")};
};

TEST_F(TransitionTest, RequestShortcutsAndRecordedBlends) {
  struct Case {
    const char* name;
    uint64_t mask;
    int32_t from;
    uint32_t to, mode, clock;
    float duration;
    const char* call;  // nullptr: nothing called
    uint32_t state;    // state passed to the call
    bool records;
    float recorded_duration, start;
    uint64_t mask_after;
  };
  const Case cases[] = {
      {"inactive origin switches", Bits({9}), 5, 7, 1, 1, 2.0f, "switch", 7, false, 0, 0,
       Bits({9})},
      {"inactive point state still blends", Bits({9}), 27, 7, 1, 1, 2.0f, "enter", 23, true, 2.0f,
       50.0f, Bits({9})},
      {"duration in the window enters at once", Bits({9}), 9, 7, 1, 0, 0.0625f, "enter", 7, false,
       0, 0, Bits({9})},
      {"mode 2 blends with the substitute duration", Bits({9}), 9, 7, 2, 0, -0.0625f, "enter", 23,
       true, 0.75f, 40.0f, 0},
      {"mode 2 from an inactive state blends", 0, 4, 7, 2, 1, 3.0f, "enter", 23, true, 3.0f, 50.0f,
       0},
      {"same state: nothing", Bits({9}), 9, 9, 1, 1, 2.0f, nullptr, 0, false, 0, 0, Bits({9})},
      {"own clock starts at zero", Bits({9, 32}), 9, 12, 1, 2, 2.0f, "enter", 23, true, 2.0f, 0.0f,
       Bits({32})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t o = 424; o < 472; o += 4) PlaceU32(kT + o, 0x7F7F7F7F);
    PlaceU32(kT + 456, 23);
    SetMask(c.mask);
    order.names.clear();
    const size_t switches = exclusive.count(), enters = enter.count();
    Request(c.from, c.to, c.mode, c.clock, c.duration);
    EXPECT_EQ(Mask(), c.mask_after);
    if (c.call == nullptr) {
      EXPECT_TRUE(order.names.empty());
    } else {
      ASSERT_EQ(order.names, std::vector<std::string>{c.call});
      const auto& call =
          std::string(c.call) == "switch" ? exclusive.calls()[switches] : enter.calls()[enters];
      EXPECT_EQ(call.u32(3), kMachine);
      EXPECT_EQ(call.u32(4), c.state);
    }
    if (!c.records) {
      EXPECT_EQ(U32(kT + 440), 0x7F7F7F7Fu);
      EXPECT_EQ(U32(kT + 428), 0x7F7F7F7Fu);
      continue;
    }
    EXPECT_EQ(U32(kT + 440), static_cast<uint32_t>(c.from));
    EXPECT_EQ(U32(kT + 444), c.to);
    EXPECT_EQ(U32(kT + 460), c.mode);
    EXPECT_EQ(U32(kT + 464), c.clock);
    EXPECT_EQ(F32(kT + 428), c.recorded_duration);
    EXPECT_EQ(F32(kT + 424), c.start);
    EXPECT_EQ(F32(kT + 436), c.start);
    EXPECT_EQ(U8(kT + 468), 0u);
    if (c.clock == 2) {
      EXPECT_EQ(F32(kT + 432), 0.0f);
    }
  }
}

TEST_F(TransitionTest, AClockModePastTheKnownOnesKeepsTheBlendStart) {
  SetMask(Bits({9}));
  PlaceF32(kT + 424, 6.5f);
  Request(9, 7, 1, 3, 2.0f);
  EXPECT_EQ(F32(kT + 424), 6.5f);
  EXPECT_EQ(F32(kT + 436), 6.5f);
}

class SimpleBlendTest : public TransitionTest {
 protected:
  SimpleBlendTest() {
    PlaceVec3(kT + 368, 0, 0, 0);
    PlaceVec3(kT + 384, 8, 4, -4);
    PlaceVec3(kT + 400, 2, 1, 10);
    PlaceF32(kT + 416, 1.0f);
    PlaceF32(kT + 420, 3.0f);
    PlaceF32(kT + 424, 40.0f);
    PlaceF32(kT + 428, 4.0f);
    PlaceU32(kT + 464, 0);
    for (uint32_t o = 16; o < 64; o += 4) PlaceU32(kView + o, 0x7F7F7F7F);
  }
  void Blend(double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kT;
    ctx.r4.u64 = kView;
    ctx.f1.f64 = dt;
    sub_822F75E8(ctx, base());
  }
};

TEST_F(SimpleBlendTest, EasedFractionMovesViewpointAndFieldOfView) {
  struct Case {
    uint32_t mode;
    float clock;  // the machine's update clock; the blend started at 40 and lasts 4
    float s;
  };
  const Case cases[] = {
      {0, 41.0f, 0.25f},
      {3, 42.0f, 0.5f},
      {1, 41.0f, 0.06561279296875f},  // e(e(0.25)) = e(0.15625)
      {5, 41.0f, 0.25f},              // an unknown mode blends linearly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    PlaceU32(kT + 460, c.mode);
    PlaceF32(kMachine + 11872, c.clock);
    Blend();
    EXPECT_EQ(F32(kView + 48), 8 * c.s);
    EXPECT_EQ(F32(kView + 52), 4 * c.s);
    EXPECT_EQ(F32(kView + 56), -4 * c.s);
    EXPECT_EQ(F32(kView + 16), 1.0f + c.s * 2.0f);
  }
  EXPECT_TRUE(order.names.empty());
}

TEST_F(SimpleBlendTest, LookingAlongZGivesTheIdentityQuaternion) {
  PlaceVec3(kT + 384, 0, 0, 0);
  PlaceVec3(kT + 400, 0, 0, 5);
  PlaceF32(kMachine + 11872, 41.0f);
  PlaceU32(kT + 460, 0);
  Blend();
  EXPECT_EQ(F32(kView + 32), 0.0f);
  EXPECT_EQ(F32(kView + 36), 0.0f);
  EXPECT_EQ(F32(kView + 40), 0.0f);
  EXPECT_EQ(F32(kView + 44), 1.0f);

  // Looking along +x: a quarter turn about y.
  PlaceVec3(kT + 400, 5, 0, 0);
  Blend();
  EXPECT_NEAR(F32(kView + 36), 0.70710678f, 1e-6f);
  EXPECT_NEAR(F32(kView + 44), 0.70710678f, 1e-6f);
  EXPECT_EQ(F32(kView + 32), 0.0f);
  EXPECT_EQ(F32(kView + 40), 0.0f);
}

TEST_F(SimpleBlendTest, OwnClockEndsTheBlendWithoutWritingTheView) {
  PlaceU32(kT + 464, 2);
  PlaceF32(kT + 424, 0.0f);
  PlaceF32(kT + 432, 0.0f);
  PlaceF32(kT + 428, 1.0f);
  PlaceU32(kT + 460, 0);
  Blend(0.5);
  EXPECT_EQ(F32(kT + 432), 0.5f);
  EXPECT_EQ(F32(kView + 48), 4.0f);
  EXPECT_TRUE(order.names.empty());

  for (uint32_t o = 16; o < 64; o += 4) PlaceU32(kView + o, 0x7F7F7F7F);
  Blend(0.5);
  EXPECT_EQ(F32(kT + 432), 1.0f);
  ASSERT_EQ(order.names, std::vector<std::string>{"leave"});
  EXPECT_EQ(leave.calls()[0].u32(3), kMachine);
  EXPECT_EQ(leave.calls()[0].u32(4), 23u);
  for (uint32_t o = 16; o < 64; o += 4) EXPECT_EQ(U32(kView + o), 0x7F7F7F7Fu) << o;
}

TEST_F(TransitionTest, SplinePositionRunsThroughTheMiddleViewPositions) {
  GuestDouble point{0x822EF0B0, [](PPCContext& c, uint8_t* b) {
                      // The four positions arrive in order; the answer follows the parameter.
                      EXPECT_EQ(rex::LoadF32(b, c.r4.u32), 1.0f);
                      EXPECT_EQ(rex::LoadF32(b, c.r5.u32), 2.0f);
                      EXPECT_EQ(rex::LoadF32(b, c.r6.u32), 3.0f);
                      EXPECT_EQ(rex::LoadF32(b, c.r7.u32), 4.0f);
                      for (uint32_t i = 0; i < 4; ++i)
                        rex::StoreF32(b, c.r3.u32 + 4 * i, 2.0f + float(c.f1.f64) + i);
                    }};
  for (uint32_t i = 0; i < 4; ++i) PlaceVec3(kT + 80 + 80 * i, 1.0f + i, 0, 0);
  const uint32_t result = Alloc(16);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = kT;
  ctx.r4.u64 = result;
  ctx.f1.f64 = 0.25;
  sub_822F7A18(ctx, base());
  ASSERT_EQ(point.count(), 1u);
  EXPECT_EQ(F32(result), 2.25f);
  EXPECT_EQ(F32(result + 12), 5.25f);
}

}  // namespace
