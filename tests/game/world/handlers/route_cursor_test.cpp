// Route cursor on the link graph: refusals before anything else, placement from a found handle
// and its walk, the full check on the slot's frame phase or after a change, and the measure.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kUnset = 0x82000B30, kGate = 0x82CDFF78, kModeByte = 0x828BA56F;
constexpr uint32_t kFrame = 0x82D2AE48, kFrameA = 0x82AB6F8C, kFrameB = 0x82AB6F98;

class RouteCursorTest : public GuestTest {
 protected:
  RouteCursorTest() {
    cursor = Alloc(48);
    position = Alloc(16);
    result = Alloc(4);
    PlaceF32(kUnset, 0.0f);
    PlaceVec3(position, 1.0f, 0.0f, 0.0f);
    PlaceU32(kGate, 1);
    PlaceU8(kModeByte, 0);
    SetPhase(7);
    // The graph: a chain slot holding a chain whose node 3 starts with course position -12.
    const uint32_t chain = Alloc(16), nodes = Alloc(64);
    slot = Alloc(8);
    PlaceU32(chain + 8, nodes);
    PlaceU16(nodes + 30, 0xFFF4);
    PlaceU32(slot, chain);
  }
  void SetPhase(uint32_t phase) {
    PlaceU32(kFrameA, 100);
    PlaceU32(kFrameB, 0xFFFFFFFF);  // unsigned wrap on the way
    PlaceU32(kFrame, 100 + 0xFFFFFFFF + 20 * 3 + phase);
  }
  void PlaceCursor(uint8_t valid) {
    PlaceU32(cursor, slot);
    PlaceU16(cursor + 4, 3);
    PlaceU8(cursor + 6, valid);
    PlaceU8(cursor + 40, 1);
    PlaceU8(cursor + 41, 0);
  }
  uint32_t Check(uint32_t selector, int32_t n) {
    PlaceF32(result, -1.0f);
    return Call(ctx, base(), sub_820F3AE8, cursor, result, position, selector, n).u32();
  }

  uint32_t cursor = 0, position = 0, result = 0, slot = 0;
  uint32_t full_ok = 1;
  uint8_t found = 1;
  GuestDouble follow{0x820E7360};
  GuestDouble search{0x820C4480, [this](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r4.u32, slot);
                       rex::StoreU16(b, c.r4.u32 + 4, 3);
                       rex::StoreU8(b, c.r4.u32 + 6, found);
                     }};
  GuestDouble walk{0x820C35E0};
  GuestDouble settle{0x820E70A0};
  GuestDouble full{0x820C3C68, [this](PPCContext& c, uint8_t*) { SetResult(c, full_ok); }};
  GuestDouble measure_a{0x820A8CA8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 2.5); }};
  GuestDouble measure_b{0x820A8E28, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 7.5); }};
};

TEST_F(RouteCursorTest, RefusedBeforeAnything) {
  PlaceCursor(1);
  PlaceVec3(position, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(Check(1, 0), 0u);
  PlaceVec3(position, 0.0f, 0.0f, 1.0f);
  PlaceU32(kGate, 0);
  EXPECT_EQ(Check(1, 0), 0u);
  EXPECT_EQ(follow.count() + search.count() + full.count(), 0u);
  EXPECT_EQ(F32(result), -1.0f);
}

TEST_F(RouteCursorTest, PlacedFromAFoundHandle) {
  PlaceU8(cursor + 40, 0);
  found = 0;
  EXPECT_EQ(Check(1, 0), 0u);
  EXPECT_EQ(U8(cursor + 40), 0) << "no handle: left unplaced";
  EXPECT_EQ(walk.count(), 0u);

  found = 1;
  PlaceU16(cursor + 32, 0);
  EXPECT_EQ(Check(0, 0), 1u);
  EXPECT_EQ(U8(cursor + 40), 1);
  EXPECT_EQ(U8(cursor + 41), 0);
  EXPECT_EQ(U16(cursor + 32), 0xFFFF);
  EXPECT_EQ(U32(cursor), slot);
  ASSERT_EQ(walk.count(), 1u);
  EXPECT_EQ(walk.calls()[0].u32(3), cursor);
  EXPECT_EQ(walk.calls()[0].u32(4), position);
  EXPECT_EQ(walk.calls()[0].u32(5), cursor);
  ASSERT_EQ(settle.count(), 1u);
  EXPECT_EQ(int32_t(settle.calls()[0].u32(4)), -1);
  EXPECT_EQ(int32_t(settle.calls()[0].u32(5)), -12);
  EXPECT_EQ(full.count(), 2u) << "the placement's own check, then the full check";
  EXPECT_EQ(F32(result), 7.5f) << "selector 0: the second measure";
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

TEST_F(RouteCursorTest, FullCheckOnTheSlotsPhaseOrAfterAChange) {
  struct Case {
    const char* what;
    uint32_t phase;
    int32_t n;
    uint8_t valid, mode_byte;
    uint32_t full_ok;
    size_t full_calls;
    uint32_t result;
  } cases[] = {
      {"quiet", 7, 1, 1, 0, 0, 0, 1},
      {"the slot's phase", 4, 2, 1, 0, 1, 1, 1},
      {"invalid handle", 7, 1, 0, 0, 1, 1, 1},
      {"failing check", 4, 2, 1, 0, 0, 1, 0},
      {"failing check kept by the mode byte", 4, 2, 1, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceCursor(c.valid);
    SetPhase(c.phase);
    PlaceU8(kModeByte, c.mode_byte);
    full_ok = c.full_ok;
    const size_t before = full.count();
    EXPECT_EQ(Check(1, c.n), c.result);
    EXPECT_EQ(full.count() - before, c.full_calls);
    EXPECT_EQ(F32(result), c.result == 1 ? 2.5f : -1.0f);
  }
  EXPECT_EQ(follow.calls()[0].u32(3), cursor);
  EXPECT_EQ(follow.calls()[0].u32(5), 1u);
  EXPECT_EQ(search.count(), 0u);
}

}  // namespace
