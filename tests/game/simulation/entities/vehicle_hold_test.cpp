// Putting a player's vehicle on hold, with the record check before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kC0 = 0x82000B30;
constexpr uint32_t kRecordCount = 0x82CE000C;
constexpr uint32_t kRecords = 0x82CE0030;
constexpr uint32_t kMachines = 0x82873940;
constexpr uint32_t kViewSetting = 0x825E8B10;
constexpr uint32_t kMachineMethod = 0x82400500;
constexpr uint32_t kRecordMethod = 0x82400600;

class VehicleHoldTest : public GuestTest {
 protected:
  VehicleHoldTest() {
    PlaceF32(kC0, 0.125f);
    PlaceF32(0x8200D098, 0.75f);
    PlaceU32(0x825E7F48, 6);
    PlaceF32(0x825E7F4C, 1.5f);
    PlaceF32(0x825E7F50, 2.5f);
    PlaceF32(0x825E7F54, 3.5f);
    PlaceU32(kViewSetting, 0);
    vehicle_ = Alloc(14672);
    player_ = Alloc(19200);
    PlaceU32(vehicle_ + 6912, player_);
    PlaceU8(vehicle_ + 624, 1);
    const uint32_t record_table = Alloc(16);
    PlaceU32(record_table + 12, kRecordMethod);
    PlaceU32(player_, record_table);
    PlaceU32(player_ + 19168, 1);  // view 1
    const uint32_t machine_table = Alloc(16);
    PlaceU32(machine_table + 12, kMachineMethod);
    PlaceU32(kMachines + 11920, machine_table);
    // Dirty state the hold clears.
    PlaceU32(vehicle_ + 6820, 7);
    PlaceU8(vehicle_ + 6612, 1);
    PlaceU8(vehicle_ + 6614, 1);
    for (uint32_t off = 6832; off <= 6884; off += 4) PlaceF32(vehicle_ + off, -9.0f);
  }
  void Hold(bool with_check) {
    ctx.r3.u64 = vehicle_;
    ctx.r4.u64 = 0x1234;  // group 0x34
    ctx.r5.u64 = 0x77;
    ctx.r6.u64 = 0x99;
    if (with_check)
      sub_8228A6B8(ctx, base());
    else
      sub_82283900(ctx, base());
  }
  uint32_t vehicle_, player_;
  CallOrder order_;
  GuestDouble machine_{kMachineMethod, order_.Recorder("camera")};
  GuestDouble listeners_{0x820A5F88, order_.Recorder("listeners")};
  GuestDouble emitter_{0x82246B98, order_.Recorder("emitter")};
  GuestDouble hold_{0x82279AC0, order_.Recorder("hold")};
  GuestDouble record_{kRecordMethod, order_.Recorder("record")};
  GuestDouble after_{0x8226E7D8, order_.Recorder("after")};
  GuestDouble feedback_{0x8210F560, order_.Recorder("feedback")};
  GuestDouble request_{0x821020B8, order_.Recorder("request")};
};

TEST_F(VehicleHoldTest, LocalPlayerHoldRequestsCameraListenersAndFeedback) {
  Hold(false);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"camera", "listeners", "emitter", "hold",
                                                    "record", "after", "feedback"}));
  const auto& camera = machine_.calls()[0];
  EXPECT_EQ(camera.u32(3), kMachines + 11920);
  EXPECT_EQ(camera.u32(4), 19u);
  EXPECT_EQ(camera.u32(5), vehicle_);
  const auto& listeners = listeners_.calls()[0];
  EXPECT_EQ(listeners.u32(3), 0x82A66880u);
  EXPECT_EQ(listeners.u32(4), 4u);
  EXPECT_EQ(listeners.u32(5), 0xFFFFFFFFu);
  EXPECT_EQ(listeners.f[1], 0.75);
  EXPECT_EQ(emitter_.calls()[0].u32(3), vehicle_ + 6960);
  const auto& hold = hold_.calls()[0];
  EXPECT_EQ(hold.u32(3), vehicle_);
  EXPECT_EQ(hold.u32(4), 0x1234u);
  EXPECT_EQ(hold.u32(5), 0x77u);
  EXPECT_EQ(hold.u32(6), 0u);
  EXPECT_EQ(record_.calls()[0].u32(3), player_);
  EXPECT_EQ(record_.calls()[0].u32(4), 0x77u);
  EXPECT_EQ(after_.calls()[0].u32(3), vehicle_);
  const auto& fb = feedback_.calls()[0];
  EXPECT_EQ(fb.u32(3), 0x82846670u);
  EXPECT_EQ(fb.u32(4), 6u);
  EXPECT_EQ(fb.u32(5), 1u);
  EXPECT_EQ(fb.u32(10), 0xFFFFu);
  EXPECT_EQ(fb.f[1], 2.5);
  EXPECT_EQ(fb.f[2], 0.125);
  EXPECT_EQ(fb.f[3], 1.5);
  EXPECT_EQ(fb.f[4], 3.5);
  EXPECT_EQ(U8(vehicle_ + 627), 0x34u);
  EXPECT_EQ(U32(vehicle_ + 6820), 0u);
  EXPECT_EQ(U8(vehicle_ + 6612), 0u);
  EXPECT_EQ(U8(vehicle_ + 6614), 0u);
  for (uint32_t off : {6832u, 6836u, 6840u, 6848u, 6852u, 6856u, 6868u, 6872u, 6876u, 6884u})
    EXPECT_EQ(F32(vehicle_ + off), 0.125f) << off;
  EXPECT_EQ(F32(vehicle_ + 6844), -9.0f);  // fourth words of the vectors untouched
}

