// Speed control of a route record: the gap ahead and the reaction object choose the mode, the
// speed change by mode, and the contact scan over the two object lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRecords = 0x82AEED40, kTargets = 0x82AF3CA0, kObjects = 0x82ACF140;
constexpr uint8_t kNone = 255;

uint32_t Record(uint32_t i) { return kRecords + 80 * i; }
uint32_t Target(uint32_t i) { return kTargets + 80 * i; }
uint32_t Object(uint32_t k) { return kObjects + 512 * k; }

class SpeedTest : public GuestTest {
 protected:
  SpeedTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF64(0x8200F9C0, 0.25);   // Z
    PlaceF32(0x8200D098, -1.0f);  // KR
    PlaceF32(0x82044DEC, 2.0f);   // KS
    PlaceF32(0x82044E54, 0.5f);   // A1
    PlaceF32(0x820412B4, 0.1f);   // A2
    PlaceF32(0x8202C4DC, 0.75f);  // G
    PlaceF32(0x82044FA0, 1.0f);   // L
    PlaceF32(0x82044E50, 50.0f);  // R
    PlaceF32(0x820453D0, -3.0f);
    PlaceF32(0x8204502C, 3.0f);
    PlaceF32(0x8200FDEC, 0.5f);
    PlaceF32(0x820453CC, 0.25f);
    PlaceF32(0x820453C8, 0.125f);
    PlaceF32(0x82044FD8, 100.0f);
    PlaceF64(0x820453C0, 100.0);
    PlaceF32(0x8204509C, -100.0f);
    PlaceF64(0x820453B8, -100.0);
    PlaceU8(0x828BA571, 0);
    PlaceU8(0x82ABBF70 + 257168, 0);
    // Record 0 follows record 1 on path 4; both owned by objects 0 and 1.
    for (uint32_t i = 0; i < 2; ++i) {
      PlaceU8(Record(i) + 69, uint8_t(i));
      PlaceU8(Record(i) + 70, uint8_t(i));
      PlaceU8(Record(i) + 61, 4);
      PlaceU8(Record(i) + 71, 0);
      PlaceU8(Object(i) + 488, 0);
      PlaceU8(Object(i) + 487, 0);
    }
    PlaceVec3(Target(0) + 48, 0, 0, 0);
    PlaceVec3(Target(0) + 0, 0, 0, 1);  // side
    PlaceVec3(Target(1) + 48, 10, 0, 0);
    PlaceF32(Record(1) + 12, 2.0f);
    PlaceF32(Record(1) + 40, 4.0f);
    Reset();
  }
  void Reset() {
    const uint32_t a = Record(0);
    PlaceF32(a + 0, 10.0f);  // target speed 20
    PlaceF32(a + 8, 1.0f);
    PlaceF32(a + 16, 7.0f);
    PlaceF32(a + 20, 0.0f);
    PlaceF32(a + 40, 8.0f);
    PlaceU8(a + 60, kNone);
    PlaceU8(a + 64, 1);
    PlaceU8(a + 66, 1);
    PlaceU8(a + 67, kNone);
    PlaceU32(a + 52, 0);
  }
  void Run(uint32_t f1 = 0, uint32_t scan = 0, int32_t first = 0) {
    Call(ctx, base(), sub_82337F18, Record(0), first, f1, 0u, scan);
  }
};

// The gap to record 1 is (2 - 1) + 10 - 1 = 10 and allows speed 5 (below 8): mode 3. Object 5
// nearer than 10 takes over as mode 5.
TEST_F(SpeedTest, NearerReasonDecidesTheMode) {
  struct Case {
    float object_z;
    uint8_t object_path;
    uint8_t mode;
    float reaction, change;
    uint8_t reacts_to;
  } cases[] = {
      {-1, 4, 3, 10.0f, -2.25f, kNone},  // no reaction object
      {6, 4, 5, 5.0f, -3.0f, 5},         // d = 5: allows 4
      {11, 4, 3, 10.0f, -2.25f, 5},      // equal distances keep mode 3
      {6, 9, 3, 10.0f, -2.25f, kNone},   // another path, outside the lateral band: dropped
      {2, 9, 5, 1.0f, -5.4f, 5},         // another path but within the band
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object_z);
    Reset();
    if (c.object_z >= 0) {
      PlaceU8(Record(0) + 60, 5);
      PlaceVec3(Object(5) + 48, 0, 0, c.object_z);
      PlaceU8(Object(5) + 94, c.object_path);
      PlaceU8(Object(5) + 492, 0);
    }
    Run();
    EXPECT_EQ(U8(Record(0) + 66), c.mode);
    EXPECT_EQ(F32(Record(0) + 16), c.reaction);
    EXPECT_FLOAT_EQ(F32(Record(0) + 20), c.change);
    EXPECT_EQ(U8(Record(0) + 60), c.reacts_to);
    EXPECT_EQ(F32(Record(0) + 4), 10.0f);
  }
}

