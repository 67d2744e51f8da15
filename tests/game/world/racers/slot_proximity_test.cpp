// Slot proximity of a racer: slots in range, the start of their time out of range, events once
// that time passes the delay, linked slots and the speed threshold.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr float kC2 = -1.0f;

// The owner (racer 0, slot owner of nothing) and racer 1 whose body carries slot 4; slots 4 and
// 6 are active.
class SlotProximityTest : public GuestTest {
 protected:
  SlotProximityTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 0.5f);
    PlaceF32(0x8200D098, kC2);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x825E21EC, 2.0f);  // event delay
    PlaceF32(0x825E21F0, 1.0f);  // recheck delay
    PlaceF32(0x825E21F4, 5.0f);  // least speed
    PlaceF32(0x825E21F8, 0.75f);
    owner = Alloc(19200);
    other = Alloc(19200);
    record = owner + 13696;
    PlaceU32(record, owner);
    PlaceF32(owner + 164, 10.0f);
    PlaceF32(owner + 408, 100.0f);  // range
    PlaceF32(owner + 128, 5.0f);    // height limit
    PlaceU8(owner + 15480, 0);
    PlaceU8(other + 15219, 1);
    PlaceVec3(other + 64, 3.0f, 2.0f, 0.0f);
    PlaceU32(other + 144, Alloc(7600));
    bodies[0] = Alloc(640);
    bodies[1] = Alloc(640);
    PlaceU8(bodies[0] + 627, 15);
    PlaceU8(bodies[1] + 627, 4);
    PlaceU32(0x82CDFFE8, 2);
    PlaceU8(0x82AFE112, 2);
    PlaceU8(0x82AFE103, 4);
    PlaceU8(0x82AFE104, 6);
    for (uint32_t s = 0; s < 15; ++s) {
      PlaceF32(record + 288 + 4 * s, kC2);
      PlaceF32(record + 348 + 4 * s, -100.0f);
    }
    const uint32_t holder = Alloc(16), m = Alloc(16), table = Alloc(128);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, m);
    PlaceU32(m, table);
    PlaceU32(table + 100, 0x82FF0300);
  }
  void Update(float t, bool in_range) {
    events.clear();
    meters = 0;
    GuestDouble list(0x8232DA90, [this](PPCContext& c, uint8_t*) {
      SetResult(c, c.r4.u32 == 0 ? owner : other);
    });
    GuestDouble body(0x8223D0B0,
                     [this](PPCContext& c, uint8_t*) { SetResult(c, bodies[c.r4.u32]); });
    GuestDouble near(0x820D0E88, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, record);
      EXPECT_EQ(c.r4.u32, other + 16);
      SetResult(c, in_range ? 0x101 : 0x100);  // only the low byte answers
    });
    GuestDouble meter(0x820AC718, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, owner + 13280);
      EXPECT_EQ(c.f1.f64, 0.75);
      ++meters;
    });
    GuestDouble notify(0x82FF0300, [&](PPCContext& c, uint8_t*) { events.push_back(c.r5.u32); });
    Call(ctx, base(), sub_820E23D8, record, static_cast<double>(t));
  }
  uint32_t owner = 0, other = 0, record = 0, bodies[2] = {};
  std::vector<uint32_t> events;
  int meters = 0;
};

TEST_F(SlotProximityTest, ASlotLeavingRangeRaisesOneEventAfterTheDelay) {
  Update(10.0f, true);
  EXPECT_EQ(U8(record + 272 + 4), 1);
  EXPECT_EQ(F32(record + 468 + 16), 2.0f);  // the height difference
  EXPECT_EQ(U32(record + 408 + 16), 12u);
  EXPECT_EQ(F32(record + 288 + 16), kC2);

  Update(11.0f, false);  // out of range: the period starts
  EXPECT_EQ(F32(record + 288 + 16), 11.0f);
  EXPECT_TRUE(events.empty());
  Update(13.0f, false);  // exactly the delay: not yet
  EXPECT_TRUE(events.empty());
  Update(13.5f, false);
  EXPECT_EQ(events, std::vector<uint32_t>{4});
  EXPECT_EQ(meters, 1);
  EXPECT_EQ(U32(record + 268), 1u);
  EXPECT_EQ(F32(record + 348 + 16), 13.5f);
  EXPECT_EQ(U32(record + 408 + 16), 0u);
  EXPECT_EQ(F32(record + 468 + 16), kC2);
  Update(20.0f, false);
  EXPECT_TRUE(events.empty());
}

TEST_F(SlotProximityTest, LinkedSlotsSlowOwnersAndIdleRacersRaiseNothing) {
  // Linked to the owner: its start time stays the marker and its event time follows t.
  PlaceU32(other + 14432, owner);
  PlaceU8(record + 272 + 4, 1);
  Update(10.0f, false);
  EXPECT_EQ(F32(record + 288 + 16), kC2);
  EXPECT_EQ(F32(record + 348 + 16), 10.0f);
  EXPECT_EQ(U8(record + 272 + 4), 0);
  PlaceU32(other + 14432, 0);

  // A racer whose out-of-play byte is clear is not examined.
  PlaceU8(other + 15219, 0);
  PlaceU8(record + 272 + 4, 0);
  Update(20.0f, true);
  EXPECT_EQ(U8(record + 272 + 4), 0);
  PlaceU8(other + 15219, 1);

  // Below the least speed every slot is reset.
  for (uint32_t s = 0; s < 15; ++s) {
    PlaceU8(record + 272 + s, 1);
    PlaceF32(record + 288 + 4 * s, 3.0f);
  }
  PlaceF32(owner + 164, 4.0f);
  Update(30.0f, true);
  for (uint32_t s = 0; s < 15; ++s) {
    EXPECT_EQ(U8(record + 272 + s), 0);
    EXPECT_EQ(F32(record + 288 + 4 * s), kC2);
  }
  EXPECT_TRUE(events.empty());
}

TEST_F(SlotProximityTest, SlotNumbersPastTheFifteenSlotsAreIgnored) {
  PlaceU8(bodies[1] + 627, 200);
  PlaceU8(0x82AFE103, 200);
  Update(10.0f, true);
  EXPECT_TRUE(events.empty());
  for (uint32_t s = 0; s < 15; ++s) EXPECT_EQ(U8(record + 272 + s), 0);
}

}  // namespace
