// The tail of an object's step (start latch, motion reset, owner update, mode-5 hook, push) and
// the world-contact step of a player's vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecords = 0x82CE0030;
constexpr uint32_t kCount = 0x82CE000C;
constexpr uint32_t kSlotTable = 0x82CC7FA0;

class ObjectStepTest : public GuestTest {
 protected:
  ObjectStepTest() {
    PlaceF32(0x82000B30, 0.125f);  // "zero", inexact so its stores show
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8203BE44, 2.0f);   // push rate high
    PlaceF32(0x8200ED28, -2.0f);  // push rate low
    PlaceF32(0x8203BE64, 0.5f);   // least squared motion
    PlaceF32(0x825F9168, 3.5f);
    PlaceF32(0x82010C1C, 2.0f);
    PlaceF32(0x8202C4E8, 0.5f);
    PlaceF32(0x8201105C, 4.0f);
    PlaceF32(0x8200FA08, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceU32(kCount, 0);

    object = Alloc(20480);
    owner = kRecords + 19200;  // the second PlayerRecord
    control = Alloc(18200);
    frame = Alloc(64);
    PlaceU32(object + 6912, owner);
    PlaceU32(object + 14684, control);
    PlaceU32(object + 516, frame);
    PlaceVec3(frame + 32, 0, 0, 1);
    PlaceU8(object + 14656, 0);
    PlaceU8(object + 14657, 1);
    PlaceU8(object + 14658, 0xAA);
    PlaceU8(object + 599, 0);
    PlaceU8(owner + 14426, 0);
    PlaceU32(owner + 13520, 0);
    PlaceU32(owner + 14804, 0);
    PlaceU8(owner + 15480, 1);
    PlaceU32(control + 17552, 0);
    PlaceU8(control + 17544, 1);
    PlaceF32(control + 18140, 4.0f);
    PlaceVec3(object + 176, 3, 0, 4);
    for (uint32_t address : {0x8229AE58u, 0x82233810u, 0x8226B968u, 0x822589B0u, 0x8229C730u}) {
      doubles_[address] = std::make_unique<GuestDouble>(address);
    }
  }
  void Step() {
    ctx.r3.u64 = object;
    ctx.f1.f64 = 0.5;
    sub_8229CD40(ctx, base());
  }
  const GuestDouble& Callee(uint32_t address) const { return *doubles_.at(address); }
  // A fresh double in place of the old one (which must go first: it restores the slot).
  void Fresh(uint32_t address) {
    doubles_[address].reset();
    doubles_[address] = std::make_unique<GuestDouble>(address);
  }

