// The storage worker's step over its states: the device selector, the enumeration, the choice of
// matching packages, the open, the read and the hand-over to the load's callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/framework/framework_fixture.h"
#include "game/core/storage_system.h"
#include "rex/kernel/critical_section.h"

namespace {

using namespace framework_test;

constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t kActiveUser = 0x828B9F5B;
constexpr uint32_t kSaveRoot = 0x820134FC;
constexpr uint32_t kPathFormat = 0x820134F0;
constexpr uint32_t kCallback = 0x82500200;
constexpr uint32_t kThread = 0x1234;
constexpr uint32_t kEnumHandle = 0xE000;
constexpr uint32_t kEvent = 0xE100;
constexpr uint32_t kFile = 0xF100;

class StorageWorkerTest : public FrameworkTest {
 protected:
  StorageWorkerTest() {
    Run(__imp__RtlInitializeCriticalSection, S + 22488);
    PlaceU32(S + 22516, kThread);
    PlaceU8(kActiveUser, 2);
    PlaceU32(S + 22388, 0x55);
    PlaceText(kSaveRoot, "save");
    PlaceText(kPathFormat, "save:\\%s");
    PlaceText(S + 2271, "ALPHA");
    PlaceText(S + 2303, "BETA");
    buffer_ = Alloc(16384);
    PlaceU32(S + 2360, buffer_);
    PlaceU32(S + 22524, kCallback);
    PlaceU32(S + 22528, 0x99);
    On(kCallback, [this](PPCContext& c, uint8_t*) {
      handed_.push_back(Read8(c.r3.u32));
      first_words_.push_back(U32(buffer_));
      SetResult(c, buffer_);
    });
    Quiet({0x825AF690, 0x825AEF40, 0x825AED30, 0x825AF168, 0x825AF190});
    Returns(0x825AED68, 0);
    Returns(0x825AE968, kEvent);
    Returns(0x825AF2F0, kFile);
    On(0x825AF500, [](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < c.r5.u32; i += 4) rex::StoreU32(b, c.r4.u32 + i, 0xF11E0000 | i);
      SetResult(c, 1);
    });
  }

  // Entry i of the content list: its type and file name.
  void PlaceEntry(uint32_t i, uint32_t type, const std::string& name) {
    const uint32_t e = S + 2368 + 308 * i;
    PlaceU32(e + 4, type);
    PlaceText(e + 264, name);
  }
  uint32_t Entry(uint32_t i) const { return S + 2368 + 308 * i; }
  // The enumeration finds these packages.
  void Packages(std::vector<std::pair<uint32_t, std::string>> list, uint32_t answer = 0) {
    On(0x825AF1A8, [](PPCContext& c, uint8_t* b) {
      rex::StoreU32(b, c.r9.u32, kEnumHandle);
      SetResult(c, 0);
    });
    On(0x825AE950, [this, list, answer](PPCContext& c, uint8_t* b) {
      for (uint32_t i = 0; i < list.size() && i < 64; ++i) {
        PlaceEntry(i, list[i].first, list[i].second);
      }
      rex::StoreU32(b, c.r6.u32, static_cast<uint32_t>(list.size()));
      SetResult(c, answer);
    });
  }
  uint32_t Step(uint32_t state) {
    PlaceU32(S + 48, state);
    Run(sub_82104E58, S);
    return U32(S + 48);
  }
  uint32_t Step() {
    Run(sub_82104E58, S);
    return U32(S + 48);
  }
  size_t Parked() { return Calls(0x825AEF40).size(); }

  uint32_t buffer_ = 0;
  std::vector<std::string> handed_;
  std::vector<uint32_t> first_words_;
};

TEST_F(StorageWorkerTest, StatesOfTheMainThreadDoNothing) {
  for (uint32_t state : {0u, 1u, 4u, 10u, 11u, 12u, 13u, 14u, 15u}) {
    EXPECT_EQ(Step(state), state);
  }
  EXPECT_EQ(Calls(0x825AF690).size(), 0u);
  EXPECT_EQ(Calls(0x825AED68).size(), 0u);
  EXPECT_EQ(Parked(), 0u);
}

