// The profile save writer, checked by a round trip through the loader, and the unlock frontiers.
#include <gtest/gtest.h>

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

constexpr uint32_t S = 0x8281FA78;
constexpr uint32_t kAwardTable = 0x825E70B0;

class ProfileWriterTest : public GuestTest {
 protected:
  ProfileWriterTest() {
    save = Alloc(6944);
    PlaceU32(S + 1248, save);
  }
  uint32_t save = 0;
};

TEST_F(ProfileWriterTest, TheSaveBlockLoadsBackIntoTheSameState) {
  // A state with distinct values everywhere the block keeps.
  PlaceU32(S + 4, 3);
  PlaceU32(S + 1012, 41);
  PlaceU32(S + 1008, 5);
  const int8_t grades[5] = {-1, 0, 3, 3, 1}, ratings[5] = {4, -1, 2, 0, 4};
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceU8(S + 448 + i, static_cast<uint8_t>(grades[i]));
    PlaceU8(S + 723 + i, static_cast<uint8_t>(ratings[i]));
  }
  for (uint32_t i = 0; i < 13; ++i) PlaceU32(S + 396 + 4 * i, 0x100 + i);
  PlaceU16(S + 998, 0x1234);
  PlaceU16(S + 1000, 0x5678);
  for (uint32_t k = 0; k < 4; ++k) PlaceU8(S + 1002 + k, static_cast<uint8_t>(0xA0 + k));
  PlaceU8(S + 1242, 1);
  PlaceU8(S + 1243, 0);
  PlaceU32(S + 6576, 0xCAFE);
  PlaceU32(S + 6580, 0xBEEF);
  for (uint32_t k = 0; k < 11; ++k) PlaceU8(kAwardTable + 24 * k + 16, k % 3 == 0 ? 7 : 0);
  for (uint32_t i = 0; i < 8; ++i) PlaceU8(S + 272 + i, i % 2);
  for (uint32_t b = 0; b < 64; ++b) PlaceU8(S + 280 + b, b % 5 == 0 ? 0x02 : 0x05);
  for (uint32_t b = 0; b < 24; ++b) PlaceU8(S + 345 + b, b % 4 == 0 ? 9 : 0);
  PlaceU8(S + 344, 0);
  PlaceU8(S + 393, 0);

  // The list rebuilders keep the block's lists; the rating word is fixed here.
  CallOrder order;
  GuestDouble rebuild(0x820FB5B0, order.Recorder("items"));
  GuestDouble awards(0x820FDFE0, order.Recorder("awards"));
  GuestDouble rewards(0x820FE0A0, order.Recorder("rewards"));
  GuestDouble rating(0x820FEF60, [](PPCContext& x, uint8_t*) { SetResult(x, 0x7777); });
  for (uint32_t i = 0; i < 275; ++i) {
    PlaceU8(save + 140 + i, 0x5A);
    PlaceU8(save + 415 + i, 0x5A);
  }
  Call(ctx, base(), sub_820FFCA0, S);
  EXPECT_EQ(order.names, (std::vector<std::string>{"items", "awards", "rewards"}));
  EXPECT_EQ(rebuild.calls()[0].u32(3), save);
  EXPECT_EQ(rating.calls()[0].u32(3), S);
  EXPECT_EQ(U32(save + 64), 3u);
  EXPECT_EQ(U32(save + 68), 41u);
  EXPECT_EQ(U32(save + 72), 2u) << "first states equal to 3";
  EXPECT_EQ(U32(save + 76), 0x7777u);
  EXPECT_EQ(U32(save + 692), 5u);
  EXPECT_EQ(U8(save + 140 + 5), 0x5A) << "only the listed keys' states are written";
  EXPECT_EQ(U8(save + 704 + 0), 1);
  EXPECT_EQ(U8(save + 704 + 1), 0) << "only bit 1 of an item byte counts";

  // Wipe what the loader restores, and load.
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceU8(S + 448 + i, 0x33);
    PlaceU8(S + 723 + i, 0x33);
  }
  for (uint32_t i = 0; i < 13; ++i) PlaceU32(S + 396 + 4 * i, 0);
  PlaceU16(S + 998, 0);
  PlaceU16(S + 1000, 0);
  for (uint32_t k = 0; k < 4; ++k) PlaceU8(S + 1002 + k, 0);
  PlaceU8(S + 1242, 0);
  PlaceU8(S + 1243, 1);
  PlaceU32(S + 6576, 0);
  PlaceU32(S + 6580, 0);
  for (uint32_t k = 0; k < 11; ++k) PlaceU8(kAwardTable + 24 * k + 16, 5);
  for (uint32_t b = 0; b < 24; ++b) PlaceU8(S + 345 + b, 0x44);
  GuestDouble refresh(0x821004B0);
  GuestDouble options(0x821F8290);
  Call(ctx, base(), sub_82101220, S, save);

  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(static_cast<int8_t>(U8(S + 448 + i)), grades[i]) << i;
    EXPECT_EQ(static_cast<int8_t>(U8(S + 723 + i)), ratings[i]) << i;
  }
  for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(U32(S + 396 + 4 * i), 0x100 + i);
  EXPECT_EQ(U16(S + 998), 0x1234);
  EXPECT_EQ(U16(S + 1000), 0x5678);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(U8(S + 1002 + k), 0xA0 + k);
  EXPECT_EQ(U8(S + 1242), 1);
  EXPECT_EQ(U8(S + 1243), 0);
  EXPECT_EQ(U32(S + 6576), 0xCAFEu);
  EXPECT_EQ(U32(S + 6580), 0xBEEFu);
  for (uint32_t k = 0; k < 11; ++k)
    EXPECT_EQ(U8(kAwardTable + 24 * k + 16), k % 3 == 0 ? 1 : 0) << k;
  for (uint32_t b = 0; b < 64; ++b)
    EXPECT_EQ(U8(S + 280 + b), b % 5 == 0 ? 0x07 : 0x00) << "item " << b;
  for (uint32_t b = 0; b < 24; ++b) EXPECT_EQ(U8(S + 345 + b), b % 4 == 0 ? 1 : 0) << b;
}

