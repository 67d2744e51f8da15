// Small per-player rules: controller claim, gate side test, meter level step-down, racer text
// line refresh and the notice to the view state machines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kControllers = 0x82846670;

class ControllerClaimTest : public GuestTest {
 protected:
  uint8_t ports[2] = {0xFF, 0xFF};
  int8_t polled = -1;
  GuestDouble port_of{0x82104600, [this](PPCContext& c, uint8_t*) {
                        SetResult(c, static_cast<int8_t>(ports[c.r4.u32 & 1]));
                      }};
  GuestDouble poll{0x821156B8, [this](PPCContext& c, uint8_t* b) {
                     rex::StoreU8(b, c.r3.u32 + 2440, static_cast<uint8_t>(polled));
                   }};
  GuestDouble give{0x821045E8};
  uint32_t Claim() { return Call(ctx, base(), sub_820C6CF0).u32(); }
};

TEST_F(ControllerClaimTest, SecondSlotGetsThePolledController) {
  struct Case {
    const char* what;
    uint32_t mode, kind, sub;
    uint8_t slot0, slot1;
    int8_t polled;
    uint32_t result;
    bool polls, given;
  } cases[] = {
      {"one player", 0, 0, 0, 0, 0xFF, 2, 1, false, false},
      {"slot 1 has one", 1, 0, 0, 0, 1, 2, 1, false, false},
      {"the poll finds a free one", 1, 0, 0, 0, 0xFF, 2, 1, true, true},
      {"the poll finds slot 0's", 1, 0, 0, 2, 0xFF, 2, 0, true, false},
      {"the poll finds none", 1, 0, 0, 0, 0xFF, -1, 0, true, false},
      {"session forces one player", 1, 2, 4, 0, 0xFF, 2, 1, false, false},
      {"session kind alone does not", 1, 2, 3, 0, 0xFF, 2, 1, true, true},
      {"another mode", 2, 0, 0, 0, 0xFF, 2, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x825E6870, c.mode);
    PlaceU32(0x82A52E8C, c.kind);
    PlaceU32(0x82A52E94, c.sub);
    ports[0] = c.slot0;
    ports[1] = c.slot1;
    polled = c.polled;
    const size_t polls = poll.count(), gives = give.count();
    EXPECT_EQ(Claim(), c.result);
    EXPECT_EQ(poll.count() - polls, c.polls ? 1u : 0u);
    EXPECT_EQ(give.count() - gives, c.given ? 1u : 0u);
    if (c.given) {
      EXPECT_EQ(give.calls().back().u32(3), kControllers);
      EXPECT_EQ(give.calls().back().u32(4), 1u);
      EXPECT_EQ(give.calls().back().u32(5), 2u);
    }
  }
}

using SmallRulesTest = GuestTest;