TEST_F(StorageWorkerTest, SelectorIsShownAndItsAnswerParksTheWorker) {
  for (uint32_t i = 0; i < 28; i += 4) PlaceU32(S + 22400 + i, 0xEEEEEEEE);
  EXPECT_EQ(Step(2), 3u);
  ASSERT_EQ(Calls(0x825AF690).size(), 1u);
  const GuestCall& call = Calls(0x825AF690)[0];
  EXPECT_EQ(call.u32(3), 2u);
  EXPECT_EQ(call.u32(4), 1u) << "saved games";
  EXPECT_EQ(call.u32(5), 0u);
  EXPECT_EQ(call.arg(6), 0u);
  EXPECT_EQ(call.u32(7), S + 22388);
  EXPECT_EQ(call.u32(8), S + 22400);
  for (uint32_t i = 0; i < 28; i += 4) EXPECT_EQ(U32(S + 22400 + i), 0u) << i;

  struct Case {
    uint32_t result, state;
    size_t parked;
  };
  const Case cases[] = {{996, 3, 0}, {997, 3, 0}, {0, 4, 1}, {1223, 13, 2}};
  for (const Case& c : cases) {
    Returns(0x825AED68, c.result);
    EXPECT_EQ(Step(3), c.state) << c.result;
    EXPECT_EQ(Calls(0x825AED68).back().u32(3), S + 22400);
    EXPECT_EQ(Calls(0x825AED68).back().u32(5), 1u);
    ASSERT_EQ(Parked(), c.parked);
    if (c.parked) {
      EXPECT_EQ(Calls(0x825AEF40).back().u32(3), kThread);
    }
  }
}

TEST_F(StorageWorkerTest, EnumerationListsAtMostSixtyFourPackages) {
  std::vector<std::pair<uint32_t, std::string>> many(70, {1u, "X"});
  Packages(many);
  EXPECT_EQ(Step(5), 6u);
  EXPECT_EQ(U32(S + 1076), 1u);
  EXPECT_EQ(U32(S + 2348), 64u);
  const GuestCall& create = Calls(0x825AF1A8)[0];
  EXPECT_EQ(create.u32(3), 2u);
  EXPECT_EQ(create.u32(4), 0x55u);
  EXPECT_EQ(create.u32(5), 1u);
  EXPECT_EQ(create.u32(6), 64u);
  EXPECT_EQ(create.u32(7), 64u);
  const GuestCall& list = Calls(0x825AE950)[0];
  EXPECT_EQ(list.u32(3), kEnumHandle);
  EXPECT_EQ(list.u32(4), S + 2368);
  EXPECT_EQ(list.u32(5), 19712u);
  EXPECT_EQ(Calls(0x825AED30).back().u32(3), kEnumHandle) << "the enumerator is closed";

  Packages({{1u, "X"}}, 18);
  EXPECT_EQ(Step(5), 13u);
  EXPECT_EQ(U32(S + 2348), 0u);
  EXPECT_EQ(Parked(), 1u);
}

TEST_F(StorageWorkerTest, PatternChoiceSelectsExactlyOnePattern) {
  struct Case {
    uint8_t choice;
    uint32_t opened;
  };
  for (const Case& c : {Case{0, 2}, Case{1, 1}}) {
    SCOPED_TRACE(c.choice);
    PlaceEntry(0, 2, "DLC_ALPHA");
    PlaceEntry(1, 1, "SAVE_BETA");
    PlaceEntry(2, 1, "SAVE_ALPHA");
    PlaceU32(S + 2348, 3);
    PlaceU32(S + 2336, 0);
    PlaceU32(S + 2352, 0);
    PlaceU32(S + 2344, 5);
    PlaceU8(S + 2270, c.choice);
    PlaceU32(S + 22480, 0xAAAA);
    PlaceU32(S + 22472, 0xAAAA);
    EXPECT_EQ(Step(6), 7u);
    EXPECT_EQ(U32(S + 2336), c.opened);
    EXPECT_EQ(U32(S + 2352), 1u);
    EXPECT_EQ(U32(S + 22480), 0u);
    EXPECT_EQ(U32(S + 22472), 0u);
    EXPECT_EQ(U32(S + 22468), kEvent);
    EXPECT_EQ(U32(S + 22412), kEvent);
    const GuestCall& open = Calls(0x825AF168).back();
    EXPECT_EQ(open.u32(3), 2u);
    EXPECT_EQ(open.u32(4), kSaveRoot);
    EXPECT_EQ(open.u32(5), Entry(c.opened));
    EXPECT_EQ(open.u32(6), 3u);
    EXPECT_EQ(open.u32(9), S + 22400);
  }
}

TEST_F(StorageWorkerTest, ListEndAndFileLimitParkTheWorker) {
  PlaceEntry(0, 1, "OTHER");
  PlaceEntry(1, 1, "NONE");
  PlaceU32(S + 2348, 2);
  PlaceU32(S + 2344, 5);
  PlaceU32(S + 2336, 0);
  EXPECT_EQ(Step(6), 6u) << "no match: the pass ends without parking";
  EXPECT_EQ(U32(S + 2336), 2u);
  EXPECT_EQ(Parked(), 0u);
  EXPECT_EQ(Step(), 12u);
  EXPECT_EQ(Parked(), 1u);

  PlaceEntry(0, 1, "ALPHA1");
  PlaceU32(S + 2336, 0);
  PlaceU32(S + 2344, 0);
  EXPECT_EQ(Step(6), 12u) << "a maximum of 0 files opens nothing";
  EXPECT_EQ(Calls(0x825AF168).size(), 0u);
}

