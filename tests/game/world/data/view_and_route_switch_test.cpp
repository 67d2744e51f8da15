// The view's extra mesh-list decision, mesh lists and fixed-colour items, and the switch of a
// path follower to its pending route.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint64_t kN1 = 0xBA38E687F15C922Cull, kN3 = 0xBA38E5FB73BF9888ull;

class ViewMeshesTest : public GuestTest {
 protected:
  ViewMeshesTest() {
    view = Alloc(704);
    const uint32_t mesh_record = Alloc(144);
    PlaceU32(view + 28, 1);
    PlaceU32(view + 684, mesh_record);
    index_at = mesh_record + 140;
    current = Alloc(16);
    PlaceU32(0x82873940 + 11920 + 4, current);
    const uint32_t mode = Alloc(8), handler = Alloc(8), table = Alloc(400);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 392, 0x82500100);
    PlaceU32(table + 396, 0x82500200);
  }
  uint32_t view = 0, index_at = 0, current = 0;
  uint32_t m392 = 0, m396 = 0;
  GuestDouble a{0x82500100, [this](PPCContext& c, uint8_t*) { SetResult(c, m392); }};
  GuestDouble b{0x82500200, [this](PPCContext& c, uint8_t*) { SetResult(c, m396); }};
};

TEST_F(ViewMeshesTest, ExtraMeshListDecision) {
  const uint32_t player_byte = 0x82CE0030 + 19200 + 15219;
  struct Case {
    const char* what;
    uint8_t playback, tracking, extra;
    int8_t index;
    uint64_t name;
    uint32_t m392, m396;
    uint8_t player;
    uint32_t draw;
  } cases[] = {
      {"playback", 1, 0, 1, 0, 0, 0, 0, 0, 0},
      {"plain view", 0, 0, 1, 0, 0, 0, 0, 0, 1},
      {"plain view, byte clear", 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"plain view, no list", 0, 0, 1, -1, 0, 0, 0, 0, 0},
      {"plain view, name N3", 0, 0, 1, 0, kN3, 0, 0, 0, 0},
      {"tracking ignores the byte", 0, 1, 0, 0, kN3, 0, 0, 0, 1},
      {"tracking, name N1", 0, 1, 0, 0, kN1, 0, 0, 0, 0},
      {"tracking, handler says no", 0, 1, 1, 0, 0, 0, 1, 0, 0},
      {"tracking, player byte", 0, 1, 1, 0, 0, 0, 0, 1, 0},
      {"tracking, no list", 0, 1, 1, -1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x82D12F7B, c.playback);
    PlaceU8(0x828BA56F, c.tracking);
    PlaceU8(0x829231C6, c.extra);
    PlaceU8(index_at, uint8_t(c.index));
    rex::StoreU64(base(), current + 8, c.name);
    m392 = c.m392;
    m396 = c.m396;
    PlaceU8(player_byte, c.player);
    EXPECT_EQ(Call(ctx, base(), sub_82326CC8, view).u32(), c.draw);
  }
}

TEST_F(ViewMeshesTest, MeshListsAndItems) {
  GuestDouble mesh{0x820BFE80};
  const uint32_t list = Alloc(8), meshes = Alloc(112 * 3);
  PlaceU32(list + 4, meshes);
  for (int16_t count : {int16_t(0), int16_t(-2), int16_t(3)}) {
    PlaceU16(list, uint16_t(count));
    Call(ctx, base(), sub_82325A68, 0x82CDED00u, list);
  }
  ASSERT_EQ(mesh.count(), 3u);
  EXPECT_EQ(mesh.calls()[2].u32(3), 0x82CDED00u);
  EXPECT_EQ(mesh.calls()[2].u32(4), meshes + 224);

  PlaceF32(0x82044E78, 0.5f);
  PlaceF32(0x82000B34, 1.0f);
  float colour[4] = {};
  GuestDouble draw{0x8232F9A0, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 4; ++i) colour[i] = rex::LoadF32(b, c.r5.u32 + 4 * i);
                   }};
  const uint32_t item = Alloc(16);
  PlaceU32(item + 4, 0x44);
  PlaceU32(item + 8, 0x88);
  struct Case {
    uint8_t enabled;
    uint32_t flags, pointer;
  } cases[] = {{0, 0, 0},       {0, 0x18, 0},    {1, 0, 0x88},
               {1, 0x08, 0x44}, {1, 0x10, 0x44}, {1, 0x20, 0x88}};
  for (const Case& c : cases) {
    PlaceU8(item + 12, c.enabled);
    const size_t before = draw.count();
    Call(ctx, base(), sub_8232FD58, item, c.flags);
    ASSERT_EQ(draw.count() - before, c.enabled ? 1u : 0u);
    if (c.enabled) {
      EXPECT_EQ(draw.calls().back().u32(3), item);
      EXPECT_EQ(draw.calls().back().u32(4), c.pointer) << c.flags;
    }
  }
  EXPECT_EQ(colour[0], 0.5f);
  EXPECT_EQ(colour[2], 0.5f);
  EXPECT_EQ(colour[3], 1.0f);
}