TEST_F(SpeedTest, ModesAndTheirSpeedChange) {
  struct Case {
    uint8_t mode, flags;
    float reaction;
    float change;
  } cases[] = {
      {2, 0, 30.0f, 0.25f},   // 30 x 0.5 - 8 = 7, non-negative: Z
      {2, 0, 10.0f, -3.0f},   // 5 - 8
      {6, 0, 7.0f, 1.5f},     // (20 x 0.5 - 8) x 0.75
      {7, 0, 7.0f, -2.25f},   // (20 x 0.25 - 8) x 0.75
      {7, 4, 7.0f, -0.375f},  // gain of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    Reset();
    PlaceU8(Record(0) + 64, kNone);
    PlaceU8(Record(0) + 66, c.mode);
    PlaceU8(Record(0) + 71, c.flags);
    PlaceF32(Record(0) + 16, c.reaction);
    Run();
    EXPECT_EQ(U8(Record(0) + 66), c.mode) << "kept";
    EXPECT_EQ(F32(Record(0) + 20), c.change);
  }
}

TEST_F(SpeedTest, FreeRunningWithChoiceAndClamp) {
  GuestDouble choice{0x8232A350, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 200.0); }};
  PlaceU8(Record(0) + 64, kNone);
  Run();
  EXPECT_EQ(F32(Record(0) + 20), 12.0f);
  EXPECT_EQ(U8(Record(0) + 66), 1u);
  EXPECT_EQ(F32(Record(0) + 16), -1.0f);
  EXPECT_EQ(choice.count(), 0u);
  PlaceU8(Record(0) + 67, 2);
  PlaceU32(Record(0) + 52, 0x1234);
  Run();
  EXPECT_EQ(F32(Record(0) + 20), 100.0f) << "12 + 200 clamped";
  ASSERT_EQ(choice.count(), 1u);
  // The negative gap is replaced by Z.
  PlaceU8(Record(0) + 64, 1);
  PlaceF32(Record(0) + 8, 30.0f);
  Run();
  EXPECT_EQ(F32(Record(0) + 4), 0.25f);
}

TEST_F(SpeedTest, InactiveAndBusyOwners) {
  PlaceU8(Record(0) + 66, 0);
  PlaceF32(Record(0) + 20, 9.0f);
  Run();
  EXPECT_EQ(F32(Record(0) + 20), 9.0f);
  PlaceU8(Record(0) + 66, 3);
  PlaceU8(Object(0) + 488, 4);
  Run();
  EXPECT_EQ(F32(Record(0) + 20), 12.0f);
  EXPECT_EQ(U8(Record(0) + 66), 3u) << "mode kept";
  PlaceU8(Object(0) + 487, 8);  // kind 8: the reset and the mode's change, without the gap
  Run(0, 1);
  EXPECT_EQ(U8(Record(0) + 66), 1u);
  EXPECT_EQ(F32(Record(0) + 20), 12.0f);
}

TEST_F(SpeedTest, ContactScanStopsAtTheFirstContact) {
  PlaceU8(Record(0) + 64, kNone);
  std::vector<uint32_t> offered;
  uint32_t contact_at = 1;
  GuestDouble contact{0x82332558, [&](PPCContext& c, uint8_t*) {
                        offered.push_back(c.r6.u32);
                        SetResult(c, offered.size() == contact_at ? 0x100 + 1 : 0x100);
                      }};
  const uint32_t q0 = Alloc(8192), q1 = Alloc(8192), data = Alloc(8192);
  for (uint32_t q : {q0, q1}) PlaceU32(q + 6496, data);
  PlaceF32(data + 7480, 3.5f);
  PlaceU32(0x82CC7FB8, q0);
  PlaceU32(0x82CC7FB8 + 4, q1);
  PlaceU32(0x82CDFFE8, 0);
  contact_at = 1;
  Run(1, 1, 2);
  EXPECT_EQ(offered, (std::vector<uint32_t>{q0})) << "stopped after the first contact";
  const auto& call = contact.calls()[0];
  EXPECT_EQ(call.u32(3), Record(0));
  EXPECT_EQ(call.u32(4), Object(0));
  EXPECT_EQ(call.u32(5), Target(0));
  EXPECT_EQ(call.u32(7), q0 + 6416);
  EXPECT_EQ(call.u32(9), 1u);
  EXPECT_EQ(call.f[1], 3.5);
  offered.clear();
  contact_at = 99;
  Run(1, 1, 2);
  EXPECT_EQ(offered, (std::vector<uint32_t>{q0, q1}));
  offered.clear();
  Run(1, 0, 2);
  EXPECT_TRUE(offered.empty()) << "no scan flag";
}

}  // namespace
