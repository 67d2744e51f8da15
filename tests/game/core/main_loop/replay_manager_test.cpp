// The replay manager: requests by kind, fetch and publish, the per-entry report, the sort mode
// and the per-frame work.
#include "game/core/main_loop/replay_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/main_loop/storage_fixture.h"
#include "rex/ppc/call.h"

namespace {

using namespace core_test;

constexpr uint32_t X = replay::kReplayManager.address();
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

// The manager's own transfer record, the store client and the current user's name (user 2).
constexpr uint32_t R = X + 0x3038;
constexpr uint32_t kStore = 0x82A7CD88;
constexpr uint32_t kUserName = SW + 0x2A + 2 * 48;

TEST_F(ReplayTest, EntryRequestNamesTheEntryByKeyThenNumberAndDeletesItFromTheStore) {
  PlaceU8(SW + 0xDB, 2);
  const uint32_t key = Alloc(64);
  PlaceBytes(key, "0123456789abcdef0123456789abcdef", 33);
  // The record's list removes the key's entry and answers the number it held.
  Returns(0x82109690, 2);
  Quiet({0x8259DA78, 0x82229A40});
  ctx.r3.u64 = R;
  ctx.r4.u64 = key;
  ctx.r5.u64 = 0x82113190;
  ctx.r6.u64 = X;
  sub_8211A018(ctx, base());
  EXPECT_EQ(U32(R + 0x3AC), 0x82113190u);
  EXPECT_EQ(U32(R + 0x3B0), X);
  ASSERT_EQ(Calls(0x82109690).size(), 1u);
  EXPECT_EQ(Calls(0x82109690)[0].u32(3), R);
  EXPECT_EQ(Calls(0x82109690)[0].u32(4), key) << "the entry removed is the key's";
  ASSERT_EQ(Calls(0x8259DA78).size(), 1u);
  const auto& format = Calls(0x8259DA78)[0];
  EXPECT_EQ(format.u32(3), R + 0x3B4);
  EXPECT_EQ(format.u32(4), 128u);
  EXPECT_EQ(format.u32(5), 0x82013640u);
  EXPECT_EQ(format.u32(6), key) << "the format's text conversion comes first";
  EXPECT_EQ(format.u32(7), 2u) << "then the number";
  ASSERT_EQ(Calls(0x82229A40).size(), 1u);
  const auto& del = Calls(0x82229A40)[0];
  const uint32_t expected[] = {kStore, R + 0x3B4, 0x820133E0, kUserName, 0x82113220, R};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(del.u32(3 + i), expected[i]) << "argument " << i + 1;
}

TEST_F(ReplayTest, EntryListRequestHandsTheManagerAsTheNinthArgument) {
  PlaceU8(SW + 0xDB, 2);
  uint32_t ninth = 0;
  On(0x82229890, [&](PPCContext& c, uint8_t* b) { ninth = rex::ppc::StackArgU32(c, b, 9); });
  const uint32_t sp = ctx.r1.u32;
  ctx.r3.u64 = X;
  sub_82119DB8(ctx, base());
  ASSERT_EQ(Calls(0x82229890).size(), 1u);
  const auto& put = Calls(0x82229890)[0];
  const uint32_t expected[] = {kStore, 0x820133F8, X + 0x3880, 924,
                               1,      kUserName,  0x82013404, 0x82112BD0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(put.u32(3 + i), expected[i]) << "argument " << i + 1;
  EXPECT_EQ(ninth, X) << "the completion's context";
  EXPECT_EQ(ctx.r1.u32, sp) << "the stack is given back";
}

TEST_F(ReplayTest, EntryResetStampsTheFirstSlotAndPublishesIt) {
  // The stamp and the copy answer nothing the caller may use.
  On(0x82108D00, nullptr);
  On(0x8259D2A0, nullptr);
  ctx.r3.u64 = X;
  sub_82119F98(ctx, base());
  ASSERT_EQ(Calls(0x82108D00).size(), 1u);
  const auto& stamp = Calls(0x82108D00)[0];
  EXPECT_EQ(stamp.u32(3), slots);
  for (int r = 4; r <= 8; ++r)
    EXPECT_EQ(stamp.u32(r), 0u) << "no owner, title, flags or id: r" << r;
  ASSERT_EQ(Calls(0x8259D2A0).size(), 1u);
  EXPECT_EQ(Calls(0x8259D2A0)[0].u32(3), slots + 0x310C);
  EXPECT_EQ(Calls(0x8259D2A0)[0].u32(4), 0x82010E58u);
  EXPECT_EQ(Calls(0x8259D2A0)[0].u32(5), 128u);
  ASSERT_EQ(Calls(0x8222FAD8).size(), 1u);
  const auto& publish = Calls(0x8222FAD8)[0];
  EXPECT_EQ(publish.u32(3), X);
  EXPECT_EQ(publish.u32(4), slots) << "the stamped slot, whatever the stamp leaves in r3";
  EXPECT_EQ(publish.u32(5), 0x82119AC8u);
  EXPECT_EQ(publish.u32(6), X);
}

TEST_F(ReplayTest, QueuedUploadTakesTheNextItemAndSendsItForTheCurrentUser) {
  PlaceU8(SW + 0xDB, 2);
  PlaceU32(R, 2);  // two items queued: the list answers slot 2
  Returns(0x82109620, 2);
  Quiet({0x8211A0C0});
  const uint32_t entry = slots + 0x4000;
  for (uint32_t i = 0; i < 36; ++i) PlaceU8(entry + 0x306C + i, static_cast<uint8_t>('A' + i));
  ctx.r3.u64 = R;
  ctx.r4.u64 = entry;
  ctx.r5.u64 = 0x82109438;
  ctx.r6.u64 = 0x5555;
  sub_8211CA00(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 2u) << "the item's slot";
  EXPECT_EQ(Calls(0x82109620)[0].u32(3), R);
  EXPECT_EQ(U32(R), 3u);
  EXPECT_EQ(U32(R + 0x3AC), 0x82109438u);
  EXPECT_EQ(U32(R + 0x3B0), 0x5555u);
  EXPECT_EQ(U32(R + 0x444), entry);
  const uint32_t item = R + 4 + 184 * 2;
  EXPECT_EQ(U8(item + 0x35), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + item), 36),
            std::string(reinterpret_cast<const char*>(base() + entry + 0x306C), 36));
  ASSERT_EQ(Calls(0x8211A0C0).size(), 1u);
  EXPECT_EQ(Calls(0x8211A0C0)[0].u32(3), R);
  EXPECT_EQ(Calls(0x8211A0C0)[0].u32(4), kUserName);
}