TEST_F(SmallRulesTest, GateSideTest) {
  PlaceF32(0x8200D594, 1e-6f);
  PlaceF32(0x82000B30, 0.0f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t gate = Alloc(64), v = Alloc(16);
  auto side = [&](std::vector<float> a, std::vector<float> c, std::vector<float> vec) {
    PlaceVec3(gate, a[0], a[1], a[2]);
    PlaceVec3(gate + 32, 0.0f, 0.0f, 1.0f);  // b: along the gate
    PlaceVec3(gate + 48, c[0], c[1], c[2]);
    PlaceVec3(v, vec[0], vec[1], vec[2]);
    return Call(ctx, base(), sub_820C7280, 0u, gate, v).u32();
  };
  // n = b x a = (0,0,1) x (0,1,0) = (-1,0,0); m = n x b = (0,1,0): the side normal is +y.
  EXPECT_EQ(side({0, 1, 0}, {1, 0, 0}, {0, -2, 0}), 1u);
  EXPECT_EQ(side({0, 1, 0}, {1, 0, 0}, {0, 2, 0}), 0u);
  EXPECT_EQ(side({0, 1, 0}, {1, 0, 0}, {3, 0, 5}), 0u) << "on the plane";
  // a along b: c takes its place; b x c = (0,0,1) x (1,0,0) = (0,1,0); m = (1,0,0).
  EXPECT_EQ(side({0, 0, 2}, {1, 0, 0}, {-1, 5, 0}), 1u);
  // a and c along b: no normal, the answer is 0.
  EXPECT_EQ(side({0, 0, 2}, {0, 0, 3}, {-1, -1, -1}), 0u);
}

TEST_F(SmallRulesTest, MeterLevelStepDown) {
  const uint32_t t = Alloc(192);
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceF32(0x825E1F3C + 4 * k, 10.0f + k);
    PlaceF32(0x825E1F4C + 4 * k, 20.0f + k);
    PlaceF32(0x825E1F5C + 4 * k, 30.0f + k);
  }
  PlaceF32(0x825E1F30, 0.5f);
  struct Case {
    int32_t level;
    float current, after;
    int32_t level_after;
  } cases[] = {
      {3, 20.0f, 12.0f, 2}, {2, 5.0f, 5.0f, 1}, {1, 10.0f, 10.0f, 0}, {0, 99.0f, 99.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PlaceU32(t + 88, static_cast<uint32_t>(c.level));
    PlaceF32(t + 96, c.current);
    PlaceF32(t + 92, 77.0f);
    Call(ctx, base(), sub_820C59E8, t);
    EXPECT_EQ(U32(t + 88), static_cast<uint32_t>(c.level_after));
    EXPECT_EQ(F32(t + 96), c.after);
    if (c.level > 0) {
      EXPECT_EQ(F32(t + 92), 10.0f + c.level_after);
      EXPECT_EQ(F32(t + 104), 30.0f + c.level_after);
      EXPECT_EQ(F32(t + 108), (30.0f + c.level_after) * 0.5f);
      EXPECT_EQ(F32(t + 112), 20.0f + c.level_after);
    } else {
      EXPECT_EQ(F32(t + 92), 77.0f) << "level 0 is the floor";
    }
  }
}

TEST_F(SmallRulesTest, RacerTextLineRefresh) {
  GuestDouble lookup{0x822D2810, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1234); }};
  GuestDouble draw{0x820AD618};
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t r = Alloc(4500);
  PlaceU32(r, 0xCAFE);
  PlaceU32(r + 4484, 0x107);
  rex::StoreU64(base(), r + 544, 0x1122334455667788ull);
  PlaceU32(r + 1024, 0xFFFFFFFF);
  Call(ctx, base(), sub_820C6DE8, r);
  EXPECT_EQ(U32(r + 1016), 0xCAFEu);
  EXPECT_EQ(U32(r + 1024), 0u);
  EXPECT_EQ(F32(r + 1028), 0.0f);
  EXPECT_EQ(U8(r + 1040), 7u);
  EXPECT_EQ(U8(r + 1042), 0x34u);
  EXPECT_EQ(lookup.calls()[0].u32(3), 0x82879690u);
  EXPECT_EQ(lookup.calls()[0].arg(4), 0x1122334455667788ull);
  EXPECT_EQ(draw.calls()[0].u32(3), r);
}

TEST_F(SmallRulesTest, PlayerNoticeToViewStateMachines) {
  constexpr uint32_t kRoutine = 0x82400B00;
  std::vector<int32_t> slots;
  GuestDouble notice{kRoutine, [&](PPCContext& c, uint8_t* b) {
                       EXPECT_EQ(c.r4.u32, 25u);
                       slots.push_back(static_cast<int32_t>(rex::LoadU32(b, c.r5.u32)));
                     }};
  const uint32_t table = Alloc(16);
  PlaceU32(table + 12, kRoutine);
  for (uint32_t v = 0; v < 2; ++v) PlaceU32(0x82873940 + 11920 * v, table);
  const uint32_t p = Alloc(19200);
  PlaceU8(p + 15480, 0xFF);
  PlaceU8(p + 15219, 1);
  struct Case {
    int32_t viewports;
    size_t calls;
  } cases[] = {{0, 0}, {-1, 0}, {1, 1}, {2, 2}, {5, 2}};
  for (const Case& c : cases) {
    slots.clear();
    PlaceU32(0x82CE000C, static_cast<uint32_t>(c.viewports));
    Call(ctx, base(), sub_820D3928, p);
    EXPECT_EQ(slots.size(), c.calls) << c.viewports;
    for (int32_t s : slots) EXPECT_EQ(s, -1);
  }
  EXPECT_EQ(U8(p + 15220), 1u);
  EXPECT_EQ(U8(p + 15219), 0u);
}

}  // namespace
