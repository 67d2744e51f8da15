// Start values of a race-progress record: the owner, slot numbers, route position with its lap
// offset, and the distance to the route's end from a held position.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kXMethod = 0x824011B0;

class RaceProgressSetupTest : public GuestTest {
 protected:
  RaceProgressSetupTest() {
    r = Alloc(200);
    owner = Alloc(19200);
    y = Alloc(64);
    for (uint32_t i = 0; i < 200; i += 4) PlaceU32(r + i, 0xE1E1E1E1);
    PlaceU32(r + 104, 0);
    const uint32_t mode = Alloc(16), x = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, mode);
    PlaceU32(mode + 4, x);
    PlaceU32(x, table);
    PlaceU32(table + 4 * 108, kXMethod);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x8200D098, -2.0f);
    PlaceF32(0x8200F9F4, 3.0f);
    PlaceU32(0x82CE0020, 10);
    PlaceU32(0x82CDFFE8, 4);
    PlaceU16(owner + 15200, 5);
    PlaceF32(owner + 15168, 0.75f);
    // The route: 10 nodes, node p at distance 10 p.
    const uint32_t distances = Alloc(80);
    for (uint32_t p = 0; p < 10; ++p) PlaceF32(distances + 8 * p, 10.0f * p);
    PlaceU32(0x82CDFF84, distances);
    PlaceU32(0x82CDFF88, 10);
  }
  uint32_t Prepare(int32_t slot) { return Call(ctx, base(), sub_820F42B8, r, slot).u32(); }
  uint32_t r = 0, owner = 0, y = 0;
  GuestDouble view{kXMethod, [this](PPCContext& c, uint8_t*) { SetResult(c, y); }};
  GuestDouble slots{0x8232DA90, [this](PPCContext& c, uint8_t*) { SetResult(c, owner); }};
};

TEST_F(RaceProgressSetupTest, StartValues) {
  PlaceU8(y + 45, 0);
  EXPECT_EQ(Prepare(2), 1u);
  EXPECT_EQ(slots.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(slots.calls()[0].u32(4), 2u);
  EXPECT_EQ(U32(r), owner);
  EXPECT_EQ(U16(r + 4), 0xFFFF);
  EXPECT_EQ(int32_t(U32(r + 20)), -1);
  EXPECT_EQ(U32(r + 24), 4u);
  EXPECT_EQ(F32(r + 28), 3.0f);
  EXPECT_EQ(U32(r + 32), 1u);
  EXPECT_EQ(F32(r + 48), -2.0f);
  EXPECT_EQ(F32(r + 52), 0.125f) << "no position record";
  EXPECT_EQ(U32(r + 96), 0u);
  EXPECT_EQ(U8(r + 167), 0);
  EXPECT_EQ(F32(r + 168), -2.0f);
  EXPECT_EQ(U32(r + 172), 5u);
  EXPECT_EQ(F32(r + 176), 0.75f);
  EXPECT_EQ(U32(r + 184), 0u) << "5 is not past half of 10 nodes";
  EXPECT_EQ(U16(r + 192), 13);
  EXPECT_EQ(U16(r + 194), 2);
}

TEST_F(RaceProgressSetupTest, RoutePositionAndLapOffset) {
  struct Case {
    uint32_t nodes;
    uint16_t position;
    int32_t offset, position_word;
  } cases[] = {{10, 5, 0, 5}, {10, 6, -1, 6}, {9, 5, -1, 5}, {0, 5, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nodes * 100 + c.position);
    PlaceU32(0x82CDFF88, c.nodes);
    PlaceU16(owner + 15200, c.position);
    PlaceU32(r + 176, 0xE1E1E1E1);
    Prepare(0);
    EXPECT_EQ(int32_t(U32(r + 184)), c.offset);
    EXPECT_EQ(int32_t(U32(r + 180)), c.position_word);
    EXPECT_EQ(int32_t(U32(r + 172)), c.position_word);
    if (c.nodes == 0) {
      EXPECT_EQ(U32(r + 176), 0xE1E1E1E1u) << "not written without nodes";
    }
  }
}

TEST_F(RaceProgressSetupTest, DistanceFromTheHeldPosition) {
  const uint32_t held = Alloc(8), point = Alloc(16), chain = Alloc(16), node_array = Alloc(40),
                 slot = Alloc(4);
  PlaceU32(r + 104, held);
  PlaceU32(held, point);
  PlaceVec3(point, 1.0f, 2.0f, 3.0f);
  PlaceU32(slot, chain);
  PlaceU32(chain + 8, node_array);
  PlaceU16(node_array + 10 * 2, 3);
  uint8_t valid = 1;
  GuestDouble place{0x820F3AE8, [&](PPCContext& c, uint8_t* b) {
                      const uint32_t cursor = c.r3.u32;
                      EXPECT_EQ(rex::LoadU8(b, cursor + 40), 0) << "an empty cursor";
                      EXPECT_EQ(rex::LoadF32(b, c.r5.u32 + 4), 2.0f);
                      rex::StoreU32(b, cursor, slot);
                      rex::StoreU16(b, cursor + 4, 2);
                      rex::StoreU8(b, cursor + 6, valid);
                      rex::StoreU8(b, cursor + 40, 1);
                      rex::StoreU8(b, cursor + 41, 0);
                    }};
  Prepare(0);
  EXPECT_EQ(F32(r + 52), 90.0f - 30.0f);
  EXPECT_EQ(F32(r + 188), 0.125f);
  valid = 0;
  Prepare(0);
  EXPECT_EQ(F32(r + 52), 0.125f) << "a handle off the graph";
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

}  // namespace
