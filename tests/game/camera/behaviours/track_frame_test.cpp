// The track frame behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine0 = 0x82873940;
constexpr uint32_t kMachine1 = kMachine0 + 11920;

class TrackFrameTest : public GuestTest {
 protected:
  TrackFrameTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200D098, 0.5f);  // side scale
    PlaceF32(0x8201342C, 3.0f);  // forward offset
    PlaceF32(0x8200F9A8, 4.0f);  // target ahead
    PlaceF32(0x8202C4D4, 0.5f);  // target below
    PlaceF32(0x8202C4E8, 0.375f);
    PlaceF32(0x8203E584, 1.5f);
    const uint32_t rows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
    for (uint32_t r : rows) PlaceVec3(r, 9, 9, 9);
    PlaceU32(kMachine0 + 11892, 0);
    PlaceU32(kMachine1 + 11892, 1);
    b = Alloc(144);
    object = Alloc(7000);
    position = Alloc(64);
    race = Alloc(15200);
    PlaceU32(b + 4, kMachine1);
    PlaceU32(b + 128, object);
    PlaceF32(object + 468, 1.5f);
    PlaceU32(object + 516, position);
    PlaceVec3(position + 48, 10, 20, 30);
    PlaceU32(position + 60, 0xAB);
    PlaceU32(object + 6912, race);
    PlaceU8(race + 15124 + 41, 2);
  }
  uint32_t b = 0, object = 0, position = 0, race = 0;
  GuestDouble common_enter{0x820FC018};
  GuestDouble empty{0x8212BB98};
  GuestDouble along{0x820A8B20, [this](PPCContext& c, uint8_t* m) {
                      EXPECT_EQ(c.r3.u32, race + 15124 + 16);
                      rex::StoreVec3(m, c.r4.u32, {0, 0, 2});
                    }};
  GuestDouble across{0x820A9340, [this](PPCContext& c, uint8_t* m) {
                       EXPECT_EQ(c.r3.u32, race + 15124 + 16);
                       rex::StoreVec3(m, c.r4.u32, {2, 0, 0});
                     }};
  GuestDouble hook{0x82280BE8, [this](PPCContext& c, uint8_t* m) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 1u);
                     EXPECT_EQ(c.r5.u32, b + 32);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32), 1.5f);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32 + 8), 0.5f);
                     EXPECT_EQ(rex::LoadF32(m, c.r7.u32), 0.375f);
                     EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 8), 1.0f);
                     EXPECT_EQ(rex::LoadU32(m, kMachine1 + 1304), b);
                     SetResult(c, 0x82B00040);
                   }};
};

TEST_F(TrackFrameTest, EnterPlacesViewPointAndTargetFromTheTracksFrame) {
  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine1 + 2736;
  sub_822EFD40(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  // Forward +z, up +y: P = 3 forward + 2.5 up; T = position + P - 4 forward - 0.5 up.
  EXPECT_EQ(F32(b + 96), 0.0f);
  EXPECT_EQ(F32(b + 100), 2.5f);
  EXPECT_EQ(F32(b + 104), 3.0f);
  EXPECT_EQ(F32(b + 112), 10.0f);
  EXPECT_EQ(F32(b + 116), 22.0f);
  EXPECT_EQ(F32(b + 120), 29.0f);
  EXPECT_EQ(U32(b + 124), 0xABu);
  EXPECT_EQ(U32(kMachine1 + 1300), 0x82B00040u);
  EXPECT_EQ(U8(b + 9), 0u);
  EXPECT_EQ(hook.count(), 1u);
}

TEST_F(TrackFrameTest, SetUpLeaveAndTearDownForgetTheObject) {
  GuestDouble common{0x822E6A78};
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine1;
  sub_822EFC90(ctx, base());
  EXPECT_EQ(U32(b + 128), 0u);

  GuestDouble release{0x822D9E80};
  PlaceU32(b + 128, object);
  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F0A18(ctx, base());
  EXPECT_EQ(U32(b + 128), 0u);
  EXPECT_EQ(U8(b + 9), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kMachine1);
  EXPECT_EQ(release.calls()[0].u32(4), b);

  const uint32_t table = Alloc(64);
  PlaceU32(b, table);
  PlaceU32(table + 32, 0x82400000);
  GuestDouble slot8{0x82400000};
  for (uint32_t machine : {kMachine1, kMachine0}) {
    PlaceU32(b + 4, machine);
    PlaceU32(b + 128, object);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822EFCC8(ctx, base());
    EXPECT_EQ(U32(b + 128), 0u);
  }
  ASSERT_EQ(slot8.count(), 1u) << "only on player 0's machine";
  EXPECT_EQ(slot8.calls()[0].u32(3), b);
}

TEST_F(TrackFrameTest, LeaveReleasesTheHookBeforeForgettingTheObject) {
  for (uint32_t i = 0; i < 144; ++i) PlaceU8(b + i, 0xA5);
  PlaceU32(b + 4, kMachine1);
  PlaceU32(b + 128, object);
  CallOrder order;
  std::vector<uint32_t> seen;  // +9 and +128 as the release finds them
  GuestDouble common(0x8212BB98, order.Recorder("common leave"));
  GuestDouble release(0x822D9E80, order.Recorder("release", [&](PPCContext&, uint8_t*) {
    seen = {U8(b + 9), U32(b + 128)};
  }));
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F0A18(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"common leave", "release"}));
  EXPECT_EQ(common.calls()[0].u32(3), b);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, object}));
  EXPECT_EQ(U32(b + 128), 0u);
  EXPECT_EQ(U8(b + 8), 0xA5);
  EXPECT_EQ(U8(b + 10), 0xA5);
  EXPECT_EQ(U32(b + 124), 0xA5A5A5A5u);
  EXPECT_EQ(U32(b + 132), 0xA5A5A5A5u);
}

}  // namespace
