// The world objects' draw step: met pairs, members drawn by kind with kind 8's sound or mark, and
// the pending markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kState = 0x827A7DD0;

class WorldObjectDrawTest : public GuestTest {
 protected:
  WorldObjectDrawTest() {
    for (uint32_t w = 0; w < 16; ++w) PlaceU32(0x82CC80F8 + 4 * w, 0);
    for (uint32_t w = 0; w < 64; ++w) PlaceU32(0x82CC8138 + 4 * w, 0);
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(0x82CC8940 + 24 * i + 15, 0);
    PlaceU32(0x82CCB1E4, 0x82500000);
  }
  // A member of the object set: its entry with kind and object.
  uint32_t Member(uint32_t id, uint8_t kind, uint8_t drawable) {
    const uint32_t entry = Alloc(16), object = Alloc(820), frame = Alloc(64), placed = Alloc(80);
    PlaceU8(entry + 12, kind);
    PlaceU32(entry + 8, object);
    PlaceU8(object + 601, drawable);
    PlaceU32(object + 516, frame);
    PlaceVec3(frame + 48, 1.0f, 2.0f, 3.0f);
    PlaceF32(object + 404, 0.75f);
    PlaceU32(object + 640, placed);
    PlaceU8(placed + 66, 2);
    entries[id] = entry;
    PlaceU32(0x82CC8138 + 4 * (id / 32), U32(0x82CC8138 + 4 * (id / 32)) | (1u << (id % 32)));
    return object;
  }
  std::map<uint32_t, uint32_t> entries;
  CallOrder order;
  GuestDouble lookup{0x8223D050, [this](PPCContext& c, uint8_t*) {
                       const auto it = entries.find(c.r4.u32);
                       SetResult(c, it == entries.end() ? 0 : it->second);
                     }};
  GuestDouble pairs{0x820EA4D8, order.Recorder("pair")};
  GuestDouble racer{0x820EA720, order.Recorder("racer")};
  GuestDouble placed{0x820EB338, order.Recorder("placed")};
  GuestDouble kind7{0x820B3BB8, order.Recorder("kind 7")};
  GuestDouble mark{0x820CB998, order.Recorder("mark")};
  GuestDouble sound{0x822BC0B0, order.Recorder("sound")};
  GuestDouble play{0x822C8768, order.Recorder("play")};
  GuestDouble follow{0x820CBA20, order.Recorder("kind 8")};
  GuestDouble marker{0x820B3D58, order.Recorder("marker")};
};

TEST_F(WorldObjectDrawTest, MetPairsAndMembersByKind) {
  // Pairs 3 and 40: the second one's B entry is held.
  for (uint32_t j : {3u, 40u}) {
    const uint32_t pair = Alloc(48), a = Alloc(16), b = Alloc(16);
    PlaceU32(pair + 36, a);
    PlaceU32(pair + 40, b);
    PlaceU8(b + 14, j == 40 ? 1 : 0);
    PlaceU32(0x82B505E0 + 4 * j, pair);
    PlaceU32(0x82CC80F8 + 4 * (j / 32), U32(0x82CC80F8 + 4 * (j / 32)) | (1u << (j % 32)));
  }
  Member(1, 2, 1);
  Member(5, 3, 0);
  Member(33, 4, 1);
  const uint32_t seven = Member(64, 7, 1);
  const uint32_t marked = Member(100, 8, 1);
  PlaceU8(marked + 810, 1);
  const uint32_t sounding = Member(101, 8, 1);
  PlaceU8(sounding + 810, 0);
  Member(102, 8, 0);
  Member(200, 9, 1);
  PlaceU32(0x82CC8138 + 4 * (300 / 32), U32(0x82CC8138 + 4 * (300 / 32)) | (1u << (300 % 32)));
  PlaceU8(0x828BA56F, 0);
  PlaceU8(0x82CC8940 + 15, 1);
  Call(ctx, base(), sub_820F2748, kState);
  EXPECT_EQ(order.names, (std::vector<std::string>{"pair", "racer", "placed", "kind 7", "mark",
                                                   "kind 8", "sound", "play", "kind 8"}));
  EXPECT_EQ(pairs.calls()[0].u32(3), kState);
  EXPECT_EQ(racer.calls()[0].u32(4), entries[1]);
  EXPECT_EQ(racer.calls()[0].u32(5), 1u);
  EXPECT_EQ(kind7.calls()[0].u32(4), seven);
  EXPECT_EQ(kind7.calls()[0].u32(5), 0x82500000u + 192 * 2);
  EXPECT_EQ(mark.calls()[0].u32(4), marked + 736);
  EXPECT_EQ(mark.calls()[0].u32(5), marked);
  const auto& request = sound.calls()[0];
  EXPECT_EQ(request.f[1], 0.75);
  EXPECT_EQ(play.calls()[0].u32(3), 0x8267E5F0u);
  EXPECT_EQ(play.calls()[0].u32(4), request.u32(3));
  EXPECT_EQ(follow.calls()[1].u32(4), sounding);
  EXPECT_EQ(U8(0x82CC8940 + 15), 1) << "markers wait for the mode byte";
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

TEST_F(WorldObjectDrawTest, SoundRequestAndMarkers) {
  const uint32_t object = Member(7, 8, 1);
  PlaceU8(object + 810, 0);
  uint32_t name = 0, curve = 0, word = 0;
  float y = 0;
  GuestDouble seen{0x822BC0B0, [&](PPCContext& c, uint8_t* b) {
                     name = rex::LoadU32(b, c.r3.u32);
                     curve = rex::LoadU32(b, c.r3.u32 + 48);
                     word = rex::LoadU32(b, c.r4.u32);
                     y = rex::LoadF32(b, c.r5.u32 + 4);
                   }};
  PlaceU8(0x828BA56F, 1);
  for (uint32_t i : {0u, 19u}) PlaceU8(0x82CC8940 + 24 * i + 15, 1);
  Call(ctx, base(), sub_820F2748, kState);
  EXPECT_EQ(name, 0x8200FDC4u);
  EXPECT_EQ(curve, 0x8200ED6Cu);
  EXPECT_EQ(word, 40u);
  EXPECT_EQ(y, 2.0f);
  ASSERT_EQ(marker.count(), 2u);
  EXPECT_EQ(marker.calls()[1].u32(4), 0x82CC8940u + 24 * 19);
  EXPECT_EQ(U8(0x82CC8940 + 15), 0);
  EXPECT_EQ(U8(0x82CC8940 + 24 * 19 + 15), 0);
}

}  // namespace
