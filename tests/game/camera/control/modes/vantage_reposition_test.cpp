// Mode 1's reposition decision and its reposition round the anchor entity.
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

constexpr uint32_t kController = 0x82873940 + 304;
constexpr uint32_t kMode = kController + 176;

class RepositionTest : public GuestTest {
 protected:
  RepositionTest() {
    PlaceF32(0x8200FDF0, 100.0f);
    PlaceF32(0x820446F8, 12.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController + 532, 0);
    entity = Alloc(16);
    const uint32_t body = Alloc(64);
    PlaceU32(entity, body);
    body_position = body + 48;
    PlaceVec3(body_position, 3, 4, 5);
    PlaceU8(entity + 12, 4);
    PlaceU8(entity + 14, 0);
    look = Alloc(16);
    PlaceU32(kMode + 156, look);
    PlaceU32(kMode + 168, 6);
  }
  uint32_t entity = 0, body_position = 0, look = 0;
  uint32_t chosen = 1;
  CallOrder order;
  GuestDouble free_reposition{0x8231C8F8, order.Recorder("free")};
  GuestDouble cut{0x82315938, order.Recorder("cut")};
  GuestDouble choose{0x82314900, order.Recorder("choose", [this](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r10.u32, 3);
                       rex::StoreF32(b, c.r9.u32, 8);
                       SetResult(c, chosen);
                     })};
  GuestDouble start{0x82302CC0, order.Recorder("start")};
  GuestDouble sound{0x822C9A28, order.Recorder("sound")};
};

TEST_F(RepositionTest, DecisionFreeOrAnchored) {
  struct Case {
    const char* what;
    uint8_t enabled;
    float shot_x;
    uint32_t phase;
    std::vector<std::string> calls;
  } cases[] = {
      {"free, near", 0, 5, 10, {"free"}},
      {"free, far, path ready", 0, 20, 10, {"free", "cut"}},
      {"free, far, path not ready", 0, 20, 9, {"free"}},
      {"anchored", 1, 20, 10, {"choose", "start", "sound"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    PlaceU32(kMode + 152, entity);
    PlaceU8(kMode + 177, c.enabled);
    PlaceVec3(kMode + 64, c.shot_x, 0, 0);
    PlaceVec3(look, 0, 0, 0);
    PlaceU32(kMode + 40, c.phase);
    ctx.r3.u64 = kMode;
    sub_82320A48(ctx, base());
    EXPECT_EQ(order.names, c.calls);
  }
}

TEST_F(RepositionTest, AnchoredRepositionStartsTheShotRoundTheEntity) {
  PlaceU32(kMode + 152, entity);
  ctx.r3.u64 = kMode;
  sub_82320B30(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  const auto& c = choose.calls()[0];
  EXPECT_EQ(c.u32(3), 0x82AB1E30u);
  EXPECT_EQ(c.u32(8), 6u) << "the point in use is not chosen again";
  EXPECT_EQ(F32(c.u32(5) + 4), 5.0f) << "the entity raised by the up vector";
  EXPECT_EQ(c.f[2], 12.0);
  const auto& s = start.calls()[0];
  EXPECT_EQ(s.u32(5), body_position);
  EXPECT_EQ(s.u32(6), 3u);
  EXPECT_EQ(s.u32(9), 1u);
  EXPECT_EQ(U32(kMode + 20), 5u);
  EXPECT_EQ(sound.calls()[0].u32(4), 27u);

  chosen = 0;
  order.names.clear();
  ctx.r3.u64 = kMode;
  sub_82320B30(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"choose"}));

  PlaceU8(entity + 14, 1);  // the anchor went inactive
  PlaceU8(kMode + 177, 1);
  order.names.clear();
  ctx.r3.u64 = kMode;
  sub_82320B30(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(U8(kMode + 177), 0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"free"})) << "the free reposition instead";
}

}  // namespace
