// The storage tasks: state words beyond each task's range, the main paths through each task
// one step per call (a step that waits changes nothing), and the hand-overs between tasks.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/main_loop/storage_fixture.h"
#include "game/core/sign_in_watcher.h"

namespace {

using namespace core_test;

constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t SW = G + 0x738A0;  // the sign-in watcher
// Every routine the tasks call that a test does not answer itself.
const std::initializer_list<uint32_t> kCallees = {
    0x82362FC0, 0x82105E78, 0x82360620,         0x82360680, 0x82360698, 0x82363178, 0x82363348,
    0x82363B18, 0x82363B20, 0x82363B28,         0x82363B30, 0x82363B38, 0x823631C0, 0x823632E8,
    0x82363248, 0x823633F8, 0x82362FA8,         0x82362F40, 0x82361BD8, 0x82361D08, 0x82361DD0,
    0x8210FCF8, 0x8210D978, 0x8210D9F8,         0x82105C68, 0x82106068, 0x821136B0, 0x821133E8,
    0x821134E8, 0x82208310, 0x82090830,         0x82118F68, 0x821114D0, 0x821057E8, 0x821016C8,
    0x8210D6C0, 0x82105688, kManagerOpenContent};

class StorageTaskTest : public StorageTest {
 protected:
  StorageTaskTest() {
    Quiet(kCallees);
    Returns(0x82363B18, Alloc(64));  // the manager's current-operation record
  }
};

// A state word beyond a task's range is replaced at once, and the call does nothing else.
TEST_F(StorageTaskTest, StateBeyondTheRangeIsReplacedAndTheCallEnds) {
  struct Case {
    const char* task;
    PPCFunc* routine;
    uint32_t state_offset, beyond, replaced;
  };
  const Case cases[] = {
      {"profile save", sub_8211CDD8, 16, 32, 31},
      {"profile save", sub_8211CDD8, 16, 0xFFFFFFFF, 31},
      {"content save", sub_821173D8, 36, 20, 19},
      {"profile update", sub_821181E8, 24, 17, 16},
      {"profile load", sub_8211E310, 12, 22, 20},
      {"profile load", sub_8211E310, 12, 0x80000000, 20},
      {"profile start (stays)", sub_8211B8C8, 8, 18, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    PlaceU32(S + c.state_offset, c.beyond);
    PlaceU8(S + 1416, 0);
    EXPECT_EQ(Run(c.routine, c.state_offset), c.replaced);
    EXPECT_EQ(U8(S + 1416), 0) << "no step ran";
    EXPECT_EQ(Calls(0x82105D30).size(), 0u);
  }
}

TEST_F(StorageTaskTest, ProfileStartIdlesInItsGapStates) {
  for (uint32_t state : {12u, 13u, 14u}) {
    PlaceU32(S + 8, state);
    EXPECT_EQ(Run(sub_8211B8C8, 8), state);
  }
}

// Profile save: the slot choice, the name and the write, each step in its own call.
TEST_F(StorageTaskTest, ProfileSaveWritesTheChosenSlotWithTheSlotsFormerUse) {
  Quiet({0x8211BEE0});
  PlaceU32(S + 1440, 0xFFFFFFFF);  // no earlier write: no name step
  PlaceU32(S + 16, 13);
  Returns(0x82106068, 1);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 14u);
  ASSERT_EQ(Calls(0x8211BEE0).size(), 1u);
  EXPECT_EQ(Calls(0x8211BEE0)[0].u32(4), 1u) << "the newest valid slot is described";
  EXPECT_EQ(U32(S + 1448), 1u);
  ASSERT_EQ(Calls(0x82105C68).size(), 1u);
  EXPECT_EQ(Calls(0x82105C68)[0].u32(5), Text(9)) << "no parent task waits";

  EXPECT_EQ(Run(sub_8211CDD8, 16), 15u);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 15u) << "waits for the waiting mode";
  PlaceU32(MGR + 32988, 0x100);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 19u);

  PlaceU8(S + 1413, 1);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 19u) << "the menus have not taken the message";
  PlaceU8(S + 1413, 0);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 19u) << "no answer yet";
  EXPECT_EQ(U8(S + 1421), 1) << "the slot choice is open";
  Answer(2);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 22u);
  EXPECT_EQ(U32(S + 1436), 2u);
  EXPECT_EQ(U8(S + 1421), 0);

  Returns(0x82362F20, 0);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 22u) << "the manager is busy";
  Returns(0x82362F20, 1);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 23u);
  PlaceU8(G + 0x3A, 1);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 24u);
  EXPECT_EQ(U8(S + 1420), 1) << "follow-up taken from the save flag";

  // Slot 2 was empty, slot 0 in use.
  PlaceU8(S + 2264, 1);
  PlaceU8(S + 2266, 0);
  const char typed[] = "NEWNAME";
  PlaceBytes(S + 2008, typed, sizeof typed);
  for (uint32_t i = 0; i < 7032; i += 4) PlaceU32(storage::kActiveProfileSlot + i, 0xA5A50000 + i);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 25u);
  EXPECT_EQ(U32(S + 1444), 2u);
  EXPECT_EQ(U32(S + 75280 + 2 * 7032 + 96), 0xA5A50000u + 96) << "the image went into slot 2";
  EXPECT_EQ(U32(S + 75280), 0u) << "slot 0 is untouched";
  EXPECT_EQ(U8(S + 2266), 1);
  ASSERT_EQ(Calls(0x823631C0).size(), 1u);
  EXPECT_EQ(Calls(0x823631C0)[0].u32(5), S + 75280);
  EXPECT_EQ(Calls(0x823631C0)[0].u32(6), 0u) << "the slot was empty before";
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + S + 1816 + 128), "NEWNAME");

  // A successful write with the follow-up starts the manager operation.
  ManagerResult(0, 0);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 26u);
  EXPECT_EQ(U32(S + 1440), 2u);
  ManagerResult(0, 0, 1);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 31u);
  EXPECT_EQ(U8(S + 1420), 0);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 31u);
  EXPECT_EQ(U32(S + 8), 17u);
  EXPECT_EQ(U32(S + 28), 3u);
  EXPECT_EQ(U32(S + 20), 6u);
  EXPECT_EQ(U32(S + 24), 16u);
  EXPECT_EQ(U8(S + 1416), 1);
}

TEST_F(StorageTaskTest, ProfileSaveOverAUsedSlotPassesItsUse) {
  PlaceU32(S + 16, 24);
  PlaceU32(S + 1436, 1);
  PlaceU8(S + 2265, 1);
  PlaceU8(S + 2008, 'A');
  Run(sub_8211CDD8, 16);
  ASSERT_EQ(Calls(0x823631C0).size(), 1u);
  EXPECT_EQ(Calls(0x823631C0)[0].u32(6), 1u);
}

TEST_F(StorageTaskTest, ProfileSaveEmptyNameReturnsToTheSlots) {
  PlaceU32(S + 16, 21);
  PlaceU8(S + 1417, 1);
  PlaceU8(S + 2008, 0);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 13u);
  EXPECT_EQ(U8(S + 1417), 0);
  EXPECT_EQ(Calls(0x823633F8).size(), 0u);
}

TEST_F(StorageTaskTest, ProfileSaveWithAWaitingParentOffersSlot17AndEndsWithTheMessage) {
  Quiet({0x8211BEE0});
  PlaceU32(S + 8, 16);
  PlaceU32(S + 16, 13);
  Run(sub_8211CDD8, 16);
  EXPECT_EQ(Calls(0x82105C68)[0].u32(5), Text(17));
  for (auto [word, value] : {std::pair{8u, 16u}, {20u, 5u}, {24u, 15u}}) {
    PlaceU32(S + 8, 0);
    PlaceU32(S + 20, 0);
    PlaceU32(S + 24, 0);
    PlaceU32(S + word, value);
    PlaceU32(S + 16, 28);
    EXPECT_EQ(Run(sub_8211CDD8, 16), 29u);
  }
  PlaceU32(S + 24, 0);
  PlaceU32(S + 16, 28);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 31u);
}

TEST_F(StorageTaskTest, SlotDescriptionFollowsTheSlotsState) {
  const char label[] = "BACK";
  PlaceBytes(S + 1272, label, sizeof label);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 3;
  sub_8211BEE0(ctx, base());
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + S + 52), "BACK");

  Quiet({0x82118B10});
  PlaceU8(S + 2264, 1);
  PlaceU8(S + 2267, 1);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 0;
  sub_8211BEE0(ctx, base());
  EXPECT_EQ(Calls(0x82361BD8).back().u32(3), Text(52)) << "damaged";
  PlaceU8(S + 2267, 0);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 0;
  sub_8211BEE0(ctx, base());
  EXPECT_EQ(Calls(0x82118B10).size(), 1u) << "valid: the full description";

  // The refresh does nothing outside the slot choice.
  PlaceU8(S + 1421, 0);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 0;
  sub_8211F318(ctx, base());
  EXPECT_EQ(Calls(0x82118B10).size(), 1u);
}

// Content save: the first free numbered file name among the device's saved games.
class ContentSaveTest : public StorageTaskTest {
 protected:
  ContentSaveTest() {
    Quiet({0x825AF690, 0x825AED68, 0x825AF1A8, 0x825AED30, 0x825AE968, 0x825AF168, 0x825AF2F0,
           0x825AF1C8, 0x825AF7E0, 0x825AF6C0, 0x825AF190, 0x825AF198, 0x82101778, 0x820FA150,
           0x820F9F90});
    const char fmt[] = "%s%02d";
    PlaceBytes(0x82016B00, fmt, sizeof fmt);
    const char base_name[] = "REPLAY";
    PlaceBytes(S + 2303, base_name, sizeof base_name);
    PlaceU8(S + 2270, 1);  // an image prepared by the requester
  }
  void Records(std::vector<std::pair<uint32_t, std::string>> records) {
    On(0x825AE950, [this, records](PPCContext& c, uint8_t*) {
      uint32_t r = c.r4.u32;
      for (const auto& [type, name] : records) {
        PlaceU32(r + 4, type);
        PlaceBytes(r + 264, name.c_str(), name.size() + 1);
        r += 308;
      }
      PlaceU32(c.r6.u32, static_cast<uint32_t>(records.size()));
      c.r3.u64 = 0;
    });
  }
};

TEST_F(ContentSaveTest, FreeSlotSkipsTakenNamesAndIgnoresOtherTypes) {
  Records({{1, "REPLAY00"}, {1, "REPLAY01"}, {2, "REPLAY02"}, {1, "REPLAY03"}});
  PlaceU32(S + 36, 4);
  EXPECT_EQ(Run(sub_821173D8, 36), 7u);
  EXPECT_EQ(U32(S + 2336), 2u);
  EXPECT_EQ(U32(S + 2340), 3u);
  EXPECT_EQ(U32(S + 2348), 4u);
  EXPECT_EQ(Calls(0x825AED30).size(), 1u) << "the enumerator is closed";
}

TEST_F(ContentSaveTest, NoRecordsLeavesSlotZeroFreeAndAllTakenAsksForAnotherDevice) {
  Records({});
  PlaceU32(S + 36, 4);
  EXPECT_EQ(Run(sub_821173D8, 36), 7u);
  EXPECT_EQ(U32(S + 2336), 0u);
  EXPECT_EQ(U32(S + 2340), 0u);

  std::vector<std::pair<uint32_t, std::string>> all;
  for (int i = 0; i < 20; ++i)
    all.push_back({1, "REPLAY" + std::string(i < 10 ? "0" : "") + std::to_string(i)});
  Records(all);
  PlaceU32(S + 36, 4);
  EXPECT_EQ(Run(sub_821173D8, 36), 13u);
  EXPECT_EQ(U32(S + 2336), 0xFFFFFFFFu);
  EXPECT_EQ(Run(sub_821173D8, 36), 14u);
  Answer(0);
  EXPECT_EQ(Run(sub_821173D8, 36), 2u) << "another device";
  EXPECT_EQ(U32(S + 22392), 0x200u);
}

TEST_F(ContentSaveTest, NobodySignedInEndsWithoutADevice) {
  PlaceU8(SW + 0xDB, 0xFF);
  PlaceU32(S + 36, 0);
  EXPECT_EQ(Run(sub_821173D8, 36), 1u);
  EXPECT_EQ(Run(sub_821173D8, 36), 1u) << "waits for an answer";
  Answer(0);
  EXPECT_EQ(Run(sub_821173D8, 36), 19u);
  EXPECT_EQ(Calls(0x825AF690).size(), 0u);
  Run(sub_821173D8, 36);
  Run(sub_821173D8, 36);
  EXPECT_EQ(Calls(0x82105688).size(), 2u) << "the closing steps repeat";
}

TEST_F(ContentSaveTest, AsynchronousCallsWaitWhilePending) {
  PlaceU32(S + 36, 3);
  Returns(0x825AED68, 997);
  EXPECT_EQ(Run(sub_821173D8, 36), 3u);
  Returns(0x825AED68, 996);
  EXPECT_EQ(Run(sub_821173D8, 36), 3u);
  Returns(0x825AED68, 5);
  EXPECT_EQ(Run(sub_821173D8, 36), 16u);

  PlaceU32(S + 36, 8);
  Returns(0x825AED68, 996);
  EXPECT_EQ(Run(sub_821173D8, 36), 11u) << "content creation waits only on 997";
  EXPECT_EQ(U8(S + 1424), 0);
}

TEST_F(ContentSaveTest, RemovedDeviceDuringTheWriteLeadsToItsOwnQuestion) {
  PlaceU8(S + 1424, 1);
  PlaceU32(S + 22484, 0x1234);
  PlaceU32(S + 36, 10);
  Returns(0x825AF6C0, 997);
  EXPECT_EQ(Run(sub_821173D8, 36), 10u);
  Returns(0x825AF6C0, 1617);
  EXPECT_EQ(Run(sub_821173D8, 36), 11u);
  EXPECT_EQ(U8(S + 22396), 1);
  EXPECT_EQ(Run(sub_821173D8, 36), 12u);
  EXPECT_EQ(U32(S + 22484), 0u) << "the file is closed";
  EXPECT_EQ(Run(sub_821173D8, 36), 15u);
  EXPECT_EQ(U8(S + 22396), 0);
  EXPECT_EQ(Run(sub_821173D8, 36), 17u);
  Answer(1);
  EXPECT_EQ(Run(sub_821173D8, 36), 0u) << "retry from the start";
}

TEST_F(ContentSaveTest, ReportCountsTheNewSave) {
  // Player 2 drives the interfaces: the thumbnail call gets r3 = 2.
  PlaceU8(sign_in::kWatcher + 0xDB, 2);
  PlaceU8(S + 1424, 1);
  PlaceU32(S + 2340, 3);
  const uint32_t thumbnail = Alloc(64);
  PlaceU32(thumbnail + 52, 0x40001000);
  PlaceU32(thumbnail + 56, 0x2400);
  PlaceU32(S + 1468, thumbnail);
  PlaceU32(S + 36, 12);
  EXPECT_EQ(Run(sub_821173D8, 36), 18u);
  ASSERT_EQ(Calls(0x825AF198).size(), 1u);
  EXPECT_EQ(Calls(0x825AF198)[0].u32(3), 2u);
  EXPECT_EQ(Calls(0x825AF198)[0].u32(4), S + 22080);
  EXPECT_EQ(Calls(0x825AF198)[0].u32(5), 0x40001000u);
  EXPECT_EQ(Calls(0x825AF198)[0].u32(6), 0x2400u);
  EXPECT_EQ(Calls(0x825AF198)[0].u32(7), 0u);
  ASSERT_EQ(Calls(0x82101778).size(), 2u);
  EXPECT_EQ(Calls(0x82101778)[0].u32(5), 4u);
  EXPECT_EQ(Calls(0x82101778)[0].u32(6), 20u);
  EXPECT_EQ(Calls(0x82101778)[1].u32(5), Text(72));
  EXPECT_EQ(U32(S + 1448), 1u);
}