TEST_F(ViewMeshesTest, SwitchToThePendingRoute) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x8203CF50, 0.01f);
  PlaceF32(0x82044E78, 0.5f);
  const uint32_t o = 0x82ACF140 + 512 * 3, other = 0x82ACF140 + 512 * 8;
  const uint32_t route = 0x82AEED40 + 80 * 2, next = 0x82AEED40 + 80 * 5;
  PlaceU32(o + 388, route);
  PlaceU8(o + 491, 3);
  PlaceU8(other + 491, 8);
  PlaceU32(o + 392, 0x82AB73B4);
  PlaceF32(o + 396, 4.5f);
  PlaceU8(route + 69, 2);
  PlaceF32(route + 44, 7.0f);
  CallOrder order;
  GuestDouble unlink{0x82329CA0, order.Recorder("unlink")};
  GuestDouble link{0x82329988, order.Recorder("link")};
  GuestDouble frame{0x82329460, order.Recorder("frame")};
  GuestDouble choose{0x82332810, order.Recorder("choose")};
  struct Case {
    uint8_t next_index, reserved, whole_route;
    uint32_t chained;
    uint8_t hold;
    uint32_t seed;
    uint8_t reserved_after;
  } cases[] = {
      {5, 0xFF, 0, other, 4, 0x00000000, 8},  // the chained object's number
      {5, 0xFF, 1, other, 0, 0x00000000, 3},  // whole-route mode: its own
      {5, 0xFF, 0, 0, 0, 0x00000000, 3},      // no chained object
      {5, 0x07, 0, other, 0, 0x00000000, 7},  // already reserved
      {0xFF, 0xFF, 0, other, 0, 0x00000000, 0xFF},
  };
  for (const Case& c : cases) {
    PlaceU8(route + 65, c.next_index);
    PlaceU8(next + 60, c.reserved);
    PlaceU8(0x82ABBF70 + 0x3EC90, c.whole_route);
    PlaceU32(o + 384, c.chained);
    PlaceU8(o + 488, c.hold);
    PlaceU8(route + 71, 0x05);
    PlaceU32(0x82AFABB8, c.seed);
    PlaceU32(0x82AFABBC, 1234);
    order.names.clear();
    Call(ctx, base(), sub_82334F08, o, 0x82AB73B4u, 4.5);
    EXPECT_EQ(U8(next + 60), c.reserved_after);
    EXPECT_EQ(order.names, (std::vector<std::string>{"unlink", "link", "frame", "choose"}));
    EXPECT_EQ(link.calls().back().u32(4), 0x82AB73B4u);
    EXPECT_EQ(link.calls().back().f[1], 4.5);
    // Draw 1234 (seed 0, increment 1234): 234 - 500 = -266.
    EXPECT_EQ(float(link.calls().back().f[2]), float(-266.0 * double(0.01f) + 0.5));
    EXPECT_EQ(frame.calls().back().u32(5), 0x82AF3CA0u + 160);
    EXPECT_EQ(frame.calls().back().f[1], 7.0);
    EXPECT_EQ(choose.calls().back().u32(5), c.hold ? 1u : 0u);
    EXPECT_EQ(U32(o + 392), 0u);
    EXPECT_EQ(F32(o + 396), 0.0f);
    EXPECT_EQ(U8(route + 71), 0x01);
    PlaceU32(o + 392, 0x82AB73B4);
  }
}

}  // namespace