  uint32_t object, owner, control, frame;
  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
  GuestDouble frame_step_{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  std::vector<float> pushed_;
  GuestDouble push_{0x822588F0, [this](PPCContext& c, uint8_t* b) {
                      EXPECT_EQ(c.r3.u32, object);
                      for (uint32_t k = 0; k < 12; k += 4) {
                        pushed_.push_back(rex::LoadF32(b, c.r4.u32 + k));
                      }
                    }};
};

TEST_F(ObjectStepTest, StartLatchHoldsTheObjectUntilReleased) {
  struct Case {
    const char* what;
    uint8_t release;
    int32_t count;
    float start_times[2];  // of the owner's slot in PlayerRecord 0 and 1
    bool released;
  } cases[] = {
      {"no participants", 0, 0, {-1, -1}, false},
      {"owner released", 1, 0, {1, 1}, true},
      {"a participant started", 0, 2, {0.5f, 0.0f}, true},
      {"start time at zero is not below", 0, 2, {0.125f, 0.125f}, false},
      {"only counted participants", 0, 1, {0.5f, 0.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh(0x8229AE58);
    PlaceU8(object + 14656, 1);
    PlaceU8(owner + 14426, c.release);
    PlaceU32(kCount, static_cast<uint32_t>(c.count));
    for (uint32_t i = 0; i < 2; ++i) PlaceF32(kRecords + 19200 * i + 14372 + 4, c.start_times[i]);
    PlaceU8(object + 14658, 0xAA);
    Step();
    EXPECT_EQ(U8(object + 14656), c.released ? 0 : 1);
    EXPECT_EQ(Callee(0x8229AE58).count(), c.released ? 1u : 0u);
    EXPECT_EQ(U8(object + 14658), c.released ? 1 : 0xAA);
  }
}

TEST_F(ObjectStepTest, AnInactiveObjectHasItsMotionFieldsReset) {
  PlaceU8(object + 14657, 0);
  PlaceU8(object + 601, 1);
  PlaceU8(object + 6336, 0x40);
  for (uint32_t k = 0; k < 96; k += 4) PlaceU32(object + 352 + k, 0xA5A5A5A5);
  Step();
  EXPECT_EQ(U8(object + 601), 0);
  EXPECT_EQ(U8(object + 6336), 0x7F);
  for (uint32_t k = 0; k < 96; k += 4) {
    const bool zero_constant =
        k == 0 || k == 4 || k == 8 || k == 16 || k == 20 || k == 24 || k == 52;
    EXPECT_EQ(U32(object + 352 + k), zero_constant ? 0x3E000000u : 0u) << k;
  }
  EXPECT_EQ(Callee(0x8229C730).count(), 0u);
  EXPECT_TRUE(pushed_.empty());
  EXPECT_EQ(U8(object + 14658), 0);
}

TEST_F(ObjectStepTest, UpdateIsChosenByOwnerControlAndPushRate) {
  struct Case {
    const char* what;
    uint32_t exclusion, owner_mode;
    uint8_t active, held;
    uint32_t control_mode;
    uint8_t push_enable;
    float rate;
    enum { kNothing, kOwner, kHook, kPush } update;
  } cases[] = {
      {"owner-driven", 0, 2, 1, 0, 0, 1, 4.0f, Case::kOwner},
      {"owner-driven while inactive", 0, 1, 0, 0, 0, 1, 4.0f, Case::kOwner},
      {"owner mode 3", 0, 3, 1, 0, 0, 1, 4.0f, Case::kPush},
      {"owner excluded", 3, 2, 1, 0, 0, 1, 4.0f, Case::kPush},
      {"held", 0, 0, 1, 1, 0, 1, 4.0f, Case::kNothing},
      {"control mode 5", 0, 0, 1, 0, 5, 1, 4.0f, Case::kHook},
      {"push disabled", 0, 0, 1, 0, 0, 0, 4.0f, Case::kNothing},
      {"rate at the low end", 0, 0, 1, 0, 0, 1, -2.0f, Case::kNothing},
      {"rate at the high end", 0, 0, 1, 0, 0, 1, 2.0f, Case::kNothing},
      {"rate below the range", 0, 0, 1, 0, 0, 1, -4.0f, Case::kPush},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t address : {0x822589B0u, 0x8226B968u, 0x8229C730u}) Fresh(address);
    pushed_.clear();
    PlaceU32(owner + 13520, c.exclusion);
    PlaceU32(owner + 14804, c.owner_mode);
    PlaceU8(object + 14657, c.active);
    PlaceU8(object + 599, c.held);
    PlaceU32(control + 17552, c.control_mode);
    PlaceU8(control + 17544, c.push_enable);
    PlaceF32(control + 18140, c.rate);
    Step();
    EXPECT_EQ(Callee(0x822589B0).count(), c.update == Case::kOwner ? 1u : 0u);
    EXPECT_EQ(Callee(0x8226B968).count(), c.update == Case::kHook ? 1u : 0u);
    EXPECT_EQ(pushed_.size(), c.update == Case::kPush ? 3u : 0u);
    EXPECT_EQ(Callee(0x8229C730).count(), c.active ? 1u : 0u);
    if (c.active) {
      EXPECT_EQ(Callee(0x8229C730).calls()[0].f[1], 0.5);
    }
  }
}

TEST_F(ObjectStepTest, OwnerDrivenUpdateAccumulatesTheFrameTime) {
  PlaceU32(owner + 14804, 2);
  PlaceU32(kSlotTable + 4, 0x82401000);
  PlaceF32(object + 6692, 1.5f);   // a
  PlaceF32(object + 6696, 0.25f);  // b
  PlaceF32(object + 14708, 0.5f);
  Step();
  const GuestCall& call = Callee(0x822589B0).calls()[0];
  EXPECT_EQ(call.u32(3), 0x82401000u);
  EXPECT_EQ(call.u32(4), 1u);
  EXPECT_EQ(call.u32(5), 0u);
  EXPECT_EQ(call.f[1], 3.5);
  EXPECT_EQ(F32(object + 6544), 1.0f);
  EXPECT_EQ(F32(object + 6564), 1.0f);
  // u = 1.5 * 2 + 0.25 = 3.25; w = 1.625; time 0.75; result 1.625 * (0.75 * 4 + 1).
  EXPECT_EQ(F32(object + 14708), 0.75f);
  EXPECT_EQ(F32(object + 6708), 6.5f);
}

TEST_F(ObjectStepTest, PushFollowsTheMotionOrTheFrameWhenAtRest) {
  struct Case {
    float v[3];
    float expected[3];
  } cases[] = {
      // |v| = 5: direction (0.6, 0, 0.8); k = 0.25 * 4 = 1.
      {{3, 0, 4}, {3.6f, 0, 4.8f}},
      // Squared length 0.25 is below 0.5: the frame's third row (0, 0, 1).
      {{0.3f, 0.4f, 0}, {0.3f, 0.4f, 1.0f}},
  };
  for (const Case& c : cases) {
    pushed_.clear();
    PlaceVec3(object + 176, c.v[0], c.v[1], c.v[2]);
    Step();
    ASSERT_EQ(pushed_.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(pushed_[k], c.expected[k]) << k;
  }
}

// The world contact of a player's vehicle.
TEST_F(ObjectStepTest, VehicleContactKeepsItsStateWordAndQueuesAnEvent) {
  struct Case {
    const char* what;
    uint8_t held;
    uint32_t walls, state_before, state_after;
    bool event;
  } cases[] = {
      {"contact", 0, 2, 0, 3, true},
      {"contact ends", 0, 0, 3, 0, false},
      {"another state stays", 0, 0, 5, 5, false},
      {"held", 1, 2, 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble held_path(0x82293548);
    GuestDouble collide(0x82282808, [&](PPCContext& x, uint8_t*) { SetResult(x, c.walls); });
    GuestDouble event(0x822870F8);
    PlaceU8(object + 599, c.held);
    PlaceU8(object + 601, 0xAA);
    PlaceU8(object + 602, 0xAA);
    PlaceU32(object + 6820, c.state_before);
    ctx.r3.u64 = object;
    ctx.r4.u64 = 0x1234;
    sub_822968B8(ctx, base());
    EXPECT_EQ(U32(object + 6820), c.state_after);
    ASSERT_EQ(held_path.count(), c.held ? 1u : 0u);
    if (c.held) {
      EXPECT_EQ(held_path.calls()[0].u32(4), 0x1234u);
      EXPECT_EQ(U8(object + 601), 0xAA);
      EXPECT_EQ(U8(object + 602), 0xAA);
      EXPECT_EQ(collide.count(), 0u);
      continue;
    }
    EXPECT_EQ(U8(object + 602), 0);
    EXPECT_EQ(U8(object + 601), c.event ? 1 : 0);
    ASSERT_EQ(event.count(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(event.calls()[0].u32(3), object + 4944);
      EXPECT_EQ(event.calls()[0].u32(4), object + 352);
    }
  }
}

}  // namespace