TEST_F(ContentSaveTest, LongDisplayNameFillsTheFieldWithoutTerminator) {
  const uint32_t image = Alloc(0x4000);
  PlaceU32(S + 2356, image);
  PlaceU32(S + 2336, 5);
  for (uint32_t i = 0; i < 200; ++i)
    PlaceU16(image + 0x30BC + 2 * i, static_cast<uint16_t>('a' + i % 26));
  PlaceU16(image + 0x30BC + 400, 0);
  PlaceU32(S + 36, 7);
  EXPECT_EQ(Run(sub_821173D8, 36), 8u);
  EXPECT_EQ(U16(S + 22080 + 8 + 254), 'a' + 127 % 26);
  EXPECT_NE(U16(S + 22080 + 8 + 254), 0) << "no terminator inside the field";
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + S + 22080 + 264), "REPLAY05");
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + image + 0x3190), "REPLAY05");

  // An empty name: the fallback name and a message without it.
  PlaceU16(0x82016AFC, 'X');
  PlaceU16(0x82016AFE, 0);
  PlaceU16(image + 0x30BC, 0);
  const size_t texts = Calls(0x82105918).size();
  PlaceU32(S + 36, 7);
  Run(sub_821173D8, 36);
  EXPECT_EQ(U16(S + 22080 + 8), 'X');
  EXPECT_EQ(U16(S + 22080 + 10), 0);
  EXPECT_EQ(Calls(0x82105918).size(), texts) << "the saving text alone";
}

// Profile update: switched off, and the slot written is +1444 whatever +1436 holds.
TEST_F(StorageTaskTest, ProfileUpdateWithSavingOffIsDoneAfterTwoCalls) {
  PlaceU8(G + 0x3A, 0);
  PlaceU32(S + 24, 0);
  EXPECT_EQ(Run(sub_821181E8, 24), 1u);
  EXPECT_EQ(Run(sub_821181E8, 24), 16u);
  EXPECT_EQ(Calls(0x823631C0).size(), 0u);
  Run(sub_821181E8, 24);
  EXPECT_EQ(U8(S + 1416), 1);
}

TEST_F(StorageTaskTest, ProfileUpdateWritesSlotCopyAndRecordsTheChosenSlotAfterTheWrite) {
  PlaceU32(S + 1444, 1);
  PlaceU32(S + 1436, 2);
  PlaceU32(S + 1440, 0);
  for (uint32_t i = 0; i < 7032; i += 4) PlaceU32(storage::kActiveProfileSlot + i, 0x5A000000 + i);
  PlaceU32(S + 24, 9);
  EXPECT_EQ(Run(sub_821181E8, 24), 10u);
  EXPECT_EQ(U32(S + 75280 + 7032 + 100), 0x5A000000u + 100);
  EXPECT_EQ(U32(S + 75280 + 2 * 7032 + 100), 0u);
  EXPECT_EQ(U32(S + 1440), 0u) << "not before the write has finished";
  ManagerResult(0, 2);
  EXPECT_EQ(Run(sub_821181E8, 24), 11u);
  EXPECT_EQ(U32(S + 1440), 2u);
}

TEST_F(StorageTaskTest, ProfileUpdateComparesTheOperationWords) {
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  PlaceU32(op + 16, 7);
  PlaceU32(op + 20, 8);
  PlaceU32(S + 1452, 7);
  PlaceU32(S + 1456, 8);
  ManagerResult(0);
  PlaceU32(S + 24, 2);
  EXPECT_EQ(Run(sub_821181E8, 24), 7u);
  PlaceU32(S + 1456, 9);
  PlaceU32(S + 24, 2);
  EXPECT_EQ(Run(sub_821181E8, 24), 3u);
  ManagerResult(6);
  PlaceU32(S + 24, 2);
  EXPECT_EQ(Run(sub_821181E8, 24), 2u) << "result 6 waits";
}

// Profile load.
TEST_F(StorageTaskTest, ProfileLoadFromTheStartTaskSkipsItsQuestionAndReturns) {
  PlaceU32(S + 8, 3);
  PlaceU32(S + 12, 0);
  EXPECT_EQ(Run(sub_8211E310, 12), 2u);
  EXPECT_EQ(Calls(0x82105B30).size(), 0u);
  PlaceU32(S + 12, 19);
  PlaceU32(S, 4);
  Run(sub_8211E310, 12);
  EXPECT_EQ(U32(S), 2u);
  EXPECT_EQ(U32(S + 8), 0u);
}

TEST_F(StorageTaskTest, ProfileLoadRefusesEmptyAndInvalidSlotsAndLoadsAValidOne) {
  Quiet({0x8211BEE0});
  PlaceU32(S + 12, 13);
  Answer(0);  // slot 0 not in use
  EXPECT_EQ(Run(sub_8211E310, 12), 17u);
  EXPECT_EQ(Calls(0x82361BD8).back().u32(3), Text(53));
  PlaceU8(S + 2265, 1);
  PlaceU8(S + 2268, 1);
  PlaceU32(S + 12, 13);
  Answer(1);
  EXPECT_EQ(Run(sub_8211E310, 12), 17u);
  EXPECT_EQ(Calls(0x82361BD8).back().u32(3), Text(18));

  PlaceU8(S + 2268, 0);
  PlaceU8(G + 0x3A, 0);
  PlaceU32(S + 75280 + 7032 + 96, 0xCAFE);
  PlaceU32(S + 12, 13);
  Answer(1);
  EXPECT_EQ(Run(sub_8211E310, 12), 15u);
  EXPECT_EQ(U32(storage::kActiveProfileSlot + 96), 0xCAFEu);
  EXPECT_EQ(U32(S + 1440), 1u);
  EXPECT_EQ(U32(S + 1444), 1u);
  EXPECT_EQ(Calls(0x821134E8).size(), 1u);
}

TEST_F(StorageTaskTest, ProfileLoadMarksASlotWithARefusedRecordInvalid) {
  PlaceBytes(U32(S + 1612), "ONE", 4);
  PlaceU32(S + 75280, 31);
  Returns(0x821136B0, 0);
  ManagerResult(0, 0);
  PlaceU32(S + 12, 11);
  EXPECT_EQ(Run(sub_8211E310, 12), 12u);
  EXPECT_EQ(U8(S + 2264), 1);
  EXPECT_EQ(U8(S + 2267), 1);
  EXPECT_EQ(U8(S + 2265), 0) << "an empty name record is never in use";
}

// Profile start and the content check step.
TEST_F(StorageTaskTest, ProfileStartWithQuestionsSkippedAsksOnlyForTheName) {
  Quiet({0x821057E8});
  PlaceU8(S + 1412, 1);
  PlaceU32(S + 8, 4);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 8u);
  PlaceU8(S + 1413, 0);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 9u);
  EXPECT_EQ(Calls(0x8210D978).size(), 1u);
  EXPECT_EQ(Calls(0x8210D978)[0].u32(5), 9u);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 9u) << "the keyboard is open";
  PlaceU8(S + 1417, 1);
  PlaceBytes(S + 2008, "AB", 3);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 11u);
  Returns(0x82118F68, 2);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 11u);
  Returns(0x82118F68, 0);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 15u);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 17u);
  Run(sub_8211B8C8, 8);
  EXPECT_EQ(U8(S + 1416), 1);
}

TEST_F(StorageTaskTest, ProfileStartHandsOverToTheSaveTask) {
  PlaceU8(G + 0x3A, 1);
  PlaceU32(S + 8, 15);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 16u);
  PlaceU32(S + 16, 9);
  PlaceU8(S + 2269, 1);
  Run(sub_8211B8C8, 8);
  EXPECT_EQ(U32(S), 3u);
  EXPECT_EQ(U32(S + 16), 0u);
  EXPECT_EQ(U8(S + 2269), 0);
  EXPECT_EQ(U32(S + 1440), 0xFFFFFFFFu);
}

class ContentCheckTest : public StorageTaskTest {
 protected:
  ContentCheckTest() {
    Quiet({0x82105D30});
    On(0x821114D0, [this](PPCContext& c, uint8_t*) { c.r3.u64 = check; });
  }
  uint32_t Step() {
    ctx.r3.u64 = S;
    __imp__sub_82118F68(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t State() const { return U32(0x828E3E2C); }
  uint64_t check = 0;
};

TEST_F(ContentCheckTest, ResultZeroReturnsZeroOnceThenOne) {
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(State(), 2u);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 0u);
}

TEST_F(ContentCheckTest, QuestionAndRunningResults) {
  check = 7;
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(State(), 0u) << "still running";
  check = 3;
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(State(), 1u);
  EXPECT_EQ(Step(), 2u) << "no answer yet";
  Answer(0);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(State(), 0u) << "answer 0 repeats the check";
  PlaceU32(0x828E3E2C, 1);
  Answer(1);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(State(), 2u);
  PlaceU32(0x828E3E2C, 3);
  EXPECT_EQ(Step(), 2u);
}

}  // namespace

namespace {

// Profile start: the load question, its two answers and the hand-over to the load task.
TEST_F(StorageTaskTest, ProfileStartAsksWhetherToLoadAndHandsOverToTheLoadTask) {
  PlaceU32(S + 8, 1);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 2u);
  ASSERT_EQ(Calls(0x82105B30).size(), 1u);
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(3));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(4));
  EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(13));
  EXPECT_EQ(U8(S + 1413), 1);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 2u) << "no answer yet";
  Answer(1);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 4u);
  PlaceU32(S + 8, 2);
  Answer(0);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 3u);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 3u) << "the state tells the load task where to return";
  ASSERT_EQ(Calls(0x821057E8).size(), 1u);
  EXPECT_EQ(Calls(0x821057E8)[0].u32(3), S);
}

// The profile setting read: its byte goes to +0x38, the low byte of its word to +0x29.
TEST_F(StorageTaskTest, ProfileStartStoresBothProfileSettings) {
  PlaceU32(0x82824E40, 0x82823328);
  PlaceU8(G + 0x7397B, 2);
  On(0x8210D6C0, [this](PPCContext& c, uint8_t*) {
    PlaceU32(c.r5.u32, 0x01ABCDEF);  // the byte at +0, the rest of its word left as it was
    PlaceU32(c.r5.u32 + 4, 0x00000207);
  });
  PlaceU8(G + 0x38, 0x55);
  PlaceU8(G + 0x29, 0x55);
  PlaceU32(S + 8, 5);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 6u);
  EXPECT_EQ(U8(G + 0x38), 0x01);
  EXPECT_EQ(U8(G + 0x29), 0x07);
  ASSERT_EQ(Calls(0x821016C8).size(), 1u);
  EXPECT_EQ(Calls(0x821016C8)[0].u32(3), 0x82823328u);
  ASSERT_EQ(Calls(0x8210D6C0).size(), 1u);
  EXPECT_EQ(Calls(0x8210D6C0)[0].u32(3), 0x828B9E80u);
  EXPECT_EQ(Calls(0x8210D6C0)[0].u32(4), 2u);
  ASSERT_EQ(Calls(0x82105918).size(), 1u);
  EXPECT_EQ(Calls(0x82105918)[0].u32(4), Text(22));
  EXPECT_EQ(Calls(0x82105918)[0].u32(5), Text(23));
}

// The answers of the save questions (states 6, 7 and 10) and where each leads.
TEST_F(StorageTaskTest, ProfileStartSaveQuestionsSetTheSaveFlagAndAnswer) {
  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t next;
    int save_flag, follow_up, save_answer;  // -1: left as it was (0x77)
  };
  const Case cases[] = {
      {6, 0, 8, 1, 1, -1},    {6, 1, 7, -1, -1, -1},   {6, 2, 6, -1, -1, -1},
      {7, 0, 8, 0, -1, -1},   {7, 1, 4, -1, -1, -1},   {10, 0, 11, -1, -1, 1},
      {10, 1, 11, -1, -1, 0}, {10, 3, 10, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " answer " << c.answer);
    PlaceU8(G + 0x3A, 0x77);
    PlaceU8(S + 1420, 0x77);
    PlaceU8(S + 1422, 0x77);
    PlaceU32(S + 8, c.state);
    Answer(c.answer);
    EXPECT_EQ(Run(sub_8211B8C8, 8), c.next);
    EXPECT_EQ(U8(G + 0x3A), c.save_flag < 0 ? 0x77 : c.save_flag);
    EXPECT_EQ(U8(S + 1420), c.follow_up < 0 ? 0x77 : c.follow_up);
    EXPECT_EQ(U8(S + 1422), c.save_answer < 0 ? 0x77 : c.save_answer);
    EXPECT_EQ(U32(S + 1432), 0xFFFFFFFFu) << "the answer is taken";
  }
  // The second question shows the texts of slots 24 and 25.
  EXPECT_EQ(Calls(0x82105918)[0].u32(4), Text(24));
  EXPECT_EQ(Calls(0x82105918)[0].u32(5), Text(25));
}

// State 9: an empty name goes back to the first question, or to the profile question when the
// word +28 is 2; a name with the save flag clear asks the question of slot 30.
TEST_F(StorageTaskTest, ProfileStartAfterTheKeyboard) {
  struct Case {
    const char* name;
    uint32_t word28;
    uint8_t save_flag;
    uint32_t next;
  };
  const Case cases[] = {
      {"", 2, 0, 4}, {"", 3, 0, 1}, {"", 0, 1, 1}, {"AB", 2, 0, 10}, {"AB", 2, 1, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" +28=" << c.word28);
    PlaceBytes(S + 2008, c.name, std::strlen(c.name) + 1);
    PlaceU32(S + 28, c.word28);
    PlaceU8(G + 0x3A, c.save_flag);
    PlaceU8(S + 1412, 0);
    PlaceU8(S + 1423, 1);
    PlaceU32(S + 8, 9);
    PlaceU8(S + 1417, 0);
    EXPECT_EQ(Run(sub_8211B8C8, 8), 9u) << "waits for the keyboard";
    PlaceU8(S + 1417, 1);
    EXPECT_EQ(Run(sub_8211B8C8, 8), c.next);
    EXPECT_EQ(U8(S + 1417), 0);
    EXPECT_EQ(U8(S + 1423), 0);
  }
}

