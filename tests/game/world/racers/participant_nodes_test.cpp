// Passes over a participant's world objects: the node routine with each node's offset, and the
// distance-sorted labels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kNodes = 0x82ACF140;
uint32_t Node(uint32_t k) { return kNodes + 512 * k; }

class ParticipantNodesTest : public GuestTest {
 protected:
  ParticipantNodesTest() {
    PlaceF32(0x82000B30, 0.125f);
    controller = Alloc(96);
    const uint32_t player = Alloc(19200);
    PlaceU32(controller + 80, player);
    PlaceU8(player + 15480, 2);
    PlaceU8(0x82AFAC04, 1);
    // Participant 2 lists nodes 5, 6, 7 and 8.
    PlaceU8(0x82AFABC6 + 2, 4);
    const uint8_t list[4] = {5, 6, 7, 8};
    for (uint32_t j = 0; j < 4; ++j) PlaceU8(0x82AFAA88 + 50 + j, list[j]);
    source = Alloc(80);
    PlaceF32(source + 40, 2.0f);
    PlaceU8(source + 69, 3);
    PlaceVec3(0x82AF3CC0 + 80 * 3, 1.0f, -2.0f, 0.5f);
    PlaceU32(Node(5) + 388, source);   // own source
    PlaceU32(Node(6) + 380, Node(5));  // the fall-back's source
    PlaceU8(Node(7) + 488, 0x02);      // skipped
    for (uint32_t k = 5; k <= 8; ++k) PlaceU32(Node(k) + 240, 0x40000000 + 0x100 * k);
  }
  uint32_t controller = 0, source = 0;
};

TEST_F(ParticipantNodesTest, EachNodeGetsTheOffsetOfItsDirectionSource) {
  std::vector<std::vector<float>> seen;
  GuestDouble node(0x820E5BD8, [&](PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r3.u32, controller);
    EXPECT_EQ(x.r6.u32 | x.r7.u32, 0u);
    EXPECT_EQ(x.r8.u32, 4u);
    const uint32_t k = (x.r4.u32 - 112 - kNodes) / 512;
    EXPECT_EQ(x.r9.u32, 0x40000000u + 0x100 * k + 7472);
    seen.push_back({float(k), rex::LoadF32(b, x.r5.u32), rex::LoadF32(b, x.r5.u32 + 4),
                    rex::LoadF32(b, x.r5.u32 + 8)});
  });
  Call(ctx, base(), sub_820E62C0, controller);
  EXPECT_EQ(seen,
            (std::vector<std::vector<float>>{
                {5, 2.0f, -4.0f, 1.0f}, {6, 2.0f, -4.0f, 1.0f}, {8, 0.125f, 0.125f, 0.125f}}));
  seen.clear();
  PlaceU8(0x82AFAC04, 0);
  Call(ctx, base(), sub_820E62C0, controller);
  EXPECT_TRUE(seen.empty());
}

TEST_F(ParticipantNodesTest, LabelsAreDrawnFarthestFirstForListedObjectsOnly) {
  PlaceF32(0x82846660, 10.0f);
  const uint32_t camera = Alloc(128), view = Alloc(64), owner = Alloc(1860);
  PlaceU32(0x82923DF4, camera);
  PlaceU32(camera + 104, view);
  PlaceVec3(view + 48, 0.0f, 0.0f, 0.0f);
  uint32_t objects[4];
  const float distances[4] = {3.0f, 12.0f, 7.0f, 20.0f};
  for (uint32_t i = 0; i < 4; ++i) {
    objects[i] = Alloc(528);
    const uint32_t frame = Alloc(64);
    PlaceU32(objects[i] + 516, frame);
    PlaceVec3(frame + 48, 0.0f, distances[i], 0.0f);
    PlaceF32(objects[i] + 200, static_cast<float>(i));
  }
  // Slots 0, 3, 4 and 9 hold the objects; object 3 is not listed, object 1 is listed twice.
  const uint32_t slot_of[4] = {0, 3, 4, 9};
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(owner + 1344 + 4 * slot_of[i], objects[i]);
  const uint32_t listed[4] = {objects[2], objects[1], objects[0], objects[1]};
  for (uint32_t j = 0; j < 4; ++j) PlaceU32(owner + 44 + 4 * j, listed[j]);
  std::vector<std::vector<uint32_t>> drawn;
  GuestDouble label(0x820D5368, [&](PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, 0x82CC9050u);
    EXPECT_EQ(x.r7.u32, 0u);
    drawn.push_back({x.r4.u32, x.r5.u32, x.r6.u32, static_cast<uint32_t>(x.f1.f64)});
  });
  PlaceU8(owner + 1852, 0);
  Call(ctx, base(), sub_820DD940, owner);
  EXPECT_TRUE(drawn.empty());

  PlaceU8(owner + 1852, 4);
  Call(ctx, base(), sub_820DD940, owner);
  // Object, slot, list word (of the first list position) and age, farthest first.
  EXPECT_EQ(drawn, (std::vector<std::vector<uint32_t>>{{objects[1], 3, owner + 248, 9},
                                                       {objects[2], 4, owner + 244, 8},
                                                       {objects[0], 0, owner + 252, 10}}));
}

}  // namespace
