// Camera mode 1: its shot states, reposition decision, anchored reposition and activation.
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
constexpr uint32_t kMode = kController + 176;
constexpr uint32_t kMode0 = kController + 128;

class VantageModeTest : public GuestTest {
 protected:
  VantageModeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8202C4D4, 4.0f);
    PlaceF32(0x8200F9B0, 2.0f);
    PlaceF32(0x8200F9A4, 3.0f);
    PlaceF32(0x8200FDF0, 100.0f);
    PlaceF32(0x820446F8, 12.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x82AB6FA4, 77.0f);
    PlaceU8(0x82AB6FB1, 0);
    PlaceU8(0x82AB6FB0, 1);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController + 532, 0);
    PlaceU32(0x82CC80C0, 1);
    race_object = Alloc(8192);
    PlaceU32(0x82CE0030 + 18240, race_object);
    const uint32_t table = Alloc(16);
    PlaceU32(kMode, table);
    PlaceU32(kMode0, table);
    PlaceU32(table, 0x82400000);
    PlaceU32(table + 4, 0x82400010);
    current = Alloc(64);
    PlaceU32(kRecord + 11904, 7);
    PlaceU32(kRecord + 2896 + 28, current);
    rex::StoreU64(base(), kRecord + 11856, 0);
    list = Alloc(16);
    entries = Alloc(32 * 4);
    PlaceU32(list + 8, entries);
    PlaceU32(0x82AB1E30, list);
  }
  void Update(uint32_t state, uint8_t entered = 0, double dt = 0.5) {
    PlaceU32(kMode + 20, state);
    PlaceU8(kMode + 28, entered);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMode;
    ctx.f1.f64 = dt;
    sub_82322388(ctx, base());
  }
  uint32_t race_object = 0, current = 0, list = 0, entries = 0;
  uint32_t found = 1;
  CallOrder order;
  GuestDouble activate{0x82400000, order.Recorder("activate")};
  GuestDouble leave{0x82400010, order.Recorder("leave")};
  GuestDouble phases{0x82315F10, order.Recorder("phases")};
  GuestDouble decide{0x82320A48, order.Recorder("decide")};
  GuestDouble retarget{0x823156A0, order.Recorder("retarget")};
  GuestDouble cut{0x82315938, order.Recorder("cut")};
  GuestDouble exclude{0x822D49C0, order.Recorder("exclude")};
  GuestDouble request{0x82363CE0};
};

TEST_F(VantageModeTest, RaceObjectFlagHandsBackToMode0AndTheFrameGoesOn) {
  PlaceU8(race_object + 6536, 0x20);
  PlaceU8(0x82B552D0 + 604, 0);
  Update(4);
  EXPECT_EQ(order.names, (std::vector<std::string>{"leave", "activate", "phases"}));
  EXPECT_EQ(U32(kController + 540), kMode0);
  order.names.clear();
  PlaceU8(0x82B552D0 + 604, 1);
  Update(4);
  EXPECT_EQ(order.names, (std::vector<std::string>{"phases"}));
}

TEST_F(VantageModeTest, VantageShotState) {
  // Entry: the timers start; the hold lasts 4, the retarget 2; both run down every frame.
  Update(1, 1);
  EXPECT_EQ(F32(kMode + 4), 3.5f);
  EXPECT_EQ(F32(kMode + 160), 1.5f);
  EXPECT_EQ(request.calls()[0].u32(4), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"phases"}));

  // The shot of state 7 is over: its point is excluded first.
  PlaceU8(current + 9, 1);
  PlaceU32(kMode + 168, 2);
  order.names.clear();
  Update(1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"phases", "exclude", "decide"}));
  EXPECT_EQ(exclude.calls()[0].u32(3), entries + 64);
  EXPECT_EQ(exclude.calls()[0].u32(4), 1u);

  PlaceU8(current + 9, 0);
  PlaceF32(kMode + 4, 1.0f);
  PlaceF32(kMode + 160, -0.5f);
  order.names.clear();
  Update(1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"phases", "retarget"}));
  PlaceF32(kMode + 4, -0.25f);
  order.names.clear();
  Update(1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"phases", "decide"}));
}

TEST_F(VantageModeTest, AnchoredShotCutsWhenThePathIsReadyAndTheHoldIsOver) {
  Update(5, 1);
  EXPECT_EQ(U32(kMode + 40), 1u) << "path phase 1";
  EXPECT_EQ(F32(kMode + 4), 2.5f);
  EXPECT_EQ(request.calls().back().u32(4), 2u);
  PlaceU8(kMode + 177, 1);
  PlaceU32(kMode + 40, 10);
  Update(5);
  EXPECT_EQ(cut.count(), 0u) << "the hold runs";
  PlaceF32(kMode + 4, -1.0f);
  Update(5);
  EXPECT_EQ(cut.count(), 1u);
  EXPECT_EQ(U8(kMode + 177), 0) << "cleared whatever the cut did";
}

TEST_F(VantageModeTest, ActivationRepositionsInThePathShot) {
  GuestDouble free_reposition(0x8231C8F8);
  PlaceU32(kMode + 20, 3);
  PlaceU32(kMode + 40, 7);
  ctx.r3.u64 = kMode;
  sub_823209D8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(kMode + 12), 77.0f);
  EXPECT_EQ(free_reposition.count(), 1u);
  EXPECT_EQ(U32(kMode + 40), 0u);
  EXPECT_EQ(U8(kMode + 48), 1);
}

}  // namespace
