// The replay manager: requests by kind, fetch and publish, the per-entry report, the sort mode
// and the per-frame work.
#include "game/core/main_loop/replay_manager.h"

#include <gtest/gtest.h>

#include "game/core/main_loop/storage_fixture.h"

namespace {

using namespace core_test;

constexpr uint32_t X = replay::kReplayManager;
constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t SW = G + 0x738A0;  // the sign-in watcher
constexpr uint32_t kOperationCallback = 0x82500100;
constexpr uint32_t kCompletion = 0x82500200;

class ReplayTest : public StorageTest {
 protected:
  ReplayTest() {
    Quiet({0x82208250, 0x822299A0,         0x8222C9F8, 0x8236E9A0, 0x82228C60, 0x82222220,
           0x8222FAD8, 0x82360F10,         0x82364000, 0x82112610, 0x82109A70, 0x8210D818,
           0x821095B0, 0x8215FFB0,         0x82112520, 0x82113340, 0x821091E8, 0x8222DF00,
           0x821099B0, kOperationCallback, kCompletion});
    slots = Alloc(4 * 0x4000);
    PlaceU32(X + 0x2F68, slots);
    PlaceU32(X + 0x34D4, kOperationCallback);
    PlaceU32(X + 0x34D8, 0x77);
    // The request table: entry k points at a mode array {k + 10, ...}.
    for (uint32_t k = 0; k <= 8; ++k) {
      const uint32_t modes = Alloc(16);
      PlaceU32(modes, k + 10);
      PlaceU32(0x825E7E60 + 8 * k, modes);
      PlaceU32(0x825E7E64 + 8 * k, 1);
    }
  }
  void Request(uint32_t kind, uint32_t name = 0) {
    ctx.r3.u64 = X;
    ctx.r4.u64 = kind;
    ctx.r5.u64 = 0x82501000;
    ctx.r6.u64 = 0x1234;
    ctx.r7.u64 = name;
    ctx.r8.u64 = 1;
    sub_8211F830(ctx, base());
  }
  uint32_t slots = 0;
};

TEST_F(ReplayTest, RequestsStartTheirOperationsByKind) {
  PlaceU8(SW + 0xDB, 3);
  Request(2);
  ASSERT_EQ(Calls(0x822299A0).size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + X + 0x2CF0), "");
  EXPECT_EQ(Calls(0x822299A0)[0].u32(7), X + 0x2CF0);
  EXPECT_EQ(U32(X + 0x2CDC), 12u) << "sort mode of kind 2";
  EXPECT_EQ(U32(X + 0x3494), 0x825E7E60u + 16);
  EXPECT_EQ(Calls(kOperationCallback).back().u32(3), 2u);

  const uint32_t name = Alloc(64);
  PlaceBytes(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 27);
  Request(6, name);
  ASSERT_EQ(Calls(0x8222C9F8).size(), 1u);
  EXPECT_EQ(Calls(0x8222C9F8)[0].u32(6), X + 0x34E4);
  EXPECT_EQ(Calls(0x8222C9F8)[0].u32(8), name) << "the name as given";
  EXPECT_EQ(Calls(0x8222C9F8)[0].u32(9), 0x8211C978u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + X + 0x2F08), 16),
            "ABCDEFGHIJKLMNOP");

  Request(0);
  EXPECT_EQ(Calls(kOperationCallback).back().u32(3), 1u);
  EXPECT_EQ(Calls(0x82208250)[0].u32(6), 0u);
  Request(8);
  EXPECT_EQ(U32(X + 0x2CD4), 4u);

  const size_t before = Calls(kOperationCallback).size();
  Request(9);
  EXPECT_EQ(U32(X + 0x2CD8), 9u);
  EXPECT_EQ(Calls(kOperationCallback).size(), before) << "a kind above 8 starts nothing";
  EXPECT_EQ(U32(X + 0x34DC), 0u) << "the login's callback is untouched";
}

TEST_F(ReplayTest, SecondUsersRecordIsPassedForUserThree) {
  PlaceU8(SW + 0xDB, 3);
  Quiet({0x8211F330});
  Request(2);
  EXPECT_EQ(Calls(0x8211F330)[0].u32(4), SW + 0x2A + 144);
}

TEST_F(ReplayTest, LoginAlwaysFetchesIntoTheLoginList) {
  ctx.r3.u64 = X;
  ctx.r4.u64 = Alloc(16);
  ctx.r5.u64 = 0x822212C0;
  ctx.r6.u64 = 0x4444;
  sub_8211F448(ctx, base());
  EXPECT_EQ(Calls(0x8222C9F8)[0].u32(6), X + 0x3880);
  EXPECT_EQ(Calls(0x8222C9F8)[0].u32(9), 0x821199E0u);
  EXPECT_EQ(U32(X + 0x34E0), 0x4444u);
}