TEST_F(ReplayTest, SignInFollowUpActsOnTheLobbyStatus) {
  constexpr uint32_t kLobby = 0x82A673D0;
  Quiet({0x82367A40, 0x82109240, 0x8211A018});
  PlaceU32(X + 0x3480, 1);
  const uint32_t entry = slots + 0x4000;
  struct Case {
    uint32_t status;
    bool disconnect, request, cleared;
  } cases[] = {{0, false, false, false},
               {1, true, false, true},
               {2, false, true, true},
               {3, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Returns(0x82366C90, c.status);
    const size_t disconnects = Calls(0x82367A40).size(), requests = Calls(0x8211A018).size();
    PlaceU8(X + 0x348D, 1);
    PlaceU8(entry + 0x310B, 0xFF);
    ctx.r3.u64 = X;
    sub_8211BFE8(ctx, base());
    EXPECT_EQ(Calls(0x82366C90).back().u32(3), kLobby);
    EXPECT_EQ(U8(X + 0x348D), c.cleared ? 0 : 1);
    ASSERT_EQ(Calls(0x82367A40).size(), disconnects + (c.disconnect ? 1 : 0));
    if (c.disconnect) {
      EXPECT_EQ(Calls(0x82367A40).back().u32(3), kLobby);
      EXPECT_EQ(Calls(0x82109240).back().u32(3), X);
      EXPECT_EQ(Calls(0x82109240).back().u32(4), 0u) << "finished with result 0";
    }
    ASSERT_EQ(Calls(0x8211A018).size(), requests + (c.request ? 1 : 0));
    EXPECT_EQ(U8(entry + 0x310B), c.request ? 0xFD : 0xFF) << "only the request clears bit 1";
    if (c.request) {
      const auto& r = Calls(0x8211A018).back();
      EXPECT_EQ(r.u32(3), R);
      EXPECT_EQ(r.u32(4), entry + 0x306C);
      EXPECT_EQ(r.u32(5), 0x82113190u);
      EXPECT_EQ(r.u32(6), X);
    }
  }
}

TEST_F(ReplayTest, UploadCompletionQueuesTheCurrentEntry) {
  Quiet({0x820FA120, 0x8211CA00});
  PlaceU32(X + 0x3480, 2);
  ctx.r3.u64 = X;
  sub_8211F460(ctx, base());
  ASSERT_EQ(Calls(0x820FA120).size(), 1u);
  EXPECT_EQ(Calls(0x820FA120)[0].u32(3), 0x8281FA54u);
  EXPECT_EQ(Calls(kOperationCallback).back().u32(3), 6u);
  EXPECT_EQ(Calls(kOperationCallback).back().u32(4), 0x77u);
  ASSERT_EQ(Calls(0x8211CA00).size(), 1u);
  const auto& queue = Calls(0x8211CA00)[0];
  EXPECT_EQ(queue.u32(3), R);
  EXPECT_EQ(queue.u32(4), slots + 0x8000);
  EXPECT_EQ(queue.u32(5), 0x82109438u);
  EXPECT_EQ(queue.u32(6), X);
}

// Each action on list position 1 (slot 2): its progress codes and the calls it makes.
TEST_F(ReplayTest, ActionsReportProgressAndCallTheirStoreRoutines) {
  constexpr uint32_t kLobby = 0x82A673D0;
  constexpr uint32_t kFlowState = 0x82A5BF50;
  Quiet({0x821094C0, 0x822082A0, 0x82113070, 0x823703D0, 0x82109938, 0x82119DB8, 0x82113100,
         0x82109548, 0x8222DE10, 0x822082D8, 0x820A38E8});
  const uint32_t e = slots + 0x8000;
  PlaceU32(X + 0x2F18 + 4, 2);
  PlaceU8(e + 0x310A, 0x86);
  PlaceBytes(X + 0x2F98, "KEPT-OWNER-TEXT", 16);
  PlaceU8(X + 0x2FA9, 7);
  auto start = [&](uint32_t action) {
    ctx.r3.u64 = X;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = action;
    ctx.r6.u64 = kCompletion;
    ctx.r7.u64 = 0x66;
    sub_8211C090(ctx, base());
  };
  auto progress = [&] { return Calls(kOperationCallback).back().u32(3); };

  // 0: a refused entry goes to the front end; an accepted one starts the upload; a full queue
  // drops the action.
  start(0);
  EXPECT_EQ(progress(), 1u);
  EXPECT_EQ(Calls(0x821094C0).back().u32(3), X);
  EXPECT_EQ(Calls(0x821094C0).back().u32(4), e);
  EXPECT_EQ(Calls(0x822082A0).back().u32(3), kFlowState);
  EXPECT_EQ(Calls(0x822082A0).back().u32(4), e + 0x3190);
  Returns(0x821094C0, 1);
  PlaceU32(R, 2);
  start(0);
  ASSERT_EQ(Calls(0x82113070).size(), 1u);
  EXPECT_EQ(Calls(0x82113070)[0].u32(3), X);
  EXPECT_EQ(U32(X + 0x34C4), kCompletion);
  PlaceU32(R, 3);
  start(0);
  EXPECT_EQ(Calls(0x82113070).size(), 1u);
  EXPECT_EQ(progress(), 8u);
  EXPECT_EQ(U32(X + 0x34C4), 0u);

  // 1 and 7: ask about the owner and wait for the lobby.
  for (uint32_t action : {1u, 7u}) {
    PlaceU8(X + 0x348D, 0);
    start(action);
    const auto& ask = Calls(0x823703D0).back();
    EXPECT_EQ(ask.u32(3), kLobby);
    EXPECT_EQ(ask.u32(4), e + 0x30AC);
    EXPECT_EQ(ask.arg(5), 0x86u) << "the kind byte";
    EXPECT_EQ(progress(), 7u);
    EXPECT_EQ(U8(X + 0x348D), 1);
  }

  // 2: below five stored entries the entry is added and the list sent; at five its owner and
  // kind are kept instead.
  PlaceU8(X + 0x3882, 4);
  PlaceU8(e + 0x310B, 0);
  start(2);
  EXPECT_EQ(progress(), 4u);
  const auto& add = Calls(0x82109938).back();
  EXPECT_EQ(add.u32(3), X + 0x3880);
  EXPECT_EQ(add.u32(4), e + 0x30AC);
  EXPECT_EQ(add.arg(5), 0x86u);
  EXPECT_EQ(U8(e + 0x310B), 1);
  EXPECT_EQ(Calls(0x82119DB8).back().u32(3), X);
  PlaceU8(X + 0x3882, 5);
  PlaceBytes(e + 0x30AC, "OWNER-OF-ENTRY!", 16);
  const size_t adds = Calls(0x82109938).size();
  start(2);
  EXPECT_EQ(progress(), 9u);
  EXPECT_EQ(U32(X + 0x34C4), 0u);
  EXPECT_EQ(Calls(0x82109938).size(), adds);
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + X + 0x2F98), "OWNER-OF-ENTRY!");
  EXPECT_EQ(U8(X + 0x2FA9), 0x86);

  // 3 and 8: the entry leaves the store list; kind 5 also deletes the slot; 8 adds the kept one.
  PlaceU32(X + 0x2CD8, 5);
  PlaceU8(e + 0x310B, 3);
  start(8);
  EXPECT_EQ(progress(), 5u);
  const auto& remove = Calls(0x82113340).back();
  EXPECT_EQ(remove.u32(3), X + 0x3880);
  EXPECT_EQ(remove.u32(4), e + 0x30AC);
  EXPECT_EQ(remove.arg(5), 0x86u);
  EXPECT_EQ(remove.u32(6), e + 0x306C);
  EXPECT_EQ(U8(e + 0x310B), 2);
  EXPECT_EQ(Calls(0x82113100).back().u32(4), 2u);
  EXPECT_EQ(Calls(0x82109938).back().u32(4), X + 0x2F98);
  EXPECT_EQ(Calls(0x82109938).back().arg(5), 0x86u);
  PlaceU32(X + 0x2CD8, 4);
  const size_t deletes = Calls(0x82113100).size(), kept = Calls(0x82109938).size();
  start(3);
  EXPECT_EQ(Calls(0x82113100).size(), deletes);
  EXPECT_EQ(Calls(0x82109938).size(), kept);

  // 4: an accepted entry is loaded; otherwise the store is asked (kinds 2 to 8) or the front
  // end shown (kinds 0 and 1).
  start(4);
  EXPECT_EQ(Calls(0x82109548).back().u32(3), X);
  Returns(0x821094C0, 0);
  start(4);
  const auto& fetch = Calls(0x8222DE10).back();
  EXPECT_EQ(fetch.u32(3), X);
  EXPECT_EQ(fetch.u32(4), e + 0x30AC);
  EXPECT_EQ(fetch.arg(5), 0x86u);
  EXPECT_EQ(fetch.u32(6), e + 0x306C);
  EXPECT_EQ(progress(), 3u);
  PlaceU32(X + 0x2CD8, 1);
  const size_t fetches = Calls(0x8222DE10).size();
  start(4);
  EXPECT_EQ(progress(), 1u);
  EXPECT_EQ(Calls(0x8222DE10).size(), fetches);

  // 5: the entry goes to the front end's second routine.
  start(5);
  EXPECT_EQ(Calls(0x822082D8).back().u32(3), kFlowState);
  EXPECT_EQ(Calls(0x822082D8).back().u32(4), e + 0x3190);

  // 6: an accepted entry switches the online flow to the storage task.
  Returns(0x821094C0, 1);
  start(6);
  EXPECT_EQ(progress(), 1u);
  EXPECT_EQ(U32(0x82A5BF68), 8u);
  const auto& sw = Calls(0x820A38E8).back();
  EXPECT_EQ(sw.u32(3), 0x82A59E98u);
  EXPECT_EQ(sw.arg(4), 0x961F6FC6E7B8F9FFull);
  EXPECT_EQ(sw.arg(5), 1u);
  EXPECT_EQ(sw.arg(6), 0u);
}