// The keyboard of both profile tasks: request, flags, length, then default text, title and
// description in r6, r7, r8; the callback and its context.
TEST_F(StorageTaskTest, ProfileKeyboardsPassTheirTextsInOrder) {
  On(0x8210FCF8, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
  struct Case {
    const char* task;
    PPCFunc* routine;
    uint32_t state_offset, state, next;
    const char* slot_name;
    uint32_t default_text;
  };
  const Case cases[] = {
      {"start", sub_8211B8C8, 8, 8, 9, "", 0x82013028 + 1},
      {"save, empty slot", sub_8211CDD8, 16, 20, 21, "", 0x82013028 + 1},
      {"save, named slot", sub_8211CDD8, 16, 20, 21, "OLD", S + 1484},
  };
  uint32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    PlaceU32(S + 1436, 1);
    PlaceBytes(S + 1688, c.slot_name, std::strlen(c.slot_name) + 1);
    PlaceU8(S + 1413, 0);
    PlaceU8(S + 1423, 0);
    PlaceU32(S + c.state_offset, c.state);
    EXPECT_EQ(Run(c.routine, c.state_offset), c.next);
    EXPECT_EQ(U8(S + 1423), 1);
    ASSERT_EQ(Calls(0x8210D978).size(), ++n);
    const GuestCall& k = Calls(0x8210D978).back();
    EXPECT_EQ(k.u32(3), 0x828BA1B8u);
    EXPECT_EQ(k.u32(4), 0x30000064u);
    EXPECT_EQ(k.u32(5), 9u);
    EXPECT_EQ(k.u32(6), c.default_text);
    EXPECT_EQ(k.u32(7), 0x82012FECu + 1) << "title";
    EXPECT_EQ(k.u32(8), 0x82013008u + 1) << "description";
    EXPECT_EQ(k.u32(9), 0x82106160u);
    EXPECT_EQ(k.u32(10), S);
  }
  ASSERT_EQ(Calls(0x82361D08).size(), 1u) << "only a named slot is converted";
  EXPECT_EQ(Calls(0x82361D08)[0].u32(3), S + 1688);
  EXPECT_EQ(Calls(0x82361D08)[0].u32(4), S + 1484);
}

// Profile save: where the manager's results of the device, content and read steps lead.
TEST_F(StorageTaskTest, ProfileSaveFollowsTheManagersResults) {
  struct Case {
    uint32_t state, result, outcome, next;
  };
  const Case cases[] = {
      {3, 0, 0, 6},
      {3, 2, 0, 6},
      {3, 1, 0, 4},
      {3, 4, 0, 13},
      {3, 5, 0, 3},
      {7, 1, 1, 28},
      {7, 0, 0, 11},
      {7, 7, 0, 28},
      {7, 3, 0, 18},
      {7, 9, 0, 8},
      {7, 4, 0, 7},
      {8, 0, 0, 13},
      {8, 1, 0, 29},
      {8, 3, 1, 1},
      {8, 11, 2, 1},
      {8, 11, 0, 29},
      {8, 5, 0, 8},
      {12, 1, 1, 18},
      {12, 2, 1, 28},
      {12, 9, 1, 28},
      {12, 8, 1, 13},
      {12, 4, 1, 12},
      // Results 1 and 2 end with either outcome; 11 ends too; the others of 4 to 10 wait.
      {7, 2, 1, 28},
      {7, 1, 0, 28},
      {7, 2, 0, 28},
      {7, 11, 0, 28},
      {7, 10, 0, 7},
      {7, 12, 0, 7},
      {8, 2, 0, 29},
      {8, 2, 1, 1},
      {8, 10, 0, 8},
      {12, 0, 1, 12},
      {12, 10, 1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " result " << c.result << " outcome " << c.outcome);
    ManagerResult(c.result, c.outcome);
    PlaceU32(S + 16, c.state);
    EXPECT_EQ(Run(sub_8211CDD8, 16), c.next);
  }
  // A busy manager keeps every one of these states.
  Returns(0x82362F20, 0);
  for (uint32_t state : {3u, 7u, 8u, 12u}) {
    ManagerResult(0, 0);
    PlaceU32(S + 16, state);
    EXPECT_EQ(Run(sub_8211CDD8, 16), state);
  }
}

// A used slot is valid only with version 31 and the validity test's consent; the test is not
// asked for another version.
TEST_F(StorageTaskTest, ProfileSaveSlotValidityNeedsVersionAndCheck) {
  struct Case {
    uint32_t version;
    uint64_t check;
    uint8_t damaged;
    size_t checks;
  };
  const Case cases[] = {{31, 1, 0, 1}, {31, 0, 1, 1}, {30, 1, 1, 0}, {32, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " check " << c.check);
    Returns(0x821136B0, c.check);
    PlaceBytes(U32(S + 1620), "CARL", 5);
    PlaceU32(S + 75280 + 2 * 7032, c.version);
    PlaceU8(S + 2269, 0x77);
    ManagerResult(0, 0);
    PlaceU32(S + 16, 12);
    EXPECT_EQ(Run(sub_8211CDD8, 16), 13u);
    EXPECT_EQ(U8(S + 2266), 1);
    EXPECT_EQ(U8(S + 2269), c.damaged);
    ASSERT_EQ(Calls(0x821136B0).size(), c.checks);
    if (c.checks) {
      EXPECT_EQ(Calls(0x821136B0)[0].u32(3), S + 75280 + 2 * 7032);
    }
  }
}

// Profile save state 12: a slot is in use when its display name is not empty, and valid only
// with version 31 and the validity test's consent; an unused slot gets slot 69's text.
TEST_F(StorageTaskTest, ProfileSaveReadsWhichSlotsAreUsedAndValid) {
  const char a[] = "ANNA", b[] = "BERT";
  PlaceBytes(U32(S + 1612), a, sizeof a);
  PlaceBytes(U32(S + 1616), b, sizeof b);
  PlaceU8(U32(S + 1620), 0);
  PlaceU32(S + 75280, 31);
  PlaceU32(S + 75280 + 7032, 30);
  PlaceU32(S + 75280 + 2 * 7032, 31);
  On(0x821136B0, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == S + 75280 ? 1 : 0; });
  for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 0x77);
  ManagerResult(0, 0);
  PlaceU32(S + 16, 12);
  EXPECT_EQ(Run(sub_8211CDD8, 16), 13u);
  EXPECT_EQ(U8(S + 2264), 1);
  EXPECT_EQ(U8(S + 2267), 0) << "version 31 and accepted";
  EXPECT_EQ(U8(S + 2265), 1);
  EXPECT_EQ(U8(S + 2268), 1) << "version 30";
  EXPECT_EQ(U8(S + 2266), 0);
  EXPECT_EQ(U8(S + 2269), 0x77) << "an unused slot keeps its damaged byte";
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + S + 1688), "BERT");
  ASSERT_EQ(Calls(0x821136B0).size(), 1u) << "only a version-31 slot is tested";
  ASSERT_EQ(Calls(0x82361BD8).size(), 1u);
  EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(69));
  EXPECT_EQ(Calls(0x82361BD8)[0].u32(4), U32(S + 1620));
}

}  // namespace

namespace {

// Profile save: the device and content steps, the questions, the read path and the end path.
class ProfileSaveTest : public StorageTaskTest {
 protected:
  static constexpr uint32_t kOnlineObject = 0x82A5BF50;
  static constexpr uint32_t kContentName = S + 75244;

  // New doubles (with empty call records) for these routines, answering 0.
  void Fresh(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) Returns(a, 0);
  }
  uint32_t Step(uint32_t state) {
    PlaceU32(S + 16, state);
    return Run(sub_8211CDD8, 16);
  }
  void ExpectManagerCall(uint32_t routine, std::initializer_list<uint32_t> args) {
    ASSERT_EQ(Calls(routine).size(), 1u) << std::hex << routine;
    EXPECT_EQ(Calls(routine)[0].u32(3), MGR);
    int r = 4;
    for (uint32_t a : args) EXPECT_EQ(Calls(routine)[0].u32(r++), a) << "r" << r - 1;
  }
  // The message shown: cleared, one slot's text as the message, then the labels of up to two
  // slots.
  void ExpectMessage(uint32_t text, uint32_t first, uint32_t second) {
    EXPECT_EQ(Calls(0x82105D30).size(), 1u) << "cleared";
    ASSERT_EQ(Calls(0x82361BD8).size(), 1u);
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(text));
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(4), S + 52);
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(5), 1024u);
    ASSERT_EQ(Calls(0x82105B30).size(), 1u);
    const GuestCall& l = Calls(0x82105B30)[0];
    EXPECT_EQ(l.u32(3), S);
    EXPECT_EQ(l.u32(4), Text(first));
    EXPECT_EQ(l.u32(5), second == 0 ? 0u : Text(second));
    EXPECT_EQ(l.u32(6), 0u);
    EXPECT_EQ(l.u32(7), 0u);
  }
};

// States 0 to 3: the device operation runs unless the online object is ready, and the flag of
// the manager is set after the device when it is.
TEST_F(ProfileSaveTest, StartRunsTheDeviceOperationUnlessTheOnlineObjectIsReady) {
  for (uint32_t ready : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "online ready " << ready);
    Fresh({0x82360620, 0x82360680, 0x82363178});
    Returns(0x82208310, ready);
    EXPECT_EQ(Step(0), 1u);
    EXPECT_EQ(Calls(0x82208310).size(), 0u) << "state 0 only moves on";

    PlaceU32(S + 1076, 7);
    EXPECT_EQ(Step(1), ready ? 6u : 2u);
    EXPECT_EQ(U32(S + 1076), 0u);
    ASSERT_EQ(Calls(0x82208310).size(), 1u);
    EXPECT_EQ(Calls(0x82208310)[0].u32(3), kOnlineObject);
    if (ready) {
      ExpectManagerCall(0x82360620, {1});
    } else {
      EXPECT_EQ(Calls(0x82360620).size(), 0u);
    }

    EXPECT_EQ(Step(2), 3u);
    EXPECT_EQ(U32(S + 1076), 1u);
    ExpectManagerCall(0x82363178, {});

    ManagerResult(3);
    EXPECT_EQ(Step(3), 6u);
    EXPECT_EQ(U32(S + 1076), 0u);
    EXPECT_EQ(Calls(0x82360680).size(), ready);
    if (ready) {
      EXPECT_EQ(Calls(0x82360680)[0].u32(3), MGR);
    }
  }
}

// The manager's message is taken whenever it has a new one, even while it is busy.
TEST_F(ProfileSaveTest, PollingStatesTakeTheManagersMessage) {
  for (uint32_t state : {3u, 7u, 8u, 12u, 25u, 26u}) {
    SCOPED_TRACE(testing::Message() << "state " << state);
    Fresh({0x82105E78});
    Returns(0x82362FC0, 1);
    Returns(0x82362F20, 0);
    EXPECT_EQ(Step(state), state);
    ASSERT_EQ(Calls(0x82362FC0).size(), 1u);
    EXPECT_EQ(Calls(0x82362FC0)[0].u32(3), MGR);
    ASSERT_EQ(Calls(0x82105E78).size(), 1u);
    EXPECT_EQ(Calls(0x82105E78)[0].u32(3), S);
    Returns(0x82362FC0, 0);
    Returns(0x82362F20, 1);
  }
}

// A device without the content (state 3, result 4) and a content to be made (state 7, result
// 9) empty all three slots; the second also starts the operation on the device.
TEST_F(ProfileSaveTest, MissingContentEmptiesAllSlots) {
  struct Case {
    uint32_t state, result, next;
    size_t device_operations;
  };
  const Case cases[] = {{3, 4, 13, 0}, {7, 9, 8, 1}};
  PlaceU8(0x82010E58, 0);  // the empty text
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    Fresh({0x82361BD8, 0x823632E8});
    for (uint32_t i = 0; i < 3; ++i) {
      for (uint32_t k = 0; k < 64; ++k) PlaceU8(S + 1624 + 64 * i + k, 'x');
      PlaceU8(S + 2264 + i, 1);
      PlaceU8(S + 2267 + i, 0x77);
    }
    ManagerResult(c.result);
    EXPECT_EQ(Step(c.state), c.next);
    for (uint32_t i = 0; i < 3; ++i) {
      for (uint32_t k = 0; k < 64; ++k) ASSERT_EQ(U8(S + 1624 + 64 * i + k), 0) << i << " " << k;
      EXPECT_EQ(U8(S + 2264 + i), 0);
      EXPECT_EQ(U8(S + 2267 + i), 0x77) << "the damaged bytes are left";
    }
    ASSERT_EQ(Calls(0x82361BD8).size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(3), Text(69));
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(4), U32(S + 1612 + 4 * i));
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(5), 64u);
    }
    EXPECT_EQ(Calls(0x823632E8).size(), c.device_operations);
    if (c.device_operations) ExpectManagerCall(0x823632E8, {kContentName});
  }
}

// States 4 and 5: the question about the device and its answers.
TEST_F(ProfileSaveTest, DeviceQuestion) {
  EXPECT_EQ(Step(4), 5u);
  ExpectMessage(40, 66, 17);

  struct Case {
    int32_t answer;
    uint32_t next;
    size_t mode_calls;
  };
  const Case cases[] = {{-1, 5, 0}, {0, 6, 1}, {1, 29, 0}, {2, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << c.answer);
    Fresh({0x82360620});
    Answer(c.answer);
    EXPECT_EQ(Step(5), c.next);
    EXPECT_EQ(U32(S + 1432), 0xFFFFFFFFu) << "the answer is taken";
    EXPECT_EQ(Calls(0x82360620).size(), c.mode_calls);
    if (c.mode_calls) ExpectManagerCall(0x82360620, {1});
  }
}

// State 6 waits only while the system interface flag is exactly 1, then opens the content
// through the manager's method in slot 21.
TEST_F(ProfileSaveTest, ContentOpensOnceTheSystemInterfaceIsGone) {
  struct Case {
    uint8_t interface_flag;
    uint32_t next;
  };
  for (const Case& c : {Case{1, 6}, Case{0, 7}, Case{2, 7}}) {
    SCOPED_TRACE(testing::Message() << "interface flag " << int{c.interface_flag});
    Fresh({kManagerOpenContent});
    PlaceU8(SW + 0xDE, c.interface_flag);
    PlaceU8(S + 1412, 0);
    EXPECT_EQ(Step(6), c.next);
    EXPECT_EQ(Calls(kManagerOpenContent).size(), c.next == 7 ? 1u : 0u);
    if (c.next == 7) {
      const GuestCall& o = Calls(kManagerOpenContent)[0];
      EXPECT_EQ(o.u32(3), MGR);
      EXPECT_EQ(o.u32(4), kContentName);
      EXPECT_EQ(o.u32(5), 0u);
      EXPECT_EQ(o.u32(6), 0u);
    }
  }
}

// State 6 with the questions skipped: slot 31's text with the number at +1408 becomes the
// message, and the manager's mode is cleared.
TEST_F(ProfileSaveTest, SkippedQuestionsShowTheNumberedMessage) {
  ConvertTexts();
  // The text formatter: "SLOTS " and the number whose address comes in r6, as UTF-16 in r4.
  On(0x8210D9F8, [this](PPCContext& c, uint8_t*) {
    PlaceText16(c.r4.u32, "SLOTS " + std::to_string(U32(c.r6.u32)));
  });
  PlaceU8(SW + 0xDE, 0);
  PlaceU8(S + 1412, 1);
  PlaceU32(S + 1408, 7);
  EXPECT_EQ(Step(6), 9u);
  EXPECT_EQ(Calls(kManagerOpenContent).size(), 0u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ASSERT_EQ(Calls(0x8210D9F8).size(), 1u);
  const GuestCall& f = Calls(0x8210D9F8)[0];
  EXPECT_EQ(f.u32(3), 256u);
  EXPECT_EQ(f.u32(5), Text(31));
  EXPECT_EQ(f.u32(6), S + 1408);
  EXPECT_LT(f.u32(4), stack_top()) << "a local buffer";
  EXPECT_EQ(Text8(S + 52), "SLOTS 7");
  EXPECT_EQ(U8(S + 1413), 1);
  ASSERT_EQ(Calls(0x82105B30).size(), 1u);
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(32));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(17));
  ExpectManagerCall(0x82360620, {0});
}