TEST_F(ReplayTest, FailedFetchIsReplacedByAnEmptyRecordAndPublishesNothing) {
  for (uint32_t i = 0; i < 924; i += 4) PlaceU32(X + 0x34E4 + i, 0x01020304);
  ctx.r3.u64 = 5;
  ctx.r5.u64 = X;
  sub_8211C978(ctx, base());
  EXPECT_EQ(U16(X + 0x34E4), 5);
  EXPECT_EQ(U32(X + 0x34E4 + 920), 0u);
  EXPECT_EQ(U8(X + 0x3488), 1);
  EXPECT_EQ(Calls(0x8222FAD8).size(), 0u);
  EXPECT_EQ(Calls(0x82228C60).size(), 0u);
}

TEST_F(ReplayTest, PublishHandsEveryEntryAndFillsTheUploadRecord) {
  const uint32_t list = X + 0x3880;
  PlaceU16(list, 5);
  PlaceU8(list + 2, 2);
  PlaceU8(list + 4 + 184 + 53, 0xFE);
  rex::StoreU64(base(), 0x82CDFFD8, 0x1122334455667788ull);
  ctx.r3.u64 = X;
  ctx.r4.u64 = list;
  sub_8211C808(ctx, base());
  ASSERT_EQ(Calls(0x82222220).size(), 2u);
  EXPECT_EQ(Calls(0x82222220)[1].u32(4), list + 4 + 184 + 36);
  EXPECT_EQ(static_cast<int64_t>(Calls(0x82222220)[1].arg(5)), -2);
  EXPECT_EQ(U32(slots + 12544), 4u);
  EXPECT_EQ(U32(slots + 12440), 27u);
  EXPECT_EQ(rex::LoadU64(base(), slots + 12448), 0x1122334455667788ull);
  ASSERT_EQ(Calls(0x8222FAD8).size(), 1u);
  EXPECT_EQ(Calls(0x8222FAD8)[0].u32(5), 0x82119AC8u);
}

TEST_F(ReplayTest, ReportFillsAPreparedSlotAndRefreshesAFilledOne) {
  const uint32_t entry = Alloc(64);
  PlaceBytes(entry + 0x24, "OWNER", 6);
  PlaceU8(entry + 0x35, 9);
  PlaceU32(slots + 0x3100, 4);
  PlaceU32(slots + 0x3098, 27);
  Returns(0x82109A70, 1);
  rex::StoreU64(base(), SW + 0x20, 99);  // the current user's id differs from the owner's
  auto report = [&](uint32_t ok, uint32_t last) {
    ctx.r3.u64 = ok;
    ctx.r4.u64 = last;
    ctx.r5.u64 = 0xAAAA0000;
    ctx.r6.u64 = Alloc(16);
    ctx.r7.u64 = entry;
    ctx.r8.u64 = 0x12345;
    ctx.r9.u64 = X;
    sub_82119AC8(ctx, base());
    return ctx.r3.u32;
  };
  EXPECT_EQ(report(1, 0), slots + 0x4000);
  EXPECT_EQ(U32(X + 0x2F6C), 1u);
  EXPECT_EQ(U8(slots + 0x310B) & 1, 1);
  EXPECT_EQ(U8(slots + 0x310A), 9);
  EXPECT_EQ(U16(slots + 0x3108), 0x2345);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + slots + 0x30AC), "OWNER");

  // The next slot is not prepared: refreshed only when the kind allows it.
  Returns(0x821091E8, 1);
  EXPECT_EQ(report(1, 1), slots + 0x8000);
  EXPECT_EQ(U8(slots + 0x4000 + 0x310B), 4);
  EXPECT_EQ(U32(X + 0x2F6C), 2u);
  EXPECT_EQ(U32(X + 0x2CD4), 1u);
  EXPECT_EQ(Calls(kOperationCallback).back().u32(3), 0u);
  EXPECT_EQ(U8(X + 0x3488), 1);

  PlaceU32(X + 0x2CD8, 5);
  EXPECT_EQ(report(0, 0), 0xAAAA0000u) << "a failed report keeps the slot";
  EXPECT_EQ(Calls(0x82113340).size(), 1u);
}

TEST_F(ReplayTest, SortModeWrapsAndSingleModeRefuses) {
  const uint32_t modes = Alloc(16);
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(modes + 4 * i, 20 + i);
  const uint32_t entry = Alloc(8);
  PlaceU32(entry, modes);
  PlaceU32(entry + 4, 3);
  PlaceU32(X + 0x3494, entry);
  auto change = [&](uint32_t next) {
    ctx.r3.u64 = X;
    ctx.r4.u64 = next;
    sub_82119940(ctx, base());
    return ctx.r3.u32;
  };
  PlaceU32(X + 0x3498, 2);
  EXPECT_EQ(change(1), 1u);
  EXPECT_EQ(U32(X + 0x3498), 0u);
  EXPECT_EQ(U32(X + 0x2CDC), 20u);
  EXPECT_EQ(change(0), 1u);
  EXPECT_EQ(U32(X + 0x3498), 2u);
  PlaceU32(entry + 4, 1);
  const size_t orders = Calls(0x82112610).size();
  EXPECT_EQ(change(1), 0u);
  EXPECT_EQ(Calls(0x82112610).size(), orders);
}