TEST_F(ProfileWriterTest, OverrideBytesWriteWholeRows) {
  for (uint32_t b = 272; b < 394; ++b) PlaceU8(S + b, 0);
  PlaceU32(S + 1008, 0);
  GuestDouble rebuild(0x820FB5B0);
  GuestDouble awards(0x820FDFE0);
  GuestDouble rewards(0x820FE0A0);
  GuestDouble rating(0x820FEF60);
  for (uint8_t all_rows : {0, 1}) {
    for (uint8_t all_unlocks : {0, 1}) {
      PlaceU8(S + 344, all_rows);
      PlaceU8(S + 393, all_unlocks);
      Call(ctx, base(), sub_820FFCA0, S);
      for (uint32_t b = 0; b < 72; ++b) EXPECT_EQ(U8(save + 696 + b), all_rows) << b;
      for (uint32_t b = 0; b < 24; ++b) EXPECT_EQ(U8(save + 768 + b), all_unlocks) << b;
    }
  }
}

class FrontierTest : public GuestTest {
 protected:
  FrontierTest() {
    catalogue = Alloc(32);
    group = Alloc(40);
    levels = Alloc(24 * 3);
    items = Alloc(72 * 16);
    save = Alloc(6944);
    PlaceU32(0x82879680, catalogue);
    PlaceU32(catalogue + 4, group);
    PlaceU32(catalogue + 8, 1);
    PlaceU32(catalogue + 12, levels);
    PlaceU32(group, items);
    PlaceU32(group + 4, 0);
    PlaceU32(levels + 4, 6);       // level 0: base 6
    PlaceU32(levels + 24 + 4, 4);  // level 1: base 4
    PlaceU32(S + 1248, save);
    PlaceU32(save + 692, 0);
    for (uint32_t k = 0; k < 32; ++k) PlaceU32(S + 16 + 4 * k, 0x1000 + k);
  }
  // An item of level and kind with an unlock offset; completed items are listed with state 1.
  void Item(int32_t level, int32_t kind, int32_t offset, bool completed, bool hidden = false) {
    const uint32_t n = U32(group + 4);
    const uint32_t item = items + 72 * n;
    rex::StoreU64(base(), item + 24, 0x100 + n);
    PlaceU32(item + 32, static_cast<uint32_t>(kind));
    PlaceU32(item + 36, static_cast<uint32_t>(offset));
    PlaceU32(item + 40, static_cast<uint32_t>(level));
    PlaceU32(item + 64, hidden ? 8 : 0);
    PlaceU32(group + 4, n + 1);
    if (completed) {
      const uint32_t i = U32(save + 692);
      rex::StoreU64(base(), save + 792 + 8 * i, 0x100 + n);
      PlaceU8(S + 448 + i, 1);
      PlaceU32(save + 692, i + 1);
    }
  }
  int32_t Run(int32_t level, uint32_t index) {
    PlaceU32(S + 4, static_cast<uint32_t>(level));
    Call(ctx, base(), sub_820FD848, S);
    return static_cast<int32_t>(U32(S + 16 + 4 * index));
  }
  uint32_t catalogue = 0, group = 0, levels = 0, items = 0, save = 0;
};

TEST_F(FrontierTest, NoCompletedItemGivesMinusOne) {
  Item(0, 1, 2, false);
  EXPECT_EQ(Run(0, 0), -1);
  EXPECT_EQ(U32(S + 144), 0x1000u) << "the old frontier is kept";
  EXPECT_EQ(U32(S + 16 + 64), 0xFFFFFFFFu) << "second class";
  EXPECT_EQ(U32(S + 208), 0x1010u);
  EXPECT_EQ(U32(S + 16 + 4), 0x1001u) << "levels above the current one are left";
}

TEST_F(FrontierTest, TheFrontierClimbsToTheNextThreshold) {
  // Level 0, base 6: thresholds offset 4 -> 1, offset 2 -> 3, offset 0 -> 5.
  Item(0, 1, 4, true);
  Item(0, 1, 2, false);
  Item(0, 1, 0, false);
  Item(0, 2, 3, true);         // second class: threshold 2; nothing above: climbs to the base
  Item(0, 1, 1, false, true);  // hidden: threshold 4 does not stop the climb
  EXPECT_EQ(Run(0, 0), 3);
  EXPECT_EQ(U32(S + 16 + 64), 6u);
}

TEST_F(FrontierTest, HighestCompletedThresholdCounts) {
  Item(1, 1, 3, true);   // base 4: threshold 0
  Item(1, 1, 0, true);   // threshold 3
  Item(1, 1, -1, true);  // threshold -1
  EXPECT_EQ(Run(1, 1), 4) << "from 3 nothing is above: up to the base";
  Item(1, 1, -1, false);
  PlaceU32(group + 4, 2);
  PlaceU32(save + 692, 1);  // only the threshold-0 item completed
  EXPECT_EQ(Run(1, 1), 3) << "from 0 the next threshold is 3";
  EXPECT_EQ(Run(-1, 1), 3) << "a negative level changes nothing";
}

TEST_F(FrontierTest, NothingAboveTheHighestClimbsToTheBase) {
  PlaceU32(levels + 4, 2);
  Item(0, 1, -3, false);  // needs no frontier: never a step of the climb
  Item(0, 1, 0, true);    // threshold 1
  EXPECT_EQ(Run(0, 0), 2);
}

}  // namespace
