// Mode 1's look-at choice, cut to the path shot and free reposition.
#include <gtest/gtest.h>

#include <cmath>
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
constexpr uint32_t kPerView = 0x82CDC280;
constexpr uint32_t kB7 = kRecord + 4768;
constexpr uint32_t kB21 = kRecord + 7248;

class VantageShotsTest : public GuestTest {
 protected:
  VantageShotsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x820446F8, 400.0f);
    PlaceF32(0x8200F9B0, 2.0f);
    PlaceF32(0x8200F9A0, 8.0f);
    PlaceF64(0x820426B8, 8.0);
    PlaceF32(0x820426C0, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820446C4, 3.0f);
    PlaceF32(0x8200F9A8, 2.0f);
    PlaceF32(0x820443D8, 1.0f / 4294967296.0f);
    PlaceF32(0x8200F9A4, 1.5f);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController, kPerView);
    PlaceU32(kController + 532, 0);
    slot = kPerView + 752;
    entity = Alloc(16);
    const uint32_t body = Alloc(64), car = Alloc(1024), car_body = Alloc(64);
    PlaceU32(slot + 80, entity);
    PlaceU32(entity, body);
    PlaceU32(entity + 8, car);
    PlaceU32(car + 516, car_body);
    entity_position = body + 48;
    car_position = car_body + 48;
    PlaceVec3(entity_position, 0, 0, 4);
    PlaceVec3(car_position, 0, 0, 6);
    look = Alloc(16);
    PlaceU32(kMode + 156, look);
  }
  CallOrder order;
  uint32_t slot = 0, entity = 0, entity_position = 0, car_position = 0, look = 0;
  uint8_t blocked = 0;
  GuestDouble best_group{0x822EB738,
                         [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDC280 + 112); }};
  GuestDouble best_slot{0x82314680, [this](PPCContext& c, uint8_t*) { SetResult(c, slot); }};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t*) { SetResult(c, blocked); }};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble sound{0x822C9A28, order.Recorder("sound")};
};

TEST_F(VantageShotsTest, LookAtChoice) {
  PlaceVec3(look, 0, 0, 0);
  PlaceVec3(kB7 + 112, 0, 0, 30);  // 900 away: only the timer restarts
  PlaceF32(kMode + 160, -1.0f);
  ctx.r3.u64 = kMode;
  sub_823156A0(ctx, base());
  EXPECT_EQ(F32(kMode + 160), 2.0f);
  EXPECT_EQ(best_group.count(), 0u);

  PlaceVec3(kB7 + 112, 0, 0, 10);
  PlaceVec3(kB7 + 224, 0, 0, 2);  // 4 from the car: (3 - 4 * 0.25 * 2)
  PlaceU32(kMode + 144, 0x77);
  ctx.r3.u64 = kMode;
  sub_823156A0(ctx, base());
  EXPECT_EQ(U32(kMode + 144), 0x82CDC280u + 112) << "a clear line keeps the group";
  EXPECT_EQ(U32(kMode + 156), car_position) << "the target's body position";
  EXPECT_EQ(U32(kB7 + 96), car_position);
  EXPECT_EQ(F32(kB7 + 244), 1.0f);
  EXPECT_EQ(U32(kMode + 148), slot);
  EXPECT_EQ(U32(0x82AB1E38), car_position);

  blocked = 1;
  PlaceU32(kMode + 144, 0x77);
  PlaceVec3(kB7 + 224, 0, 0, 40);  // beyond the near limit: 8 * 0.25 = 2, clamped to 1
  ctx.r3.u64 = kMode;
  sub_823156A0(ctx, base());
  EXPECT_EQ(U32(kMode + 144), 0x77u) << "a blocked line falls back and keeps the old group";
  EXPECT_EQ(best_slot.calls().back().u32(4), 0x77u);
  EXPECT_EQ(F32(kB7 + 244), 1.0f);
}

TEST_F(VantageShotsTest, CutToThePathShot) {
  PlaceVec3(kMode + 80, 1, 0, 0);
  PlaceVec3(kMode + 96, 2, 0, 0);
  PlaceVec3(kMode + 112, 2, 5, 0);  // along the up vector: no side
  ctx.r3.u64 = kMode;
  sub_82315938(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(exclusive.count(), 0u);

  PlaceVec3(kMode + 112, 2, 0, 6);
  ctx.r3.u64 = kMode;
  sub_82315938(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(kB21 + 32), 1.0f);
  EXPECT_EQ(F32(kB21 + 104), 4.0f) << "the entity's own position";
  // The side: (0, 0, 6) x up = (-6, 0, 0), unit, times 1.5.
  EXPECT_FLOAT_EQ(F32(kB21 + 80), -1.5f);
  EXPECT_FLOAT_EQ(F32(kB21 + 112), 1.5f);
  EXPECT_EQ(exclusive.calls()[0].u32(4), 21u);
  EXPECT_EQ(U32(kMode + 20), 3u);
  EXPECT_EQ(U32(kMode + 40), 11u);
  EXPECT_EQ(U32(0x82AB1E38), entity_position);

  slot = 0;
  ctx.r3.u64 = kMode;
  sub_82315938(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u) << "no valid slot";
}

TEST_F(VantageShotsTest, FreeRepositionStartsAShotOrOnlyReAims) {
  PlaceF32(0x82044DB8, 2.0f);
  PlaceF32(0x8200F990, 10.0f);
  PlaceF32(0x820445C0, 1.0f);
  PlaceU32(0x82879668, 0);
  PlaceU32(0x8287966C, 0);  // both steps give 0: level 0, fraction 0
  uint32_t chosen = 1;
  float chosen_x = 9;
  GuestDouble choose(0x82314900, [&](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r9.u32, chosen_x);
    rex::StoreF32(b, c.r9.u32 + 4, 0);
    rex::StoreF32(b, c.r9.u32 + 8, 0);
    rex::StoreU32(b, c.r10.u32, 2);
    SetResult(c, chosen);
  });
  GuestDouble next_slot(0x82301800, [this](PPCContext& c, uint8_t*) { SetResult(c, slot); });
  GuestDouble start(0x82302CC0, order.Recorder("start"));
  GuestDouble reaim(0x823156A0, order.Recorder("re-aim"));
  PlaceU32(kMode + 20, 0);
  ctx.r3.u64 = kMode;
  sub_8231C8F8(ctx, base());
  EXPECT_EQ(choose.calls()[0].f[2], 3.0) << "level 0: 10 * 0 + 3";
  EXPECT_EQ(order.names, (std::vector<std::string>{"start"}));
  EXPECT_EQ(start.calls()[0].u32(5), car_position);
  EXPECT_EQ(start.calls()[0].u32(6), 2u);
  EXPECT_EQ(U32(kMode + 20), 1u);

  // Already in state 1 and the new point close to the shot: only a re-aim.
  PlaceVec3(kMode + 64, 9.5f, 0, 0);
  order.names.clear();
  ctx.r3.u64 = kMode;
  sub_8231C8F8(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"re-aim"}));

  // Nothing found: the fallback loop over the refresh count, at distance one.
  chosen = 0;
  PlaceU32(kPerView + 5416, 2);
  ctx.r3.u64 = kMode;
  sub_8231C8F8(ctx, base());
  EXPECT_EQ(next_slot.count(), 2u);
  EXPECT_EQ(choose.calls().back().f[2], 1.0);
}

}  // namespace