TEST_F(ReplayTest, FrameWorkDoesNothingWhileInactiveAndCallsTheCompletionOnce) {
  PlaceU8(X + 0x348A, 1);
  PlaceU32(X + 0x34C4, kCompletion);
  PlaceU32(X + 0x3030, 7);
  ctx.r3.u64 = X;
  sub_8211F620(ctx, base());
  EXPECT_EQ(Calls(kCompletion).size(), 0u);
  EXPECT_EQ(Calls(0x8222DF00).size(), 0u);

  PlaceU8(X + 0x3489, 1);
  PlaceU32(X + 0x2F70, 3);
  PlaceU32(X + 0x3490, 1);
  ctx.r3.u64 = X;
  sub_8211F620(ctx, base());
  ASSERT_EQ(Calls(kCompletion).size(), 1u);
  EXPECT_EQ(Calls(kCompletion)[0].u32(3), 3u);
  EXPECT_EQ(Calls(kCompletion)[0].u32(4), 0u) << "failed";
  EXPECT_EQ(U32(X + 0x34C4), 0u);
  EXPECT_EQ(U32(X + 0x3034), 7u);
  EXPECT_EQ(U32(X + 0x3030), 0u);
  PlaceU8(X + 0x348A, 1);
  ctx.r3.u64 = X;
  sub_8211F620(ctx, base());
  EXPECT_EQ(Calls(kCompletion).size(), 1u);
}

TEST_F(ReplayTest, RefreshClearsTheStoreFlagOfAnEntryWhoseNameDiffers) {
  PlaceU8(X + 0x3489, 1);
  PlaceU8(X + 0x3488, 1);
  PlaceU32(X + 0x2F6C, 2);
  PlaceBytes(slots + 0x306C, "NAME", 5);
  PlaceBytes(slots + 0x4000 + 0x306C, "NAME", 5);
  PlaceU8(slots + 0x310B, 1);
  PlaceU8(slots + 0x4000 + 0x310B, 0);
  const uint32_t stored = Alloc(16);
  PlaceBytes(stored, "NAMF", 5);
  const uint32_t same = Alloc(16);
  PlaceBytes(same, "NAME", 5);
  On(0x821099B0,
     [&](PPCContext& c, uint8_t*) { c.r3.u64 = c.r6.u32 == slots + 0x306C ? stored : same; });
  ctx.r3.u64 = X;
  sub_8211F620(ctx, base());
  EXPECT_EQ(U8(slots + 0x310B) & 1, 0);
  EXPECT_EQ(U8(slots + 0x4000 + 0x310B) & 1, 1);
}

TEST_F(ReplayTest, ActionAboveEightOnlyRecordsItsFields) {
  PlaceU32(X + 0x2F18 + 4, 1);
  ctx.r3.u64 = X;
  ctx.r4.u64 = 1;
  ctx.r5.u64 = 9;
  ctx.r6.u64 = kCompletion;
  ctx.r7.u64 = 5;
  sub_8211C090(ctx, base());
  EXPECT_EQ(U32(X + 0x3480), 1u);
  EXPECT_EQ(U32(X + 0x2F70), 9u);
  EXPECT_EQ(U32(X + 0x34C4), kCompletion);
  EXPECT_EQ(Calls(kOperationCallback).size(), 0u);
}

TEST_F(ReplayTest, ModeEndAfterAContentSave) {
  Quiet({0x82109240, 0x82109548, 0x82113100});
  PlaceU8(S + 1424, 1);
  PlaceU32(X + 0x2F70, 4);
  ctx.r3.u64 = X;
  sub_82119E48(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(U8(X + 0x348B), 1);
  EXPECT_EQ(Calls(0x82109548).size(), 1u);
  PlaceU32(X + 0x2F70, 5);
  PlaceU32(X + 0x3480, 2);
  ctx.r3.u64 = X;
  sub_82119E48(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 1u);
  EXPECT_EQ(Calls(0x82113100)[0].u32(4), 2u);
  PlaceU8(S + 1424, 0);
  PlaceU32(X + 0x2F70, 5);
  ctx.r3.u64 = X;
  sub_82119E48(ctx, base());
  EXPECT_EQ(Calls(0x82113100).size(), 1u) << "nothing removed after a failed save";
}

}  // namespace