TEST_F(ReplayTest, LoginFetchCompletionEmptiesAnUnusableRecordAndListsTheUsersOwnEntries) {
  PlaceU8(SW + 0xDB, 2);
  struct Case {
    uint32_t status;
    uint16_t version;
    bool emptied;
  } cases[] = {{0, 5, false}, {0, 4, true}, {3, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status * 10 + c.version);
    for (uint32_t i = 0; i < 924; i += 4) PlaceU32(X + 0x3880 + i, 0x01020304);
    PlaceU16(X + 0x3880, c.version);
    ctx.r3.u64 = c.status;
    ctx.r5.u64 = X;
    sub_821199E0(ctx, base());
    EXPECT_EQ(U16(X + 0x3880), 5);
    EXPECT_EQ(U32(X + 0x3880 + 920), c.emptied ? 0u : 0x01020304u);
    EXPECT_EQ(U32(R + 0x3AC), 0x82109198u);
    EXPECT_EQ(U32(R + 0x3B0), X);
    const auto& listing = Calls(0x822299A0).back();
    const uint32_t expected[] = {kStore, R + 0x22C, 3, 0x820133E0, kUserName, 0x82109760, R};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(listing.u32(3 + i), expected[i]) << "argument " << i + 1;
  }
}

TEST_F(ReplayTest, ListingRequestKeepsTheNameAndListsItsHeaderFiles) {
  Quiet({0x8259D2A0});
  const uint32_t name = Alloc(16);
  PlaceU32(X + 0x2F6C, 4);
  ctx.r3.u64 = X;
  ctx.r4.u64 = name;
  sub_8211F330(ctx, base());
  EXPECT_EQ(Calls(kOperationCallback).back().u32(3), 2u);
  const auto& copy = Calls(0x8259D2A0).back();
  EXPECT_EQ(copy.u32(3), X + 0x2CF0);
  EXPECT_EQ(copy.u32(4), name);
  EXPECT_EQ(copy.u32(5), 128u);
  const auto& listing = Calls(0x822299A0).back();
  const uint32_t expected[] = {kStore, X + 0x2D80, 3, 0x820133E0, X + 0x2CF0, 0x8211C520, X};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(listing.u32(3 + i), expected[i]) << "argument " << i + 1;
  EXPECT_EQ(U32(X + 0x2F6C), 0u);
}

}  // namespace