TEST_F(StorageWorkerTest, EventFailureRepeatsTheEntryAndCountsItAgain) {
  PlaceEntry(0, 1, "ALPHA1");
  PlaceU32(S + 2348, 1);
  PlaceU32(S + 2344, 5);
  Returns(0x825AE968, 0);
  EXPECT_EQ(Step(6), 6u);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(U32(S + 2336), 0u);
  EXPECT_EQ(U32(S + 2352), 2u);
  EXPECT_EQ(Calls(0x825AF168).size(), 0u);
}

TEST_F(StorageWorkerTest, OpenFailuresAndMissingFilesHandOverZeros) {
  PlaceEntry(0, 1, "ALPHA1");
  struct Case {
    uint32_t open_result, file;
    bool read_ok;
    uint32_t first_word;
  };
  const Case cases[] = {
      {0, kFile, true, 0xF11E0000},
      {0, kFile, false, 0},
      {0, 0xFFFFFFFF, true, 0},
      {1617, kFile, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_result * 100 + c.read_ok);
    handed_.clear();
    first_words_.clear();
    PlaceU32(buffer_, 0xBBBBBBBB);
    PlaceU32(S + 2336, 0);
    Returns(0x825AED68, c.open_result);
    Returns(0x825AF2F0, c.file);
    if (!c.read_ok) Returns(0x825AF500, 0);
    uint32_t state = Step(7);
    if (c.open_result == 0) {
      ASSERT_EQ(state, 8u);
      state = Step();
      EXPECT_EQ(Read8(Calls(0x825AF2F0).back().u32(3)), "save:\\ALPHA1");
      EXPECT_EQ(Calls(0x825AF2F0).back().u32(4), 0x10000000u);
      EXPECT_EQ(Calls(0x825AF2F0).back().u32(7), 3u);
    }
    ASSERT_EQ(state, 9u);
    EXPECT_EQ(Step(), 6u);
    ASSERT_EQ(handed_.size(), 1u);
    EXPECT_EQ(handed_[0], "ALPHA1");
    EXPECT_EQ(first_words_[0], c.first_word);
    EXPECT_EQ(U32(S + 2336), 1u);
    EXPECT_EQ(U32(S + 22480), 0u);
    EXPECT_EQ(U32(S + 22472), 0u);
    EXPECT_EQ(U32(S + 22468), 0u);
  }
}

TEST_F(StorageWorkerTest, HandOverClosesEverythingAndCallsTheCallbackWithItsArgument) {
  PlaceEntry(3, 1, "ALPHA3");
  PlaceU32(S + 2336, 3);
  PlaceU32(S + 22480, kFile);
  PlaceU32(S + 22472, kEvent + 1);
  PlaceU32(S + 22468, kEvent);
  EXPECT_EQ(Step(9), 6u);
  std::vector<uint32_t> closed;
  for (const GuestCall& c : Calls(0x825AED30)) closed.push_back(c.u32(3));
  EXPECT_EQ(closed, (std::vector<uint32_t>{kFile, kEvent + 1, kEvent}));
  ASSERT_EQ(Calls(0x825AF190).size(), 1u);
  EXPECT_EQ(Calls(0x825AF190)[0].u32(3), kSaveRoot);
  EXPECT_EQ(Calls(0x825AF190)[0].u32(4), 0u);
  ASSERT_EQ(Calls(kCallback).size(), 1u);
  EXPECT_EQ(Calls(kCallback)[0].u32(3), Entry(3) + 264);
  EXPECT_EQ(Calls(kCallback)[0].u32(4), 0x99u);
  EXPECT_EQ(U32(S + 2336), 4u);
}

// A whole pass: two of three packages match and reach the callback, then the worker parks.
TEST_F(StorageWorkerTest, PassOverTheListReadsEveryMatchingPackage) {
  Packages({{1u, "ALPHA1"}, {1u, "OTHER"}, {1u, "ALPHA2"}});
  PlaceU32(S + 2344, 5);
  PlaceU32(S + 2336, 0);
  PlaceU32(S + 2352, 0);
  PlaceU32(S + 48, 5);
  for (int i = 0; i < 20 && U32(S + 48) != 12; ++i) Step();
  EXPECT_EQ(U32(S + 48), 12u);
  EXPECT_EQ(handed_, (std::vector<std::string>{"ALPHA1", "ALPHA2"}));
  EXPECT_EQ(U32(S + 2352), 2u);
  EXPECT_EQ(Parked(), 1u);
}

}  // namespace