// State 7: the busy indicator follows the system interface until the manager is idle and the
// interface gone; with the manager's flag set, its mode is cleared and the operation's word
// moved to the manager.
TEST_F(ProfileSaveTest, ContentResultWaitsAndMovesTheOperationWord) {
  struct Case {
    uint8_t interface_flag;
    uint64_t idle;
    uint32_t busy, next;
  };
  const Case waits[] = {{0, 0, 1, 7}, {1, 1, 0, 7}, {1, 0, 0, 7}, {0, 1, 0, 11}};
  ManagerResult(0);
  for (const Case& c : waits) {
    SCOPED_TRACE(testing::Message() << "interface " << int{c.interface_flag} << " idle " << c.idle);
    PlaceU8(SW + 0xDE, c.interface_flag);
    Returns(0x82362F20, c.idle);
    PlaceU32(S + 1076, 7);
    EXPECT_EQ(Step(7), c.next);
    EXPECT_EQ(U32(S + 1076), c.busy);
  }
  EXPECT_EQ(Calls(0x82360620).size(), 0u) << "the manager's flag is clear";
  EXPECT_EQ(Calls(0x82363B20).size(), 0u);

  On(0x82360698, [](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, 1); });
  On(0x82363B30, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r4.u32, 0x5151A0A0); });
  EXPECT_EQ(Step(7), 11u);
  ASSERT_EQ(Calls(0x82360698).size(), 1u);
  EXPECT_EQ(Calls(0x82360698)[0].u32(3), MGR);
  ExpectManagerCall(0x82360620, {0});
  ASSERT_EQ(Calls(0x82363B30).size(), 1u);
  EXPECT_EQ(Calls(0x82363B30)[0].u32(3), MGR);
  ExpectManagerCall(0x82363B20, {0x5151A0A0});
}

// State 7 with result 3 and state 12 with outcome 1 and result 1 or 3: the message of slot 43
// with the one button of slot 8, then state 18 waits for it.
TEST_F(ProfileSaveTest, DeviceErrorMessageWaitsForItsButton) {
  struct Case {
    uint32_t state, result, outcome;
  };
  for (const Case& c : {Case{7, 3, 0}, Case{12, 1, 1}, Case{12, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " result " << c.result);
    Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
    PlaceU8(SW + 0xDE, 0);
    ManagerResult(c.result, c.outcome);
    EXPECT_EQ(Step(c.state), 18u);
    ExpectMessage(43, 8, 0);
  }
  // State 18: the awaiting flag holds the answer back; any answer ends at state 28.
  PlaceU32(S + 1432, 0);
  PlaceU8(S + 1414, 1);
  EXPECT_EQ(Step(18), 18u);
  EXPECT_EQ(U32(S + 1432), 0u) << "not taken while the menus wait";
  PlaceU8(S + 1414, 0);
  PlaceU32(S + 1432, 0xFFFFFFFF);
  EXPECT_EQ(Step(18), 18u);
  Fresh({0x82105D30});
  Answer(0);
  EXPECT_EQ(Step(18), 28u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  EXPECT_EQ(U32(S + 1432), 0xFFFFFFFFu);
}

// State 8, result 11: the follow-up request and the save flag are cleared either way.
TEST_F(ProfileSaveTest, FollowUpIsDroppedWhenTheDeviceOperationFails) {
  for (uint32_t outcome : {0u, 2u}) {
    PlaceU8(S + 1420, 1);
    PlaceU8(G + 0x3A, 1);
    ManagerResult(11, outcome);
    EXPECT_EQ(Step(8), outcome == 2 ? 1u : 29u);
    EXPECT_EQ(U8(S + 1420), 0);
    EXPECT_EQ(U8(G + 0x3A), 0);
  }
  ManagerResult(0, 0);
  PlaceU8(S + 1420, 1);
  EXPECT_EQ(Step(8), 13u);
  EXPECT_EQ(U8(S + 1420), 1) << "kept on success";
}

// States 9 and 10: the questions after the numbered message.
TEST_F(ProfileSaveTest, NumberedMessageQuestions) {
  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t next;
    size_t clears;
  };
  const Case cases[] = {{9, -1, 9, 0},  {9, 1, 28, 0},  {9, 2, 9, 0},
                        {10, 0, 10, 1}, {10, 1, 28, 0}, {10, -1, 10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " answer " << c.answer);
    Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
    Answer(c.answer);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(Calls(0x82105D30).size(), c.clears);
    EXPECT_EQ(Calls(0x82105B30).size(), 0u);
  }
  Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
  Answer(0);
  EXPECT_EQ(Step(9), 10u);
  ExpectMessage(39, 10, 17);
}

// State 11 starts reading the whole content into the three slots.
TEST_F(ProfileSaveTest, ReadStartsIntoTheContent) {
  PlaceU32(S + 1076, 0);
  EXPECT_EQ(Step(11), 12u);
  EXPECT_EQ(U32(S + 1076), 1u);
  ExpectManagerCall(0x82363248, {kContentName, S + 75280, 0, 1});
}

// State 12, outcome 1 and result 8: all three slots are in use and damaged, the operation words
// are cleared.
TEST_F(ProfileSaveTest, DamagedContentMarksEverySlot) {
  for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 0);
  PlaceU32(S + 1452, 0x11);
  PlaceU32(S + 1456, 0x22);
  PlaceU32(S + 1076, 1);
  ManagerResult(8, 1);
  EXPECT_EQ(Step(12), 13u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(S + 2264 + i), 1) << i;
  EXPECT_EQ(U32(S + 1452), 0u);
  EXPECT_EQ(U32(S + 1456), 0u);
  EXPECT_EQ(U32(S + 1076), 0u);
  ASSERT_EQ(Calls(0x82361BD8).size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Calls(0x82361BD8)[i].u32(4), U32(S + 1612 + 4 * i));
}

// State 13: the newest valid slot is described; the fourth button is slot 17's text only when
// kind 2 waits in state 16 or kind 5 in state 5 (kind 6 does not count here).
TEST_F(ProfileSaveTest, SlotMenuOffersTheNewestSlotAndTheFourthButton) {
  struct Case {
    uint32_t word, value, fourth;
  };
  const Case cases[] = {{8, 16, 17}, {20, 5, 17}, {24, 15, 9}, {8, 15, 9}, {20, 6, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "+" << c.word << " = " << c.value);
    Fresh({0x8211BEE0, 0x82105B30, 0x82105C68});
    Returns(0x82106068, 0);  // no valid slot
    PlaceU32(S + 8, 0);
    PlaceU32(S + 20, 0);
    PlaceU32(S + 24, 0);
    PlaceU32(S + c.word, c.value);
    PlaceU32(S + 1448, 0x77);
    EXPECT_EQ(Step(13), 14u);
    EXPECT_EQ(Calls(0x82106068)[0].u32(3), S);
    EXPECT_EQ(U32(S + 1448), 0u);
    ASSERT_EQ(Calls(0x8211BEE0).size(), 1u);
    EXPECT_EQ(Calls(0x8211BEE0)[0].u32(3), S);
    EXPECT_EQ(Calls(0x8211BEE0)[0].u32(4), 0u) << "slot 0 is described";
    ASSERT_EQ(Calls(0x82105B30).size(), 1u);
    const GuestCall& l = Calls(0x82105B30)[0];
    EXPECT_EQ(l.u32(4), Text(49));
    EXPECT_EQ(l.u32(5), Text(50));
    EXPECT_EQ(l.u32(6), Text(51));
    EXPECT_EQ(l.u32(7), 0u);
    ASSERT_EQ(Calls(0x82105C68).size(), 1u);
    EXPECT_EQ(Calls(0x82105C68)[0].u32(3), S);
    EXPECT_EQ(Calls(0x82105C68)[0].u32(4), 3u);
    EXPECT_EQ(Calls(0x82105C68)[0].u32(5), Text(c.fourth));
  }
}

// States 14 to 17: the waiting mode starts, the slot choice opens at the ready word, state 16
// ends, and state 17 restarts once the manager is idle.
TEST_F(ProfileSaveTest, WaitingModeAndRestart) {
  EXPECT_EQ(Step(14), 15u);
  ExpectManagerCall(0x823633F8, {1});
  PlaceU32(MGR + 32988, 0x101);
  EXPECT_EQ(Step(15), 15u);
  PlaceU32(MGR + 32988, 0x100);
  EXPECT_EQ(Step(15), 19u);

  EXPECT_EQ(Step(16), 31u);
  EXPECT_EQ(Calls(0x82105D30).size(), 0u);

  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(17), 17u);
  EXPECT_EQ(Calls(0x82105D30).size(), 0u);
  Returns(0x82362F20, 1);
  EXPECT_EQ(Step(17), 1u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  EXPECT_EQ(Calls(0x82362F20).back().u32(3), MGR);
}

// The manager abandons the slot choice (state 19) or the keyboard (state 21): the choice is
// closed, the message cleared, the waiting mode ended and the task restarts through state 17.
// The fourth button ends the choice without a slot.
TEST_F(ProfileSaveTest, AbandonedChoiceRestartsAndTheFourthButtonEnds) {
  struct Case {
    uint32_t state;
    uint8_t abandon;
    int32_t answer;
    uint32_t next;
    size_t clears;
  };
  const Case cases[] = {{19, 1, 0, 17, 1}, {21, 1, 0, 17, 1}, {19, 0, 3, 28, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " abandon " << int{c.abandon});
    Fresh({0x82105D30, 0x823633F8});
    PlaceU8(MGR + 93, c.abandon);
    PlaceU8(S + 1421, 1);
    PlaceU8(S + 1417, 1);
    PlaceU8(S + 1423, 1);
    PlaceBytes(S + 2008, "NAME", 5);
    PlaceU32(S + 1436, 0x55);
    Answer(c.answer);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(U8(S + 1421), 0);
    EXPECT_EQ(Calls(0x82105D30).size(), c.clears);
    ExpectManagerCall(0x823633F8, {0});
    EXPECT_EQ(U32(S + 1436), 0x55u) << "no slot chosen";
    if (c.state == 21) {
      EXPECT_EQ(U8(S + 1417), 0);
      EXPECT_EQ(U8(S + 1423), 0);
    }
  }
  // A typed name ends the waiting mode and goes on to the write.
  Fresh({0x823633F8});
  PlaceU8(MGR + 93, 0);
  PlaceU8(S + 1417, 1);
  PlaceU8(S + 1423, 1);
  EXPECT_EQ(Step(21), 22u);
  EXPECT_EQ(U8(S + 1417), 0);
  EXPECT_EQ(U8(S + 1423), 0);
  ExpectManagerCall(0x823633F8, {0});
  // The keyboard step waits while the keyboard has not finished.
  PlaceU8(S + 1417, 0);
  PlaceU8(S + 1423, 1);
  EXPECT_EQ(Step(21), 21u);
  EXPECT_EQ(U8(S + 1423), 1);
}

// A chosen slot after an earlier write (+1440 not -1) goes to the name step; the message must
// have been taken first.
TEST_F(ProfileSaveTest, ChosenSlotAfterAnEarlierWriteAsksForTheName) {
  PlaceU8(MGR + 93, 0);
  PlaceU32(S + 1440, 0);
  Answer(1);
  EXPECT_EQ(Step(19), 20u);
  EXPECT_EQ(U32(S + 1436), 1u);
  EXPECT_EQ(U8(S + 1421), 0);
  EXPECT_EQ(Calls(0x823633F8).size(), 0u) << "the waiting mode stays for the keyboard";
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);

  PlaceU8(S + 1413, 1);
  EXPECT_EQ(Step(20), 20u);
  EXPECT_EQ(Calls(0x8210D978).size(), 0u);
}

// States 22 to 24 wait for an idle manager and do nothing else meanwhile; state 22 starts the
// operation, state 23 clears the operation words and takes the follow-up request.
TEST_F(ProfileSaveTest, WriteStepsWaitForAnIdleManager) {
  Returns(0x82362F20, 0);
  PlaceU32(S + 1452, 0x11);
  PlaceU8(S + 1420, 0x77);
  for (uint32_t state : {22u, 23u, 24u}) EXPECT_EQ(Step(state), state);
  EXPECT_EQ(Calls(0x82363348).size(), 0u);
  EXPECT_EQ(Calls(0x823631C0).size(), 0u);
  EXPECT_EQ(U32(S + 1452), 0x11u);
  EXPECT_EQ(U8(S + 1420), 0x77);

  Returns(0x82362F20, 1);
  EXPECT_EQ(Step(22), 23u);
  ExpectManagerCall(0x82363348, {0, 0, 0});
  for (uint8_t flag : {0, 5}) {
    PlaceU8(G + 0x3A, flag);
    PlaceU32(S + 1452, 0x11);
    PlaceU32(S + 1456, 0x22);
    EXPECT_EQ(Step(23), 24u);
    EXPECT_EQ(U32(S + 1452), 0u);
    EXPECT_EQ(U32(S + 1456), 0u);
    EXPECT_EQ(U8(S + 1420), flag ? 1 : 0);
  }
}

// State 24 builds the image under the typed name and writes the content: names of unused slots
// are emptied, the display names follow the slot names and are kept in +1816.
TEST_F(ProfileSaveTest, BuildPutsTheImageIntoTheChosenSlotUnderTheTypedName) {
  On(0x82361DD0, [this](PPCContext& c, uint8_t*) { PlaceText16(c.r4.u32, "ZED"); });
  // The image builder: version 31 and a recognisable body in the active slot.
  On(0x821133E8, [this](PPCContext& c, uint8_t*) {
    PlaceU32(c.r3.u32 + 24, 31);
    for (uint32_t i = 4; i < 7032; i += 4) PlaceU32(c.r3.u32 + 24 + i, 0xC0DE0000 + i);
  });
  PlaceBytes(S + 2008, "ZED", 4);
  PlaceU32(S + 1436, 0);
  PlaceU32(S + 1444, 0x77);
  PlaceU8(S + 2264, 0);  // the chosen slot, unused so far
  PlaceU8(S + 2265, 1);
  PlaceU8(S + 2266, 0);
  PlaceBytes(S + 1688, "BERT", 5);
  PlaceBytes(S + 1752, "STALE", 6);
  PlaceBytes(U32(S + 1620), "OLD", 4);
  for (uint32_t i = 0; i < 7032; i += 4) PlaceU32(S + 75280 + 7032 + i, 0xB0B00000 + i);
  EXPECT_EQ(Step(24), 25u);

  ASSERT_EQ(Calls(0x82361DD0).size(), 1u);
  const GuestCall& n = Calls(0x82361DD0)[0];
  EXPECT_EQ(n.u32(3), S + 2008);
  EXPECT_EQ(n.u32(5), 9u);
  ASSERT_EQ(Calls(0x821133E8).size(), 1u);
  const GuestCall& b = Calls(0x821133E8)[0];
  EXPECT_EQ(b.u32(3), 0x82821798u);
  EXPECT_EQ(b.u32(4), n.u32(4)) << "the converted name";
  EXPECT_EQ(b.u32(5), 0u);
  EXPECT_EQ(U32(S + 1444), 0u);
  EXPECT_EQ(U32(S + 75280), 31u);
  EXPECT_EQ(U32(S + 75280 + 7028), 0xC0DE0000u + 7028) << "all 7032 bytes";
  EXPECT_EQ(U32(S + 75280 + 7032), 0xB0B00000u) << "slot 1 untouched";

  EXPECT_EQ(Text8(S + 1624), "ZED");
  EXPECT_EQ(U8(S + 2264), 1);
  EXPECT_EQ(Text8(U32(S + 1612)), "ZED");
  EXPECT_EQ(Text8(U32(S + 1616)), "BERT");
  EXPECT_EQ(Text8(U32(S + 1620)), "") << "unused slot";
  EXPECT_EQ(Text8(S + 1752), "") << "unused slot's name";
  EXPECT_EQ(Text8(S + 1816), "ZED");
  EXPECT_EQ(Text8(S + 1880), "BERT");
  EXPECT_EQ(Text8(S + 1944), "");
  ExpectManagerCall(0x823631C0, {kContentName, S + 75280, 0, 1});
}

