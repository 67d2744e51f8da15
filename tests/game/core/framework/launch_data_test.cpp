// The launch-data block: written before a relaunch, read back by the next run's start-up.
#include <gtest/gtest.h>

#include <vector>

#include "rex/kernel/launch.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kRelaunchBlock = 0x82A7E00C;
constexpr uint32_t kCarryOverArea = kRelaunchBlock + 260;
constexpr uint32_t kHasCarryOver = kRelaunchBlock + 400;
constexpr uint32_t kLanguageSetting = 0x82825BD0 + 48;
constexpr uint32_t kReceived = 0x828465E0 + 0x73BD0;
constexpr uint32_t kLanguageWord = 0x828465E0 + 0x73BD4;

class LaunchDataTest : public GuestTest {
 protected:
  LaunchDataTest() { rex::kernel::ClearLaunchData(); }
  ~LaunchDataTest() override { rex::kernel::ClearLaunchData(); }

  std::vector<uint8_t> Block() const { return rex::kernel::LaunchData(); }
  static uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
  }
  void Hand(const std::vector<uint8_t>& block) { rex::kernel::SetLaunchData(block); }

  // The carry-over record's two routines as their descriptions have them.
  GuestDouble area_{0x82222840, [](PPCContext& c, uint8_t* b) {
                      rex::StoreU32(b, c.r4.u32, c.r3.u32 + 260);
                      rex::StoreU32(b, c.r5.u32, 140);
                    }};
  GuestDouble take_{0x822224A0, [](PPCContext& c, uint8_t* b) {
                      rex::StoreU8(b, c.r3.u32 + 401, 1);
                      for (uint32_t i = 0; i < c.r5.u32; ++i) {
                        rex::StoreU8(b, c.r3.u32 + 260 + i, rex::LoadU8(b, c.r4.u32 + i));
                      }
                    }};
};

TEST_F(LaunchDataTest, WithoutACarryOverTheBlockIsTheLanguageSetting) {
  PlaceU8(kHasCarryOver, 0);
  PlaceU32(kLanguageSetting, 14);
  rex::ppc::Call(ctx, base(), sub_82114230);
  const std::vector<uint8_t> b = Block();
  ASSERT_EQ(b.size(), 12u);
  EXPECT_EQ(Word(b, 0), 1u);
  EXPECT_EQ(Word(b, 4), 4u);
  EXPECT_EQ(Word(b, 8), 14u);
  EXPECT_EQ(U32(kLanguageWord), 14u) << "the payload word is kept in the game object";
  EXPECT_EQ(area_.count(), 0u);
}

TEST_F(LaunchDataTest, WithACarryOverTheBlockIsItsArea) {
  PlaceU8(kHasCarryOver, 1);
  for (uint32_t i = 0; i < 140; ++i) PlaceU8(kCarryOverArea + i, uint8_t(i * 7 + 3));
  rex::ppc::Call(ctx, base(), sub_82114230);
  const std::vector<uint8_t> b = Block();
  ASSERT_EQ(b.size(), 148u);
  EXPECT_EQ(Word(b, 0), 0u);
  EXPECT_EQ(Word(b, 4), 140u);
  for (uint32_t i = 0; i < 140; ++i) ASSERT_EQ(b[8 + i], uint8_t(i * 7 + 3)) << i;
  ASSERT_EQ(area_.count(), 1u);
  EXPECT_EQ(area_.calls()[0].u32(3), kRelaunchBlock);
}

TEST_F(LaunchDataTest, TheNextRunAppliesTheBlockByKind) {
  // Nothing handed on: nothing changes.
  PlaceU8(kReceived, 0xAB);
  rex::ppc::Call(ctx, base(), sub_82114318);
  EXPECT_EQ(U8(kReceived), 0xAB);
  EXPECT_EQ(take_.count(), 0u);

  Hand({0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 9});
  rex::ppc::Call(ctx, base(), sub_82114318);
  EXPECT_EQ(U8(kReceived), 1);
  EXPECT_EQ(U32(kLanguageWord), 9u);

  std::vector<uint8_t> carry = {0, 0, 0, 0, 0, 0, 0, 140};
  for (uint32_t i = 0; i < 140; ++i) carry.push_back(uint8_t(255 - i));
  Hand(carry);
  rex::ppc::Call(ctx, base(), sub_82114318);
  ASSERT_EQ(take_.count(), 1u);
  EXPECT_EQ(take_.calls()[0].u32(3), kRelaunchBlock);
  EXPECT_EQ(take_.calls()[0].u32(5), 140u);
  EXPECT_EQ(U8(kRelaunchBlock + 401), 1);
  for (uint32_t i = 0; i < 140; ++i) ASSERT_EQ(U8(kCarryOverArea + i), uint8_t(255 - i)) << i;

  PlaceU8(kReceived, 0);
  Hand({0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 5});
  rex::ppc::Call(ctx, base(), sub_82114318);
  EXPECT_EQ(U8(kReceived), 0) << "another kind changes nothing";
  EXPECT_EQ(U32(kLanguageWord), 9u);
  EXPECT_EQ(take_.count(), 1u);
}

TEST_F(LaunchDataTest, AWrittenBlockIsReadBackByTheSameRoutines) {
  PlaceU8(kHasCarryOver, 0);
  PlaceU32(kLanguageSetting, 6);
  rex::ppc::Call(ctx, base(), sub_82114230);
  PlaceU32(kLanguageWord, 0);
  rex::ppc::Call(ctx, base(), sub_82114318);
  EXPECT_EQ(U8(kReceived), 1);
  EXPECT_EQ(U32(kLanguageWord), 6u);
}

}  // namespace