TEST_F(VehicleHoldTest, OtherParticipantIsHeldWithoutCameraListenersOrFeedback) {
  PlaceU32(player_ + 15328, 1);
  Hold(false);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"emitter", "hold", "record", "after"}));
  EXPECT_EQ(F32(vehicle_ + 6884), -9.0f);
  EXPECT_EQ(F32(vehicle_ + 6832), 0.125f);
}

TEST_F(VehicleHoldTest, HeldVehicleIsLeftAlone) {
  PlaceU8(vehicle_ + 599, 1);
  Hold(false);
  EXPECT_TRUE(order_.names.empty());
  EXPECT_EQ(U8(vehicle_ + 627), 0u);
  EXPECT_EQ(U32(vehicle_ + 6820), 7u);
}

TEST_F(VehicleHoldTest, ViewSettingDecidesTheRequest) {
  struct Case {
    uint32_t setting;
    uint8_t kind;
    bool request;
  };
  for (const Case& c : {Case{1, 5, true}, Case{2, 1, true}, Case{2, 5, false}, Case{3, 1, false},
                        Case{0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.setting << "/" << int(c.kind));
    const size_t before = request_.count();
    PlaceU32(kViewSetting, c.setting);
    PlaceU8(vehicle_ + 624, c.kind);
    PlaceU8(vehicle_ + 599, 0);
    Hold(false);
    EXPECT_EQ(request_.count() - before, c.request ? 1u : 0u);
  }
}

// The record check reads the vehicle's slot value in each player record and stops at the first
// that reaches C0; it runs only for a participant that is not a local player.
TEST_F(VehicleHoldTest, RecordCheckFlagsTheVehicle) {
  struct Case {
    const char* name;
    int32_t kind;
    int32_t count;
    float v0, v1;
    uint8_t flag;
  };
  const Case cases[] = {
      {"second record reaches", 1, 2, 0.0f, 0.125f, 1},
      {"first record reaches", 2, 2, 0.5f, 0.0f, 1},
      {"none reaches", 1, 2, 0.1f, -1.0f, 0},
      {"no records", 1, 0, 0.5f, 0.5f, 0},
      {"negative count", 1, -1, 0.5f, 0.5f, 0},
      {"local player", 0, 2, 0.5f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(player_ + 15328, static_cast<uint32_t>(c.kind));
    PlaceU8(player_ + 15480, 3);
    PlaceU32(kRecordCount, static_cast<uint32_t>(c.count));
    PlaceF32(kRecords + 14372 + 12, c.v0);
    PlaceF32(kRecords + 19200 + 14372 + 12, c.v1);
    PlaceU8(vehicle_ + 14656, 0);
    PlaceU8(vehicle_ + 599, 1);  // already held: the check still runs
    Hold(true);
    EXPECT_EQ(U8(vehicle_ + 14656), c.flag);
  }
  EXPECT_EQ(hold_.count(), 0u);
}

TEST_F(VehicleHoldTest, RecordCheckContinuesIntoTheHold) {
  Hold(true);
  ASSERT_EQ(hold_.count(), 1u);
  EXPECT_EQ(hold_.calls()[0].u32(4), 0x1234u);
  EXPECT_EQ(hold_.calls()[0].u32(5), 0x77u);
}

}  // namespace