// State 25: the write's outcome.
TEST_F(ProfileSaveTest, WriteOutcome) {
  struct Case {
    uint32_t outcome, result;
    uint64_t restart_flag;
    uint8_t follow_up;
    uint32_t next;
    size_t restart_reads, clears, operations;
  };
  const Case cases[] = {
      {1, 0, 1, 0, 29, 0, 0, 0}, {2, 5, 1, 0, 1, 1, 0, 0},  {1, 5, 0, 0, 29, 1, 0, 0},
      {0, 5, 1, 0, 31, 0, 1, 0}, {3, 0, 1, 1, 26, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "outcome " << c.outcome << " result " << c.result);
    Fresh({0x82105D30, 0x82363348});
    Returns(0x82362FA8, c.restart_flag);
    PlaceU32(S + 1436, 2);
    PlaceU32(S + 1440, 0xFFFFFFFF);
    PlaceU8(S + 1420, c.follow_up);
    PlaceU32(S + 1076, 0);
    ManagerResult(c.result, c.outcome);
    EXPECT_EQ(Step(25), c.next);
    EXPECT_EQ(Calls(0x82362FA8).size(), c.restart_reads);
    EXPECT_EQ(Calls(0x82105D30).size(), c.clears);
    const bool written = c.outcome != 1 && c.outcome != 2;
    EXPECT_EQ(U32(S + 1440), written ? 2u : 0xFFFFFFFFu);
    EXPECT_EQ(U32(S + 1076), c.operations);
    if (c.operations) {
      ExpectManagerCall(0x82363348, {1, 1, 0});
    } else {
      EXPECT_EQ(Calls(0x82363348).size(), 0u);
    }
  }
}

// State 26: the follow-up operation's result; +1420 is cleared whatever it was.
TEST_F(ProfileSaveTest, FollowUpOperationResult) {
  struct Case {
    uint32_t outcome, result, word24, next;
  };
  const Case cases[] = {{1, 1, 0, 27}, {1, 3, 1, 27}, {0, 0, 1, 31},
                        {0, 0, 2, 26}, {1, 2, 1, 26}, {2, 1, 1, 26}};
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  PlaceU32(op + 16, 0xAAAA0016);
  PlaceU32(op + 20, 0xBBBB0020);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "outcome " << c.outcome << " result " << c.result << " word24 " << c.word24);
    Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
    PlaceU8(S + 1420, 1);
    PlaceU8(G + 0x3A, 1);
    PlaceU32(S + 1076, 1);
    PlaceU32(S + 1452, 0);
    PlaceU32(S + 1456, 0);
    ManagerResult(c.result, c.outcome, c.word24);
    EXPECT_EQ(Step(26), c.next);
    EXPECT_EQ(U8(S + 1420), 0);
    EXPECT_EQ(U32(S + 1076), 0u);
    EXPECT_EQ(U8(G + 0x3A), c.next == 27 ? 0 : 1);
    EXPECT_EQ(U32(S + 1452), c.next == 31 ? 0xAAAA0016u : 0u);
    EXPECT_EQ(U32(S + 1456), c.next == 31 ? 0xBBBB0020u : 0u);
    if (c.next == 27) ExpectMessage(45, 10, 11);
  }
  // A busy manager changes nothing.
  Returns(0x82362F20, 0);
  PlaceU8(S + 1420, 1);
  EXPECT_EQ(Step(26), 26u);
  EXPECT_EQ(U8(S + 1420), 1);
}

// States 27, 29 and 30: the last questions and the end message.
TEST_F(ProfileSaveTest, EndMessageAndItsAnswers) {
  PlaceU32(S + 1448, 0);
  EXPECT_EQ(Step(29), 30u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ASSERT_EQ(Calls(0x82105918).size(), 1u);
  EXPECT_EQ(Calls(0x82105918)[0].u32(3), S);
  EXPECT_EQ(Calls(0x82105918)[0].u32(4), Text(46));
  EXPECT_EQ(Calls(0x82105918)[0].u32(5), Text(29));
  EXPECT_EQ(Calls(0x82105918)[0].u32(6), 0u);
  ASSERT_EQ(Calls(0x82105B30).size(), 1u);
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(10));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(11));
  EXPECT_EQ(U32(S + 1448), 1u);

  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t parent_word;  // 0: no parent waits
    uint32_t next;
    bool clears_flags;
  };
  const Case cases[] = {
      {27, 0, 0, 1, false},  {27, 1, 0, 31, false}, {27, -1, 0, 27, false}, {30, 0, 8, 31, true},
      {30, 0, 24, 31, true}, {30, 0, 0, 31, false}, {30, 1, 8, 1, false},   {30, 2, 0, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " answer " << c.answer << " parent +" << c.parent_word);
    Fresh({0x82105D30});
    PlaceU32(S + 8, c.parent_word == 8 ? 16 : 0);
    PlaceU32(S + 24, c.parent_word == 24 ? 15 : 0);
    PlaceU32(S + 20, 0);
    PlaceU8(S + 1420, 1);
    PlaceU8(G + 0x3A, 1);
    Answer(c.answer);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(Calls(0x82105D30).size(), c.next == c.state ? 0u : 1u);
    EXPECT_EQ(U8(S + 1420), c.clears_flags ? 0 : 1);
    EXPECT_EQ(U8(G + 0x3A), c.clears_flags ? 0 : 1);
  }
}

// The end state repeats its stores on every call and leaves the busy indicator clear.
TEST_F(ProfileSaveTest, EndStateRepeatsItsStores) {
  for (int call = 0; call < 2; ++call) {
    PlaceU32(S + 1076, 1);
    for (uint32_t w : {8u, 20u, 24u, 28u}) PlaceU32(S + w, 0x77);
    PlaceU8(S + 1416, 0);
    EXPECT_EQ(Step(31), 31u);
    EXPECT_EQ(U32(S + 1076), 0u);
    EXPECT_EQ(U32(S + 8), 17u);
    EXPECT_EQ(U32(S + 20), 6u);
    EXPECT_EQ(U32(S + 24), 16u);
    EXPECT_EQ(U32(S + 28), 3u);
    EXPECT_EQ(U8(S + 1416), 1);
  }
}

}  // namespace

namespace {

// Slot descriptions: the texts of slots 54 to 60 as labels, the C formats, the name list and
// the date and play-time texts their routines write.
class SlotDescriptionTest : public StorageTaskTest {
 protected:
  SlotDescriptionTest() {
    ConvertTexts();
    const char* labels[] = {"Name: ", "Date: ", "Time: ", "Races ", " Cups ", " Rank ", "Score "};
    for (uint32_t k = 0; k < 7; ++k) PlaceText16(Text(54 + k), labels[k]);
    PlaceBytes(0x82016B1C, "%d/%d", 6);
    PlaceBytes(0x82016B14, "%d", 3);
    PlaceU32(0x8281FE68, 40);
    // The name list: 11 entries of a word and a 64-byte name, "LIST0" to "LIST10".
    On(0x821FD0C0, [this](PPCContext& c, uint8_t*) {
      for (uint32_t k = 0; k < 11; ++k) {
        PlaceU32(c.r4.u32 + 68 * k, 100 + k);
        const std::string name = "LIST" + std::to_string(k);
        PlaceBytes(c.r4.u32 + 68 * k + 4, name.c_str(), name.size() + 1);
      }
    });
    // The date and play-time texts, into +2072 and +2136 of the record in r3.
    On(0x82111258, [this](PPCContext& c, uint8_t*) {
      PlaceText16(c.r3.u32 + 2072, "12/31/25");
      PlaceText16(c.r3.u32 + 2136, "3 h 5 min");
    });
    // Slot 2: valid, named ANNA.
    PlaceBytes(S + 1624 + 128, "ANNA", 5);
    PlaceU8(S + 2266, 1);
    PlaceU8(S + 2269, 0);
    PlaceU32(Slot(2) + 96, 0x12345678);
    PlaceF32(Slot(2) + 100, 11105.5f);
    PlaceU32(Slot(2) + 160, 3);
    PlaceU32(Slot(2) + 164, 7);
    PlaceU32(Slot(2) + 168, 12);
    PlaceU32(Slot(2) + 172, 1234);
    // Junk where the text goes, and a known word right after it.
    for (uint32_t i = 0; i < 1024; ++i) PlaceU8(S + 52 + i, 'J');
    PlaceU32(S + 1076, 0x0B0B0B0B);
    PlaceU8(S + 1413, 0);
  }
  static constexpr uint32_t Slot(uint32_t b) { return S + 75280 + 7032 * b; }
  void Describe(uint32_t b) {
    ctx.r3.u64 = S;
    ctx.r4.u64 = b;
    sub_82118B10(ctx, base());
  }
};

TEST_F(SlotDescriptionTest, FullDescriptionHasFiveLines) {
  Describe(2);
  EXPECT_EQ(Text8(S + 52),
            "Name: ANNA\nDate: 12/31/25\nTime: 3 h 5 min\n"
            "Races 7/40 Cups 12/40 Rank LIST2\nScore 1234");
  EXPECT_EQ(U8(S + 52 + 1023), 0) << "the rest of the text is cleared";
  EXPECT_EQ(U8(S + 1413), 1);
  EXPECT_EQ(U32(S + 1076), 0x0B0B0B0Bu);
  ASSERT_EQ(Calls(0x821FD0C0).size(), 1u);
  EXPECT_EQ(Calls(0x821FD0C0)[0].u32(3), 0x82A538C0u);
  EXPECT_LT(Calls(0x821FD0C0)[0].u32(4), stack_top()) << "a local list";
  ASSERT_EQ(Calls(0x82111258).size(), 1u);
  const GuestCall& d = Calls(0x82111258)[0];
  EXPECT_EQ(d.u32(3), S);
  EXPECT_EQ(d.u32(4), Slot(2) + 96) << "the timestamp's address";
  EXPECT_EQ(d.f[1], 11105.5);
  // Each UTF-16 text is converted at the end of the text with the room that is left.
  struct Segment {
    uint32_t source, at;
  };
  const Segment segments[] = {{Text(54), 0},  {Text(55), 11}, {S + 2072, 17},
                              {Text(56), 26}, {S + 2136, 32}, {Text(57), 42},
                              {Text(58), 52}, {Text(59), 63}, {Text(60), 75}};
  ASSERT_EQ(Calls(0x82361BD8).size(), std::size(segments));
  const uint32_t text = Calls(0x82361BD8)[0].u32(4);
  for (size_t i = 0; i < std::size(segments); ++i) {
    SCOPED_TRACE(i);
    const GuestCall& c = Calls(0x82361BD8)[i];
    EXPECT_EQ(c.u32(3), segments[i].source);
    EXPECT_EQ(c.u32(4), text + segments[i].at);
    EXPECT_EQ(c.u32(5), 1024 - segments[i].at);
  }
}

// The name index counts from 1; an index outside the list names nothing.
TEST_F(SlotDescriptionTest, NameIndexCountsFromOne) {
  struct Case {
    uint32_t index;
    const char* rank;
  };
  const Case cases[] = {{1, "LIST0"}, {11, "LIST10"}, {0, ""}, {12, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PlaceU32(Slot(2) + 160, c.index);
    Describe(2);
    EXPECT_EQ(Text8(S + 52), std::string("Name: ANNA\nDate: 12/31/25\nTime: 3 h 5 min\n"
                                         "Races 7/40 Cups 12/40 Rank ") +
                                 c.rank + "\nScore 1234");
  }
}

// Every text takes only the room left of the 1024 bytes: a long first label cuts the text in
// the middle of a later label or number, and nothing is written past the text.
TEST_F(SlotDescriptionTest, LongTextsAreCutAtTheBufferEnd) {
  struct Case {
    uint32_t label_length;
    const char* tail;
  };
  const Case cases[] = {
      {1015, "ANNA\nDat"},
      {979, "ANNA\nDate: 12/31/25\nTime: 3 h 5 min\nRaces 7/"},
      {1100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label_length);
    const uint32_t label = Alloc(2 * c.label_length + 2);
    PlaceText16(label, std::string(c.label_length, 'a'));
    PlaceU32(S + 74932 + 4 * 54, label);
    Describe(2);
    const std::string text = Text8(S + 52);
    EXPECT_EQ(text.size(), 1023u);
    EXPECT_EQ(text.substr(std::min<size_t>(c.label_length, 1023)), c.tail);
    EXPECT_EQ(U32(S + 1076), 0x0B0B0B0Bu);
  }
}

// The refresh during the slot choice passes the highlighted button on: the fourth label, the
// texts of an unused and of a damaged slot, or the full description.
TEST_F(SlotDescriptionTest, RefreshDescribesEachKindOfButton) {
  PlaceBytes(S + 1272, "BACK", 5);
  PlaceText16(Text(52), "DAMAGED");
  PlaceText16(Text(53), "EMPTY");
  PlaceU8(S + 2264, 0);  // slot 0 unused
  PlaceU8(S + 2265, 1);  // slot 1 damaged
  PlaceU8(S + 2268, 1);
  struct Case {
    uint32_t button;
    const char* text;
  };
  const Case cases[] = {{3, "BACK"},
                        {0, "EMPTY"},
                        {1, "DAMAGED"},
                        {2,
                         "Name: ANNA\nDate: 12/31/25\nTime: 3 h 5 min\n"
                         "Races 7/40 Cups 12/40 Rank LIST2\nScore 1234"}};
  PlaceU8(S + 1421, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    PlaceBytes(S + 52, "OLD", 4);
    PlaceU8(S + 1413, 0);
    ctx.r3.u64 = S;
    ctx.r4.u64 = c.button;
    sub_8211F318(ctx, base());
    EXPECT_EQ(Text8(S + 52), c.text);
    EXPECT_EQ(U8(S + 1413), 1);
  }
  // Slot 53 without a text: the message is empty.
  PlaceU32(S + 74932 + 4 * 53, 0);
  PlaceBytes(S + 52, "OLD", 4);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 0;
  sub_8211F318(ctx, base());
  EXPECT_EQ(Text8(S + 52), "");
  // Outside the slot choice nothing changes.
  PlaceU8(S + 1421, 0);
  PlaceU8(S + 1413, 0);
  ctx.r3.u64 = S;
  ctx.r4.u64 = 2;
  sub_8211F318(ctx, base());
  EXPECT_EQ(U8(S + 1413), 0);
  EXPECT_EQ(Text8(S + 52), "");
}

}  // namespace

namespace {

// Profile update: the content step, the manager's results, the questions and the hand-over to
// the profile save task.
class ProfileUpdateTest : public StorageTaskTest {
 protected:
  ProfileUpdateTest() { PlaceU32(S + 1436, 2); }
  void Fresh(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) Returns(a, 0);
  }
  uint32_t Step(uint32_t state) {
    PlaceU32(S + 24, state);
    return Run(sub_821181E8, 24);
  }
  // The content step: busy, and the manager's slot-21 method with r7 as given.
  void ExpectContentStep(uint32_t r7) {
    EXPECT_EQ(U32(S + 1076), 1u);
    ASSERT_EQ(Calls(kManagerOpenContent).size(), 1u);
    const GuestCall& o = Calls(kManagerOpenContent)[0];
    EXPECT_EQ(o.u32(3), MGR);
    EXPECT_EQ(o.u32(4), S + 75244);
    EXPECT_EQ(o.u32(5), 0u);
    EXPECT_EQ(o.u32(6), 1u);
    EXPECT_EQ(o.u32(7), r7);
  }
  // A question: one slot's text, then the labels of two slots.
  void ExpectQuestion(uint32_t text, uint32_t first, uint32_t second) {
    ASSERT_EQ(Calls(0x82361BD8).size(), 1u);
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(text));
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(4), S + 52);
    ASSERT_EQ(Calls(0x82105B30).size(), 1u);
    EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(first));
    EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(second));
    EXPECT_EQ(Calls(0x82105B30)[0].u32(6), 0u);
    EXPECT_EQ(U8(S + 1413), 1);
  }
};

