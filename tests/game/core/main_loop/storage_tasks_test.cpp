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
  // Player 2 drives the interfaces: the thumbnail call gets r3 = 2, so its answer 0 (accepted)
  // is a written result, not the argument left in r3.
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
      {3, 0, 0, 6},   {3, 2, 0, 6},   {3, 1, 0, 4},   {3, 4, 0, 13},  {3, 5, 0, 3}, {7, 1, 1, 28},
      {7, 0, 0, 11},  {7, 7, 0, 28},  {7, 3, 0, 18},  {7, 9, 0, 8},   {7, 4, 0, 7}, {8, 0, 0, 13},
      {8, 1, 0, 29},  {8, 3, 1, 1},   {8, 11, 2, 1},  {8, 11, 0, 29}, {8, 5, 0, 8}, {12, 1, 1, 18},
      {12, 2, 1, 28}, {12, 9, 1, 28}, {12, 8, 1, 13}, {12, 4, 1, 12},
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