TEST_F(ProfileUpdateTest, ContentStepPassesTheManagersWordOn) {
  PlaceU8(G + 0x3A, 1);
  Returns(0x82363B28, 0x4242);
  PlaceU32(S + 1076, 0);
  EXPECT_EQ(Step(1), 2u);
  ASSERT_EQ(Calls(0x82363B28).size(), 1u);
  EXPECT_EQ(Calls(0x82363B28)[0].u32(3), MGR);
  ASSERT_EQ(Calls(0x82363B38).size(), 1u);
  EXPECT_EQ(Calls(0x82363B38)[0].u32(3), MGR);
  EXPECT_EQ(Calls(0x82363B38)[0].u32(4), 0x4242u);
  ExpectContentStep(U32(S + 1480));
  EXPECT_EQ(Calls(0x82360620).size(), 0u);

  PlaceU8(G + 0x3A, 0);
  EXPECT_EQ(Step(1), 16u);
  ASSERT_EQ(Calls(0x82360620).size(), 1u);
  EXPECT_EQ(Calls(0x82360620)[0].u32(4), 0u);
}

// State 2: with the manager's flag set, the operation's words are taken first, so an unchanged
// content goes on to the write (directly when the manager's success byte is set).
TEST_F(ProfileUpdateTest, ContentResultTakesTheOperationWords) {
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  PlaceU32(op + 16, 0x16161616);
  PlaceU32(op + 20, 0x20202020);
  Returns(0x82360698, 1);
  On(0x82363B30, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r4.u32, 0x5151A0A0); });
  for (uint64_t success : {0u, 1u}) {
    SCOPED_TRACE(success);
    Fresh({0x82360620, 0x82363B20});
    Returns(0x82362F40, success);
    PlaceU32(S + 1452, 0);
    PlaceU32(S + 1456, 0);
    PlaceU32(S + 1076, 1);
    ManagerResult(9);
    EXPECT_EQ(Step(2), success ? 9u : 7u);
    EXPECT_EQ(U32(S + 1452), 0x16161616u);
    EXPECT_EQ(U32(S + 1456), 0x20202020u);
    EXPECT_EQ(U32(S + 1076), 0u);
    ASSERT_EQ(Calls(0x82360620).size(), 1u);
    EXPECT_EQ(Calls(0x82360620)[0].u32(4), 0u);
    ASSERT_EQ(Calls(0x82363B20).size(), 1u);
    EXPECT_EQ(Calls(0x82363B20)[0].u32(4), 0x5151A0A0u);
  }
  // Without the flag: the other results.
  Returns(0x82360698, 0);
  PlaceU32(S + 1452, 0);
  for (uint32_t r : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 11u, 12u, 6u, 10u, 13u}) {
    ManagerResult(r);
    const bool waits = r == 6 || r == 10 || r == 13;
    EXPECT_EQ(Step(2), waits ? 2u : 3u) << "result " << r;
  }
}

// The questions of states 3 to 6 and 11 to 14 and where their answers lead.
TEST_F(ProfileUpdateTest, QuestionsAndAnswers) {
  struct Shown {
    uint32_t state, text, first, second, next;
  };
  const Shown shown[] = {{3, 40, 66, 9, 4}};
  for (const Shown& c : shown) {
    EXPECT_EQ(Step(c.state), c.next);
    ExpectQuestion(c.text, c.first, c.second);
  }

  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t next;
  };
  const Case cases[] = {{4, 1, 5},   {4, 2, 4},   {6, 1, 1},   {6, -1, 6},  {11, 0, 1},
                        {11, 1, 16}, {11, 2, 11}, {13, 0, 15}, {14, 0, 15}, {14, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " answer " << c.answer);
    Fresh({0x82105D30});
    Answer(c.answer);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(Calls(0x82105D30).size(), c.next == c.state || c.state == 4 ? 0u : 1u);
  }

  // State 4, answer 0: the manager's step ends with flag 1 and the content step runs again.
  Fresh({0x82105D30, 0x82360620, kManagerOpenContent});
  Answer(0);
  EXPECT_EQ(Step(4), 2u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ASSERT_EQ(Calls(0x82360620).size(), 1u);
  EXPECT_EQ(Calls(0x82360620)[0].u32(4), 1u);
  ExpectContentStep(U32(S + 1480));

  // State 5: slot 27's text, a blank line and slot 25's; state 6, answer 0, saves no more.
  Fresh({0x82105D30, 0x82105B30});
  EXPECT_EQ(Step(5), 6u);
  ASSERT_EQ(Calls(0x82105918).size(), 1u);
  EXPECT_EQ(Calls(0x82105918)[0].u32(4), Text(27));
  EXPECT_EQ(Calls(0x82105918)[0].u32(5), Text(25));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(10));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(11));
  PlaceU8(G + 0x3A, 1);
  Answer(0);
  EXPECT_EQ(Step(6), 16u);
  EXPECT_EQ(U8(G + 0x3A), 0);

  // State 13, answer 1: slot 29's question with the buttons 11 and 10, in that order.
  Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
  Answer(1);
  EXPECT_EQ(Step(13), 14u);
  ExpectQuestion(29, 11, 10);
}

// States 7 and 8: the manager operation, and its result leading to the write or the question.
TEST_F(ProfileUpdateTest, OperationBeforeTheWrite) {
  EXPECT_EQ(Step(7), 8u);
  ASSERT_EQ(Calls(0x82363348).size(), 1u);
  EXPECT_EQ(Calls(0x82363348)[0].u32(3), MGR);
  EXPECT_EQ(Calls(0x82363348)[0].u32(4), 1u);
  EXPECT_EQ(Calls(0x82363348)[0].u32(5), 0u);
  EXPECT_EQ(Calls(0x82363348)[0].u32(6), 0u);
  struct Case {
    uint32_t outcome, word24, next;
  };
  for (const Case& c : {Case{0, 1, 9}, Case{0, 0, 3}, Case{1, 1, 3}}) {
    ManagerResult(0, c.outcome, c.word24);
    EXPECT_EQ(Step(8), c.next) << c.outcome << " " << c.word24;
  }
  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(8), 8u) << "busy";
}

// State 9 writes the display names kept at +1816 back into the manager's records.
TEST_F(ProfileUpdateTest, WriteRestoresTheDisplayNames) {
  PlaceU32(S + 1444, 0);
  PlaceBytes(S + 1816, "ONE", 4);
  PlaceBytes(S + 1880, "TWO", 4);
  PlaceBytes(S + 1944, "", 1);
  PlaceBytes(U32(S + 1620), "STALE", 6);
  EXPECT_EQ(Step(9), 10u);
  EXPECT_EQ(Text8(U32(S + 1612)), "ONE");
  EXPECT_EQ(Text8(U32(S + 1616)), "TWO");
  EXPECT_EQ(Text8(U32(S + 1620)), "");
  ASSERT_EQ(Calls(0x82361DD0).size(), 1u);
  EXPECT_EQ(Calls(0x82361DD0)[0].u32(3), S + 2008);
  EXPECT_EQ(Calls(0x82361DD0)[0].u32(5), 9u);
  ASSERT_EQ(Calls(0x821133E8).size(), 1u);
  EXPECT_EQ(Calls(0x821133E8)[0].u32(3), 0x82821798u);
  EXPECT_EQ(Calls(0x821133E8)[0].u32(4), Calls(0x82361DD0)[0].u32(4));
  EXPECT_EQ(Calls(0x821133E8)[0].u32(5), 0u);
  ASSERT_EQ(Calls(0x823631C0).size(), 1u);
  const GuestCall& w = Calls(0x823631C0)[0];
  EXPECT_EQ(w.u32(3), MGR);
  EXPECT_EQ(w.u32(4), S + 75244);
  EXPECT_EQ(w.u32(5), S + 75280);
  EXPECT_EQ(w.u32(6), 0u);
  EXPECT_EQ(w.u32(7), 1u);
}

// State 10: a written content opens again with the chosen slot in r7; a refused write asks.
TEST_F(ProfileUpdateTest, WriteResult) {
  ManagerResult(0, 0);
  PlaceU32(S + 1076, 0);
  EXPECT_EQ(Step(10), 12u);
  EXPECT_EQ(U32(S + 1440), 2u);
  ExpectContentStep(2);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);

  for (uint32_t outcome : {1u, 2u}) {
    Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
    PlaceU32(S + 1440, 0xFFFFFFFF);
    ManagerResult(0, outcome);
    EXPECT_EQ(Step(10), 11u);
    EXPECT_EQ(U32(S + 1440), 2u);
    EXPECT_EQ(Calls(0x82105D30).size(), 1u);
    ExpectQuestion(41, 10, 11);
  }
  PlaceU32(S + 1440, 0xFFFFFFFF);
  ManagerResult(0, 3);
  EXPECT_EQ(Step(10), 10u);
  EXPECT_EQ(U32(S + 1440), 0xFFFFFFFFu);
}

// State 12: the reopened content's result; 15 hands over to the profile save task.
TEST_F(ProfileUpdateTest, ReopenResultAndHandOver) {
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  PlaceU32(op + 16, 0x16);
  PlaceU32(op + 20, 0x20);
  PlaceU32(S + 1076, 1);
  ManagerResult(0);
  EXPECT_EQ(Step(12), 16u);
  EXPECT_EQ(U32(S + 1076), 0u);
  EXPECT_EQ(U32(S + 1452), 0x16u);
  EXPECT_EQ(U32(S + 1456), 0x20u);

  ManagerResult(1);
  EXPECT_EQ(Step(12), 13u);
  ExpectQuestion(48, 10, 11);

  for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 1);
  PlaceU32(S + 16, 9);
  PlaceU8(S + 1416, 1);
  PlaceU32(S, 6);
  EXPECT_EQ(Step(15), 15u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(S + 2264 + i), 0);
  EXPECT_EQ(U32(S + 16), 0u);
  EXPECT_EQ(U8(S + 1416), 0);
  EXPECT_EQ(U32(S), 3u);
}

}  // namespace

namespace {

// Profile load: the opening question, the storage check, the content read, the slot choice
// and the way back to the profile start task.
class ProfileLoadTest : public StorageTaskTest {
 protected:
  void Fresh(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) Returns(a, 0);
  }
  uint32_t Step(uint32_t state) {
    PlaceU32(S + 12, state);
    return Run(sub_8211E310, 12);
  }
  void ExpectManagerCall(uint32_t routine, std::initializer_list<uint32_t> args) {
    ASSERT_EQ(Calls(routine).size(), 1u) << std::hex << routine;
    EXPECT_EQ(Calls(routine)[0].u32(3), MGR);
    int r = 4;
    for (uint32_t a : args) EXPECT_EQ(Calls(routine)[0].u32(r++), a) << "r" << r - 1;
  }
  // One slot's text as the message and the labels of the given slots (0 for none).
  void ExpectText(uint32_t text, uint32_t first, uint32_t second) {
    ASSERT_EQ(Calls(0x82361BD8).size(), 1u);
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(text));
    EXPECT_EQ(Calls(0x82361BD8)[0].u32(4), S + 52);
    ASSERT_EQ(Calls(0x82105B30).size(), 1u);
    EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(first));
    EXPECT_EQ(Calls(0x82105B30)[0].u32(5), second ? Text(second) : 0u);
    EXPECT_EQ(Calls(0x82105B30)[0].u32(6), 0u);
    EXPECT_EQ(U8(S + 1413), 1);
  }
  // The slots emptied: names and in-use bytes cleared, slot 5's text in every display name.
  void ExpectSlotsEmptied() {
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(U8(S + 1624 + 64 * i), 0) << i;
      EXPECT_EQ(U8(S + 2264 + i), 0) << i;
    }
    ASSERT_EQ(Calls(0x82361BD8).size(), 4u);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(3), Text(5));
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(4), U32(S + 1612 + 4 * i));
      EXPECT_EQ(Calls(0x82361BD8)[i].u32(5), 64u);
    }
  }
  void FillSlots() {
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceBytes(S + 1624 + 64 * i, "OLD", 4);
      PlaceU8(S + 2264 + i, 1);
    }
  }
};

TEST_F(ProfileLoadTest, OpeningQuestionAndItsAnswers) {
  PlaceU32(S + 8, 0);
  PlaceU32(S + 1076, 1);
  PlaceU32(S + 1448, 0);
  PlaceU8(S + 1413, 0);
  EXPECT_EQ(Step(0), 1u);
  ExpectText(33, 10, 11);
  EXPECT_EQ(U32(S + 1076), 0u);
  EXPECT_EQ(U32(S + 1448), 1u);

  struct Case {
    int32_t answer;
    uint32_t next;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 20}, Case{2, 1}, Case{-1, 1}}) {
    SCOPED_TRACE(c.answer);
    Fresh({0x82105D30});
    Answer(c.answer);
    EXPECT_EQ(Step(1), c.next);
    EXPECT_EQ(Calls(0x82105D30).size(), c.next == 1 ? 0u : 1u);
  }
}

// States 2 to 6: the storage check, its results and the device question.
TEST_F(ProfileLoadTest, StorageCheckResults) {
  for (uint32_t state : {2u, 3u}) {
    Fresh({0x82363178});
    PlaceU32(S + 1076, 0);
    EXPECT_EQ(Step(state), 4u);
    EXPECT_EQ(U32(S + 1076), 1u);
    ExpectManagerCall(0x82363178, {});
  }
  struct Case {
    uint32_t result;
    uint64_t online_ready;
    uint32_t next, busy;
    size_t flag_sets;
  };
  const Case cases[] = {
      {0, 0, 7, 1, 0}, {2, 1, 7, 1, 1}, {1, 1, 5, 0, 0}, {3, 0, 5, 0, 0}, {5, 0, 4, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result);
    Fresh({0x82360680});
    Returns(0x82208310, c.online_ready);
    ManagerResult(c.result);
    PlaceU32(S + 1076, 7);
    EXPECT_EQ(Step(4), c.next);
    EXPECT_EQ(U32(S + 1076), c.busy);
    EXPECT_EQ(Calls(0x82360680).size(), c.flag_sets);
    if (c.result == 0 || c.result == 2) {
      EXPECT_EQ(Calls(0x82208310).back().u32(3), 0x82A5BF50u);
    }
  }

  // No storage content: the slots are emptied and the question of slot 16 is asked.
  Fresh({0x82361BD8, 0x82105B30});
  FillSlots();
  ManagerResult(4);
  EXPECT_EQ(Step(4), 9u);
  ExpectSlotsEmptied();
  EXPECT_EQ(Calls(0x82361BD8)[3].u32(3), Text(16));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(12));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(66));

  Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
  EXPECT_EQ(Step(5), 6u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ExpectText(40, 66, 9);

  Fresh({0x82105D30, 0x82360620});
  Answer(0);
  EXPECT_EQ(Step(6), 7u);
  ExpectManagerCall(0x82360620, {1});
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  Fresh({0x82105D30, 0x82360620});
  Answer(1);
  EXPECT_EQ(Step(6), 19u);
  EXPECT_EQ(Calls(0x82360620).size(), 0u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
}

// State 7: the content is opened with a cleared status block whose byte +16 tells whether the
// current operation's word was 0.
TEST_F(ProfileLoadTest, ContentOpensWithAStatusBlock) {
  // The status block clear: 20 bytes at r3.
  On(0x82090830, [this](PPCContext& c, uint8_t*) {
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(c.r3.u32 + i, 0);
  });
  struct Case {
    uint32_t word;
    uint8_t flag;
  };
  for (const Case& c : {Case{0, 1}, Case{5, 0}}) {
    SCOPED_TRACE(c.word);
    On(0x82363B30, [this, c](PPCContext& x, uint8_t*) { PlaceU32(x.r4.u32, c.word); });
    std::vector<uint8_t> status;
    On(kManagerOpenContent, [this, &status](PPCContext& x, uint8_t*) {
      for (uint32_t i = 0; i < 20; ++i) status.push_back(U8(x.r5.u32 + i));
    });
    EXPECT_EQ(Step(7), 8u);
    ASSERT_EQ(Calls(0x82363B30).size(), 1u);
    EXPECT_EQ(Calls(0x82363B30)[0].u32(3), MGR);
    ASSERT_EQ(Calls(0x82090830).size(), 1u);
    const uint32_t block = Calls(0x82090830)[0].u32(3);
    ASSERT_EQ(Calls(kManagerOpenContent).size(), 1u);
    const GuestCall& o = Calls(kManagerOpenContent)[0];
    EXPECT_EQ(o.u32(3), MGR);
    EXPECT_EQ(o.u32(4), S + 75244);
    EXPECT_EQ(o.u32(5), block);
    EXPECT_EQ(o.u32(6), 0u);
    ASSERT_EQ(status.size(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(status[i], i == 16 ? c.flag : 0) << i;
    Fresh({0x82090830});
    On(0x82090830, [this](PPCContext& x, uint8_t*) {
      for (uint32_t i = 0; i < 20; ++i) PlaceU8(x.r3.u32 + i, 0);
    });
  }
}

// State 8: the content's result.
TEST_F(ProfileLoadTest, ContentResults) {
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  PlaceU32(op + 16, 0x16);
  PlaceU32(op + 20, 0x20);
  PlaceU8(SW + 0xDE, 1);
  PlaceU32(S + 1076, 7);
  EXPECT_EQ(Step(8), 8u) << "the system interface is shown";
  EXPECT_EQ(U32(S + 1076), 0u);
  PlaceU8(SW + 0xDE, 0);
  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(8), 8u);
  EXPECT_EQ(U32(S + 1076), 1u);
  Returns(0x82362F20, 1);

  struct Case {
    uint32_t result, next;
    size_t clears;
  };
  const Case cases[] = {{0, 10, 0},  {1, 19, 1}, {2, 19, 1}, {7, 19, 1},
                        {11, 19, 1}, {4, 8, 0},  {10, 8, 0}, {12, 8, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Fresh({0x82105D30});
    PlaceU32(S + 1452, 0);
    PlaceU32(S + 1456, 0);
    ManagerResult(c.result);
    EXPECT_EQ(Step(8), c.next);
    EXPECT_EQ(U32(S + 1076), 0u);
    EXPECT_EQ(Calls(0x82105D30).size(), c.clears);
    EXPECT_EQ(U32(S + 1452), c.next == 10 ? 0x16u : 0u);
    EXPECT_EQ(U32(S + 1456), c.next == 10 ? 0x20u : 0u);
  }

  Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
  ManagerResult(3);
  EXPECT_EQ(Step(8), 18u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ExpectText(43, 19, 0);

  Fresh({0x82361BD8, 0x82105B30, 0x82360620, 0x82363B20});
  Returns(0x82360698, 1);
  On(0x82363B30, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r4.u32, 0x5151A0A0); });
  FillSlots();
  ManagerResult(9);
  EXPECT_EQ(Step(8), 9u);
  ExpectManagerCall(0x82360620, {0});
  ExpectManagerCall(0x82363B20, {0x5151A0A0});
  ExpectSlotsEmptied();
  EXPECT_EQ(Calls(0x82361BD8)[3].u32(3), Text(16));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(8));
  EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(66));
}

// State 9: answer 0 ends (and hands back to the start task when it waits), answer 1 retries.
TEST_F(ProfileLoadTest, NoContentQuestion) {
  struct Case {
    uint32_t start_state;
    uint32_t kind, start_after;
    uint8_t finished;
  };
  for (const Case& c : {Case{3, 2, 0, 0}, Case{5, 4, 5, 1}}) {
    SCOPED_TRACE(c.start_state);
    PlaceU32(S, 4);
    PlaceU32(S + 8, c.start_state);
    PlaceU8(S + 1416, 1);
    Answer(0);
    EXPECT_EQ(Step(9), 20u);
    EXPECT_EQ(U32(S), c.kind);
    EXPECT_EQ(U32(S + 8), c.start_after);
    EXPECT_EQ(U8(S + 1416), c.finished);
  }
  Fresh({0x82360620, 0x82105D30});
  Answer(1);
  EXPECT_EQ(Step(9), 7u);
  ExpectManagerCall(0x82360620, {1});
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
}

// States 10 and 11: the content read and its results.
TEST_F(ProfileLoadTest, ReadResults) {
  PlaceU32(S + 1076, 0);
  EXPECT_EQ(Step(10), 11u);
  EXPECT_EQ(U32(S + 1076), 1u);
  ExpectManagerCall(0x82363248, {S + 75244, S + 75280, 0, 1});

  struct Case {
    uint32_t result, next;
  };
  for (const Case& c : {Case{2, 19}, Case{9, 19}, Case{0, 11}, Case{4, 11}, Case{10, 11}}) {
    ManagerResult(c.result, 1);
    EXPECT_EQ(Step(11), c.next) << c.result;
    EXPECT_EQ(U32(S + 1076), 0u);
  }
  for (uint32_t r : {1u, 3u}) {
    Fresh({0x82105D30, 0x82361BD8, 0x82105B30});
    ManagerResult(r, 1);
    EXPECT_EQ(Step(11), 18u);
    EXPECT_EQ(Calls(0x82105D30).size(), 1u);
    ExpectText(43, 19, 0);
  }
  for (uint32_t r : {7u, 8u}) {
    Fresh({0x82361BD8});
    for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 0);
    PlaceU32(S + 1452, 0x11);
    PlaceU32(S + 1456, 0x22);
    ManagerResult(r, 1);
    EXPECT_EQ(Step(11), 12u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(S + 2264 + i), 1);
    EXPECT_EQ(U32(S + 1452), 0u);
    EXPECT_EQ(U32(S + 1456), 0u);
    ASSERT_EQ(Calls(0x82361BD8).size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Calls(0x82361BD8)[i].u32(3), Text(5));
  }
  // A read file: an unused slot gets slot 5's text as its display name.
  Fresh({0x82361BD8});
  PlaceBytes(U32(S + 1612), "ANNA", 5);
  PlaceU8(U32(S + 1616), 0);
  PlaceU8(U32(S + 1620), 0);
  PlaceU32(S + 75280, 31);
  Returns(0x821136B0, 1);
  ManagerResult(0, 0);
  EXPECT_EQ(Step(11), 12u);
  EXPECT_EQ(Text8(S + 1624), "ANNA");
  EXPECT_EQ(U8(S + 2264), 1);
  EXPECT_EQ(U8(S + 2267), 0);
  ASSERT_EQ(Calls(0x82361BD8).size(), 2u);
  EXPECT_EQ(Calls(0x82361BD8)[0].u32(4), U32(S + 1616));
  EXPECT_EQ(Calls(0x82361BD8)[1].u32(4), U32(S + 1620));
}

// State 12 offers the newest slot; state 13 waits for the menus, then takes the choice.
TEST_F(ProfileLoadTest, SlotQuestionAndChoice) {
  Quiet({0x8211BEE0});
  Returns(0x82106068, 2);
  EXPECT_EQ(Step(12), 13u);
  EXPECT_EQ(U32(S + 1448), 2u);
  ASSERT_EQ(Calls(0x8211BEE0).size(), 1u);
  EXPECT_EQ(Calls(0x8211BEE0)[0].u32(3), S);
  EXPECT_EQ(Calls(0x8211BEE0)[0].u32(4), 2u);
  ASSERT_EQ(Calls(0x82105B30).size(), 1u);
  const GuestCall& l = Calls(0x82105B30)[0];
  EXPECT_EQ(l.u32(4), Text(49));
  EXPECT_EQ(l.u32(5), Text(50));
  EXPECT_EQ(l.u32(6), Text(51));
  EXPECT_EQ(l.u32(7), Text(9));

  Fresh({0x82105D30});
  PlaceU8(S + 1421, 0);
  PlaceU8(S + 1413, 1);
  EXPECT_EQ(Step(13), 13u);
  EXPECT_EQ(U8(S + 1421), 0) << "the menus have not taken the message";
  PlaceU8(S + 1413, 0);
  EXPECT_EQ(Step(13), 13u);
  EXPECT_EQ(U8(S + 1421), 1);
  EXPECT_EQ(Calls(0x82105D30).size(), 0u) << "no answer: the question stays";
  Answer(5);
  EXPECT_EQ(Step(13), 13u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  Answer(3);
  EXPECT_EQ(Step(13), 19u);
  EXPECT_EQ(U8(S + 1421), 0);
}

// Loading a valid slot: its name, its record and the display names of the used slots; with the
// save flag set a manager operation follows.
TEST_F(ProfileLoadTest, LoadingASlotTakesItsRecordAndNames) {
  PlaceBytes(U32(S + 1612), "ANNA", 5);
  PlaceBytes(U32(S + 1616), "BERT", 5);
  PlaceBytes(U32(S + 1620), "GONE", 5);
  PlaceU8(S + 2264, 1);
  PlaceU8(S + 2265, 1);
  PlaceU8(S + 2266, 0);
  PlaceU8(S + 2268, 0);
  PlaceBytes(S + 1944, "STALE", 6);
  for (uint32_t i = 0; i < 7032; i += 4) PlaceU32(S + 75280 + 7032 + i, 0xB0B00000 + i);
  PlaceU8(G + 0x3A, 1);
  Answer(1);
  EXPECT_EQ(Step(13), 14u);
  EXPECT_EQ(U32(S + 1440), 1u);
  EXPECT_EQ(U32(S + 1444), 1u);
  EXPECT_EQ(Text8(S + 2008), "BERT");
  EXPECT_EQ(U32(0x828217B0), 0xB0B00000u);
  EXPECT_EQ(U32(0x828217B0 + 7028), 0xB0B00000u + 7028);
  ASSERT_EQ(Calls(0x821134E8).size(), 1u);
  EXPECT_EQ(Calls(0x821134E8)[0].u32(3), 0x82821798u);
  EXPECT_EQ(Text8(S + 1816), "ANNA");
  EXPECT_EQ(Text8(S + 1880), "BERT");
  EXPECT_EQ(Text8(S + 1944), "") << "slot 2 is not in use";
  ExpectManagerCall(0x82363348, {1, 0, 0});

  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(14), 14u);
  Returns(0x82362F20, 1);
  EXPECT_EQ(Step(14), 15u);
}

// States 15 to 21: the loaded message, the notices' answers, the return to the start task and
// the content check.
TEST_F(ProfileLoadTest, EndPath) {
  EXPECT_EQ(Step(15), 16u);
  EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  ExpectText(7, 19, 0);

  struct Case {
    uint32_t state, next;
  };
  for (const Case& c : {Case{16, 20}, Case{17, 12}, Case{18, 19}}) {
    SCOPED_TRACE(c.state);
    Fresh({0x82105D30});
    EXPECT_EQ(Step(c.state), c.state) << "no answer";
    Answer(1);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(Calls(0x82105D30).size(), 1u);
  }

  PlaceU32(S + 8, 7);
  EXPECT_EQ(Step(19), 20u);
  PlaceU32(S + 8, 3);
  PlaceU32(S, 4);
  PlaceU8(S + 1416, 1);
  EXPECT_EQ(Step(19), 19u);
  EXPECT_EQ(U32(S + 8), 0u);
  EXPECT_EQ(U32(S), 2u);
  EXPECT_EQ(U8(S + 1416), 0);

  Returns(0x82118F68, 2);
  EXPECT_EQ(Step(20), 20u);
  EXPECT_EQ(Calls(0x82118F68).back().u32(3), S);
  Returns(0x82118F68, 0);
  EXPECT_EQ(Step(20), 21u);
  PlaceU32(S + 8, 0);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(21), 21u);
  EXPECT_EQ(U32(S + 8), 17u);
  EXPECT_EQ(U8(S + 1416), 1);
}

}  // namespace

namespace {

// Content save: the device selector, the name keyboard, the content creation, the file write
// and the failure questions.
class ContentSaveStepsTest : public ContentSaveTest {
 protected:
  ContentSaveStepsTest() {
    PlaceU8(SW + 0xDB, 1);  // player 1 drives the interfaces
    PlaceU8(SW + 0xDE, 0);
    On(0x8210FCF8, [](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, c.r4.u32 + 1); });
  }
  void Fresh(std::initializer_list<uint32_t> addresses) {
    for (uint32_t a : addresses) Returns(a, 0);
  }
  uint32_t Step(uint32_t state) {
    PlaceU32(S + 36, state);
    return Run(sub_821173D8, 36);
  }
};

TEST_F(ContentSaveStepsTest, DeviceSelectorWaitsForTheInterfaceAndAsksForTheSpace) {
  PlaceU8(SW + 0xDE, 2);
  EXPECT_EQ(Step(2), 2u);
  EXPECT_EQ(Calls(0x825AF690).size(), 0u);
  PlaceU8(SW + 0xDE, 0);
  for (uint32_t i = 0; i < 28; ++i) PlaceU8(S + 22400 + i, 0xEE);
  PlaceU32(S + 22392, 0x200);
  EXPECT_EQ(Step(2), 3u);
  for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(U8(S + 22400 + i), 0) << i;
  ASSERT_EQ(Calls(0x825AF690).size(), 1u);
  const GuestCall& d = Calls(0x825AF690)[0];
  EXPECT_EQ(d.u32(3), 1u);
  EXPECT_EQ(d.u32(4), 1u);
  EXPECT_EQ(d.u32(5), 0x200u);
  EXPECT_EQ(d.u32(6), 0x400000u);
  EXPECT_EQ(d.u32(7), S + 22388);
  EXPECT_EQ(d.u32(8), S + 22400);

  Returns(0x825AED68, 0);
  EXPECT_EQ(Step(3), 4u);
  ASSERT_EQ(Calls(0x825AED68).size(), 1u);
  EXPECT_EQ(Calls(0x825AED68)[0].u32(3), S + 22400);
  EXPECT_EQ(Calls(0x825AED68)[0].u32(4), 0u);
  EXPECT_EQ(Calls(0x825AED68)[0].u32(5), 1u);
}

TEST_F(ContentSaveStepsTest, NameKeyboard) {
  EXPECT_EQ(Step(5), 6u);
  ASSERT_EQ(Calls(0x8210D978).size(), 1u);
  const GuestCall& k = Calls(0x8210D978)[0];
  EXPECT_EQ(k.u32(3), 0x828BA1B8u);
  EXPECT_EQ(k.u32(4), 0x30000064u);
  EXPECT_EQ(k.u32(5), 32u);
  EXPECT_EQ(k.u32(6), 0x82013048u + 1) << "default text";
  EXPECT_EQ(k.u32(7), 0x8201306Cu + 1) << "title";
  EXPECT_EQ(k.u32(8), 0x82013F00u);
  EXPECT_EQ(k.u32(9), 0x82111378u);
  EXPECT_EQ(k.u32(10), S);
  EXPECT_EQ(Step(6), 6u) << "the keyboard's callbacks move on";
}

// Creating the content of the race-state image (source 0): the image is written first, its name
// becomes the display name, the file name is numbered after the first base.
TEST_F(ContentSaveStepsTest, RaceStateImageContent) {
  const uint32_t image = Alloc(0x4000);
  const uint32_t name = Alloc(64);
  PlaceU16(name, 'R');
  PlaceU16(name + 2, 'U');
  PlaceU16(name + 4, 'N');
  PlaceU16(name + 6, 0);
  Returns(0x820F9F90, name);
  Returns(0x825AE968, 0x4444);
  PlaceU8(S + 2270, 0);
  PlaceU32(S + 2356, image);
  PlaceBytes(S + 2271, "GHOST", 6);
  PlaceU32(S + 2336, 3);
  PlaceU32(S + 22388, 0xD0D0);
  PlaceU32(S + 22484, 0x77);
  PlaceU32(S + 22476, 0x77);

  PlaceU8(SW + 0xDE, 1);
  EXPECT_EQ(Step(7), 7u);
  EXPECT_EQ(Calls(0x820FA150).size(), 0u);
  PlaceU8(SW + 0xDE, 0);
  EXPECT_EQ(Step(7), 8u);
  ASSERT_EQ(Calls(0x820FA150).size(), 1u);
  EXPECT_EQ(Calls(0x820FA150)[0].u32(3), 0x8281FA54u);
  ASSERT_EQ(Calls(0x820F9F90).size(), 1u);
  EXPECT_EQ(Calls(0x820F9F90)[0].u32(3), 0x8281FA54u);
  EXPECT_EQ(U32(S + 22484), 0u);
  EXPECT_EQ(U32(S + 22476), 0u);
  EXPECT_EQ(U32(S + 22468), 0x4444u);
  EXPECT_EQ(U32(S + 22412), 0x4444u) << "the event in the asynchronous record";
  EXPECT_EQ(U32(S + 22080), 0xD0D0u);
  EXPECT_EQ(U32(S + 22084), 1u);
  EXPECT_EQ(U16(S + 22088), 'R');
  EXPECT_EQ(U16(S + 22094), 0);
  ASSERT_EQ(Calls(0x82105918).size(), 1u);
  EXPECT_EQ(Calls(0x82105918)[0].u32(4), 0x82016B08u + 1) << "the saving text";
  EXPECT_EQ(Calls(0x82105918)[0].u32(5), S + 22088);
  EXPECT_EQ(Text8(S + 22080 + 264), "GHOST03");
  EXPECT_EQ(Text8(image + 0x3190), "GHOST03");
  ASSERT_EQ(Calls(0x825AF168).size(), 1u);
  const GuestCall& c = Calls(0x825AF168)[0];
  EXPECT_EQ(c.u32(3), 1u);
  EXPECT_EQ(c.u32(4), 0x820134FCu);
  EXPECT_EQ(c.u32(5), S + 22080);
  EXPECT_EQ(c.u32(6), 2u);
  EXPECT_EQ(c.u32(7), 0u);
  EXPECT_EQ(c.u32(8), 0u);
  EXPECT_EQ(c.u32(9), S + 22400);

  // The creation's result.
  struct Case {
    uint64_t result;
    uint32_t next;
    uint8_t success;
  };
  for (const Case& k : {Case{997, 8, 1}, Case{0, 9, 1}, Case{5, 11, 0}}) {
    Returns(0x825AED68, k.result);
    PlaceU8(S + 1424, 1);
    EXPECT_EQ(Step(8), k.next) << k.result;
    EXPECT_EQ(U8(S + 1424), k.success);
  }
}

// State 9: the path is the prefix and the record's file name; the file is created and the
// write of the whole image started.
TEST_F(ContentSaveStepsTest, FileWrite) {
  const char prefix[10] = {'s', 'a', 'v', 'e', ':', '\\', 0, 0, 0, 0};
  PlaceBytes(0x82014518, prefix, sizeof prefix);
  PlaceBytes(S + 22080 + 264, "GHOST03", 8);
  PlaceU32(S + 2356, 0x40100000);
  std::string path;
  On(0x825AF2F0, [this, &path](PPCContext& c, uint8_t*) {
    path = Text8(c.r3.u32);
    morvane::test::SetResult(c, 0x0F11E);
  });
  Returns(0x825AE968, 0x5555);
  Returns(0x825AF1C8, 1);
  EXPECT_EQ(Step(9), 10u);
  EXPECT_EQ(path, "save:\\GHOST03");
  const GuestCall& f = Calls(0x825AF2F0)[0];
  EXPECT_EQ(f.u32(4), 0x10000000u);
  EXPECT_EQ(f.u32(5), 7u);
  EXPECT_EQ(f.u32(6), 0u);
  EXPECT_EQ(f.u32(7), 2u);
  EXPECT_EQ(f.u32(8), 0x40000080u);
  EXPECT_EQ(f.u32(9), 0u);
  EXPECT_EQ(U32(S + 22484), 0x0F11Eu);
  EXPECT_EQ(U32(S + 22476), 0x5555u);
  EXPECT_EQ(U32(S + 22464), 0x5555u);
  ASSERT_EQ(Calls(0x825AF1C8).size(), 1u);
  const GuestCall& w = Calls(0x825AF1C8)[0];
  EXPECT_EQ(w.u32(3), 0x0F11Eu);
  EXPECT_EQ(w.u32(4), 0x40100000u);
  EXPECT_EQ(w.u32(5), 0x400000u);
  EXPECT_EQ(w.u32(6), 0u);
  EXPECT_EQ(w.u32(7), S + 22448);

  // A write that did not start at once: still running, or failed.
  struct Case {
    uint64_t error;
    uint32_t next;
    uint8_t success;
  };
  Returns(0x825AF1C8, 0);
  for (const Case& c : {Case{996, 10, 1}, Case{997, 10, 1}, Case{5, 11, 0}}) {
    Returns(0x825AF6C0, c.error);
    PlaceU8(S + 1424, 1);
    EXPECT_EQ(Step(9), c.next) << c.error;
    EXPECT_EQ(U8(S + 1424), c.success);
  }
  // No file: nothing is written.
  Fresh({0x825AF1C8});
  On(0x825AF2F0, [](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, 0xFFFFFFFF); });
  PlaceU8(S + 1424, 1);
  EXPECT_EQ(Step(9), 11u);
  EXPECT_EQ(U32(S + 22484), 0u);
  EXPECT_EQ(U8(S + 1424), 0);
  EXPECT_EQ(Calls(0x825AF1C8).size(), 0u);
}

// State 10: a finished write keeps the success flag; another error than a removed device only
// clears it.
TEST_F(ContentSaveStepsTest, WriteResultWithoutRemoval) {
  PlaceU32(S + 22484, 0x0F11E);
  Returns(0x825AF7E0, 1);
  PlaceU8(S + 1424, 1);
  EXPECT_EQ(Step(10), 11u);
  EXPECT_EQ(U8(S + 1424), 1);
  const GuestCall& r = Calls(0x825AF7E0)[0];
  EXPECT_EQ(r.u32(3), 0x0F11Eu);
  EXPECT_EQ(r.u32(4), S + 22448);
  EXPECT_EQ(r.u32(6), 0u);

  Returns(0x825AF7E0, 0);
  Returns(0x825AF6C0, 5);
  PlaceU8(S + 22396, 0);
  EXPECT_EQ(Step(10), 11u);
  EXPECT_EQ(U8(S + 1424), 0);
  EXPECT_EQ(U8(S + 22396), 0);
}

// States 14 to 18: giving up, the removed-device and failure questions, and the report's answer.
TEST_F(ContentSaveStepsTest, QuestionsAndAnswers) {
  Answer(1);
  PlaceU8(S + 1424, 1);
  EXPECT_EQ(Step(14), 19u);
  EXPECT_EQ(U8(S + 1424), 0);
  Answer(2);
  EXPECT_EQ(Step(14), 14u);

  for (uint32_t state : {15u, 16u}) {
    SCOPED_TRACE(state);
    Fresh({0x82105D30, 0x82105918, 0x82361BD8, 0x82105B30});
    PlaceU8(SW + 0xDE, 1);
    EXPECT_EQ(Step(state), state);
    EXPECT_EQ(Calls(0x82105D30).size(), 0u);
    PlaceU8(SW + 0xDE, 0);
    PlaceU32(S + 1448, 0);
    PlaceU8(S + 1413, 0);
    EXPECT_EQ(Step(state), 17u);
    EXPECT_EQ(Calls(0x82105D30).size(), 1u);
    EXPECT_EQ(U32(S + 1448), 1u);
    ASSERT_EQ(Calls(0x82105B30).size(), 1u);
    EXPECT_EQ(Calls(0x82105B30)[0].u32(4), Text(10));
    EXPECT_EQ(Calls(0x82105B30)[0].u32(5), Text(11));
    if (state == 15) {
      ASSERT_EQ(Calls(0x82105918).size(), 1u);
      EXPECT_EQ(Calls(0x82105918)[0].u32(4), Text(77));
      EXPECT_EQ(Calls(0x82105918)[0].u32(5), Text(46));
    } else {
      ASSERT_EQ(Calls(0x82361BD8).size(), 1u);
      EXPECT_EQ(Calls(0x82361BD8)[0].u32(3), Text(46));
      EXPECT_EQ(U8(S + 1413), 1);
    }
  }

  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t next;
    uint8_t success;
  };
  const Case cases[] = {{17, 1, 0, 1},  {17, 0, 19, 0},  {17, 2, 17, 1},
                        {18, 3, 19, 1}, {18, -1, 18, 1}, {1, 0, 19, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " answer " << c.answer);
    PlaceU8(S + 1424, 1);
    Answer(c.answer);
    EXPECT_EQ(Step(c.state), c.next);
    EXPECT_EQ(U8(S + 1424), c.success);
  }
}

}  // namespace

namespace {

// Profile start: where state 15 goes, and answers the questions do not name.
TEST_F(StorageTaskTest, ProfileStartEndsOrHandsOverToTheSaveTask) {
  struct Case {
    uint8_t skip, save_flag, save_answer;
    uint32_t next;
  };
  const Case cases[] = {{1, 1, 1, 17}, {0, 0, 0, 17}, {0, 1, 0, 16}, {0, 0, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.skip} << int{c.save_flag} << int{c.save_answer});
    PlaceU8(S + 1412, c.skip);
    PlaceU8(G + 0x3A, c.save_flag);
    PlaceU8(S + 1422, c.save_answer);
    PlaceU32(S + 8, 15);
    EXPECT_EQ(Run(sub_8211B8C8, 8), c.next);
  }
  PlaceU32(S + 8, 0);
  EXPECT_EQ(Run(sub_8211B8C8, 8), 1u);
  for (uint32_t state : {2u, 7u}) {
    Answer(2);
    PlaceU32(S + 8, state);
    EXPECT_EQ(Run(sub_8211B8C8, 8), state);
    EXPECT_EQ(U32(S + 1432), 0xFFFFFFFFu) << "the answer is consumed";
  }
  EXPECT_EQ(Calls(0x82105D30).size(), 0u);
}

// The content check's result 1 keeps the step running once, then it reports 1.
TEST_F(ContentCheckTest, ResultOneRunsOnceMoreThenReportsOne) {
  check = 1;
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(State(), 2u);
  ASSERT_EQ(Calls(0x821114D0).size(), 1u);
  EXPECT_EQ(Calls(0x821114D0)[0].u32(3), S);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(State(), 0u);
}

}  // namespace

namespace {

// Profile update: a busy manager holds every polling state; a content changed in either
// operation word asks again.
TEST_F(ProfileUpdateTest, BusyManagerHoldsAndAChangedContentAsks) {
  Returns(0x82362F20, 0);
  ManagerResult(0, 0, 1);
  for (uint32_t state : {2u, 8u, 10u, 12u}) {
    PlaceU32(S + 1076, 7);
    EXPECT_EQ(Step(state), state);
    EXPECT_EQ(U32(S + 1076), 7u) << state;
  }
  Returns(0x82362F20, 1);
  const uint32_t op = Alloc(64);
  Returns(0x82363B18, op);
  struct Case {
    uint32_t word16, word20, next;
  };
  for (const Case& c : {Case{7, 8, 7}, Case{6, 8, 3}, Case{7, 9, 3}}) {
    PlaceU32(op + 16, 7);
    PlaceU32(op + 20, 8);
    PlaceU32(S + 1452, c.word16);
    PlaceU32(S + 1456, c.word20);
    ManagerResult(0);
    EXPECT_EQ(Step(2), c.next) << c.word16 << " " << c.word20;
  }
}

}  // namespace

namespace {

// State 4: the enumerator of the chosen device's saved games, its one enumeration into the
// cleared buffer, and at most 64 records counted.
TEST_F(ContentSaveStepsTest, DeviceListingArguments) {
  PlaceU32(S + 22388, 0xD0D0);
  On(0x825AF1A8, [this](PPCContext& c, uint8_t*) { PlaceU32(c.r9.u32, 0x4E4E); });
  On(0x825AE950, [this](PPCContext& c, uint8_t*) {
    EXPECT_EQ(U32(c.r4.u32 + 0x4D00 - 4), 0u) << "the buffer is cleared first";
    PlaceU32(c.r6.u32, 70);
    morvane::test::SetResult(c, 0);
  });
  PlaceU32(S + 2368 + 0x4D00 - 4, 0xEEEEEEEE);
  EXPECT_EQ(Step(4), 7u);
  ASSERT_EQ(Calls(0x825AF1A8).size(), 1u);
  const GuestCall& e = Calls(0x825AF1A8)[0];
  EXPECT_EQ(e.u32(3), 1u);
  EXPECT_EQ(e.u32(4), 0xD0D0u);
  EXPECT_EQ(e.u32(5), 1u);
  EXPECT_EQ(e.u32(6), 0x40u);
  EXPECT_EQ(e.u32(7), 64u);
  ASSERT_EQ(Calls(0x825AE950).size(), 1u);
  const GuestCall& n = Calls(0x825AE950)[0];
  EXPECT_EQ(n.u32(3), 0x4E4Eu);
  EXPECT_EQ(n.u32(4), S + 2368);
  EXPECT_EQ(n.u32(5), 0x4D00u);
  EXPECT_EQ(n.u32(7), 0u);
  EXPECT_EQ(U32(S + 2348), 64u);
  ASSERT_EQ(Calls(0x825AED30).size(), 1u);
  EXPECT_EQ(Calls(0x825AED30)[0].u32(3), 0x4E4Eu);
}

}  // namespace
