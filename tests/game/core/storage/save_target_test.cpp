// The save target request (kind 5) with its size-check sub-request, and the client's creation
// over a list of names with its suppressed messages and final answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using morvane::test::StorageWorkerTest;
using rex::ppc::Call;

constexpr uint32_t kQueue = 0x826B0884, kQueueTable = 0x82300400;
constexpr uint32_t kTarget = 0x826B09BC, kCheck = 0x826B0BBC;
constexpr uint32_t kResult = 0x82D40F34;

class SaveTargetTest : public StorageWorkerTest {
 protected:
  SaveTargetTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    for (uint32_t o = 4; o < 0x50; o += 4) PlaceU32(kQueue + o, 0);
    for (uint32_t r : {kTarget, kCheck}) {
      PlaceU32(r, 0x82300500);
      PlaceU32(r + 4, kQueue);
    }
    PlaceU32(0x82300504, 0x82300600);
    PlaceU32(kCheck + 8, 34);
    PlaceU32(context + 804, Call(ctx, base(), sub_825AF9F8, 1u).u32());
    PlaceU32(context + 864, kDevice);
    PlaceU32(0x82D40EFC, 0x82300700);
    PlaceU32(0x82D40F10, 0x82300800);
    PlaceU32(0x82300800, 0x82300840);
    PlaceU32(0x82300840 + 12, 0x82300880);
    PlaceU32(0x82300840 + 16, 0x82300880);
  }
  void Post(uint32_t device, bool ask_first, const std::u16string& wanted) {
    for (uint32_t o = 12; o < 0x98; o += 4) PlaceU32(kTarget + o, 0xDDDDDDDD);
    PlaceU32(kTarget + 8, 5);
    PlaceU32(kTarget + 12, 0);
    PlaceU32(kTarget + 20, device);
    PlaceU32(kTarget + 24, 0);
    PlaceU32(kTarget + 28, 0);
    const uint32_t cell = Alloc(4);
    PlaceU32(cell, Wide(wanted));
    PlaceU32(kTarget + 0x6C, Text("MAIN"));
    PlaceU32(kTarget + 0x74, cell);
    PlaceU32(kTarget + 0x78, Wide(u"Title"));
    PlaceU8(kTarget + 0x7C, ask_first ? 1 : 0);
    PlaceU32(kTarget + 0x88, 77);
    Call(ctx, base(), sub_820950D0, kQueue, kTarget);
  }
  void Pass() { Call(ctx, base(), sub_8209B4A8); }
  // The size check as its handler ends: its code, device and found byte, removed.
  void SizeCheckEnds(int32_t code, uint32_t device, uint8_t main_found) {
    ASSERT_EQ(U32(kQueue + 4), kCheck);
    PlaceU32(kCheck + 20, device);
    PlaceU32(kCheck + 40, uint32_t(code));
    PlaceU8(kCheck + 0xED, main_found);
    Call(ctx, base(), sub_82095150, kQueue, kCheck);
  }
  std::pair<uint32_t, int32_t> Final() {
    for (int i = 0; i < 10 && U32(kQueue + 4) == kTarget; ++i) Pass();
    EXPECT_EQ(U32(kQueue + 4), 0u);
    EXPECT_EQ(U32(kResult + 4), 5u);
    return {U32(kResult + 8), int32_t(U32(kResult + 12))};
  }

  GuestDouble clear{0x82300600};
  GuestDouble lookup{0x82300700, [this](PPCContext& c, uint8_t*) { SetResult(c, Wide(u"T")); }};
  GuestDouble lock{0x82300880};
};

TEST_F(SaveTargetTest, WithADeviceGivenTheSizeCheckIsPostedAndTheSaveLookedFor) {
  Post(kDevice, false, u"Career");
  Pass();
  EXPECT_EQ(U32(kQueue + 4), kCheck);  // posted in the first pass
  EXPECT_EQ(U32(kCheck + 20), kDevice);
  EXPECT_EQ(U32(kCheck + 0x34), U32(kTarget + 0x6C));
  EXPECT_EQ(U32(kCheck + 0x48), 77u);
  EXPECT_EQ(U32(kCheck + 0x4C), 5u);
  EXPECT_EQ(U8(kCheck + 32), 0);
  EXPECT_EQ(clear.calls().back().u32(3), kCheck);
  SizeCheckEnds(0, kDevice, 0);
  EXPECT_EQ(Final(), std::make_pair(0u, 0));
}

TEST_F(SaveTargetTest, AnExistingSaveIsReportedOnlyWhenAskedFor) {
  const auto [outcome, slot] = Open(Triple(kDevice, 0), NameRecord("MAIN", u"Career"), 0x200);
  ASSERT_EQ(outcome, 0u);
  Close(slot);
  // Not asked: status 0, code 0.
  Post(kDevice, false, u"Career");
  Pass();
  SizeCheckEnds(0, kDevice, 1);
  EXPECT_EQ(Final(), std::make_pair(0u, 0));
  // Asked: message 13; declined or accepted.
  for (auto [reply, status] : {std::pair{10u, 2u}, std::pair{11u, 0u}}) {
    Post(kDevice, true, u"Career");
    Pass();
    SizeCheckEnds(0, kDevice, 1);
    Pass();  // finds it
    Pass();  // asks
    EXPECT_EQ(U32(kResult + 4), 27u);
    EXPECT_EQ(U32(kResult + 0x10), 13u);
    Pass();  // no answer yet
    EXPECT_EQ(U32(kTarget + 12), 61u);
    PlaceU32(0x82D40F04, reply);
    EXPECT_EQ(Final(), std::make_pair(status, 0));
  }
}

TEST_F(SaveTargetTest, WithoutADeviceTheSizeCheckDecides) {
  struct Case {
    int32_t check_code;
    uint32_t check_device;
    uint32_t status;
    int32_t code;
  } cases[] = {{1, 0, 1, 1}, {24, 0, 1, 1}, {2, 0, 1, 2}, {8, 5, 1, 8}, {23, 0, 1, 23}};
  for (const Case& c : cases) {
    Post(0, false, u"Career");
    Pass();
    EXPECT_EQ(U32(kTarget + 12), 24u);
    Pass();  // still running: waits
    EXPECT_EQ(U32(kTarget + 12), 24u);
    SizeCheckEnds(c.check_code, c.check_device, 0);
    EXPECT_EQ(Final(), std::make_pair(c.status, c.code)) << c.check_code;
  }
  // Cancelled selection: message 9 with three choices.
  for (auto [reply, status] : {std::pair{11u, 2u}, std::pair{12u, 0u}}) {
    Post(0, false, u"Career");
    Pass();
    SizeCheckEnds(8, 0, 0);
    Pass();
    EXPECT_EQ(U32(kTarget + 12), 30u);
    Pass();
    EXPECT_EQ(U32(kResult + 0x10), 9u);
    EXPECT_EQ(U32(kResult + 0x18), 3u);
    PlaceU32(0x82D40F04, reply);
    EXPECT_EQ(Final(), std::make_pair(status, 8));
  }
}

// The client's creation over a list of names.
class CreationTest : public GuestTest {
 protected:
  CreationTest() {
    client = Alloc(512);
    tracker = Alloc(324);
    PlaceU32(client + 0x14, 0x82300000);
    PlaceU32(client + 0x18, 0x82300100);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(0x82300000, 0x82300040);
    PlaceU32(0x82300040, 0x82300200);  // show
    PlaceU32(0x82300044, 0x82300204);  // dismiss
    PlaceU32(0x82300100, 0x82300140);
    PlaceU32(0x82300140 + 7 * 4, 0x82300208);
    PlaceU32(0x82300140 + 21 * 4, 0x8230020C);
    PlaceU32(0x82D40EFC, 0x82300210);
    names = Alloc(12);
    for (uint32_t i = 0; i < 3; ++i) {
      const uint32_t n = Alloc(48);
      const std::string s = i == 2 ? std::string(40, 'L') : "NAME" + std::to_string(i);
      PlaceBytes(n, s.c_str(), s.size() + 1);
      PlaceU32(names + 4 * i, n);
    }
    PlaceU32(client + 0x18C, names);
    PlaceU32(client + 0x190, 3);
    PlaceU32(client + 0x194, 1);  // the first name was started by the start step
    PlaceU32(client + 0x8C, 26);
    PlaceU32(client + 0x88, 32);
    result = Alloc(160) + 4;
  }
  void Created(uint32_t status, uint32_t code) {
    PlaceU32(result, 7);
    PlaceU32(result + 4, status);
    PlaceU32(result + 8, code);
    Call(ctx, base(), sub_82093AF8, client, result);
  }
  void Waited() {
    PlaceU32(result, 0);
    Call(ctx, base(), sub_82093AF8, client, result);
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }

  uint32_t client = 0, tracker = 0, names = 0, result = 0;
  GuestDouble show{0x82300200};
  GuestDouble dismiss{0x82300204};
  std::vector<std::string> created;
  GuestDouble create{0x82300208,
                     [this](PPCContext&, uint8_t*) { created.push_back(Narrow(client + 0xEC)); }};
  GuestDouble reply{0x8230020C};
  GuestDouble text{0x82300210, [this](PPCContext& c, uint8_t*) {
                     const uint32_t a = Alloc(4);
                     PlaceU16(a, 'x');
                     SetResult(c, a);
                   }};
  GuestDouble complete{0x82097AE8};
};

TEST_F(CreationTest, EveryNameIsCreatedThenTheRunEndsWhenAnswered) {
  Created(0, 0);
  EXPECT_EQ(created, std::vector<std::string>{"NAME1"});
  EXPECT_EQ(U32(client + 0x98) & 0x70001, 0x70001u);  // suppressed while names remain
  Created(0, 0);
  EXPECT_EQ(created.back(), std::string(31, 'L'));
  EXPECT_EQ(U16(client + 0x198), 'L');
  EXPECT_EQ(U32(client + 0x1E8), client + 0x198);
  Created(0, 0);
  EXPECT_EQ(created.size(), 2u);
  EXPECT_EQ(U32(client + 0x98) & 0x70001, 0u);
  EXPECT_EQ(U32(client + 0x90), 1u);
  EXPECT_EQ(U32(0x82D40F14), 0x82D40F34u);  // waits with an empty result
  Waited();
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 0u);
  EXPECT_EQ(complete.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(client + 0x88), 0u);
}

TEST_F(CreationTest, NamesThatAreTakenDoNotStopTheRunAndNoneCreatedIsShown) {
  Created(1, 9);
  Created(1, 9);
  Created(1, 9);
  EXPECT_EQ(created.size(), 2u);
  ASSERT_EQ(show.count(), 1u);  // message 20 with its one item
  EXPECT_EQ(show.calls()[0].u32(5), 1u);
  EXPECT_EQ(U32(client + 0x90), 0u);
  Waited();
  EXPECT_EQ(complete.count(), 0u);  // the player has not answered
  PlaceU32(client + 0x90, 10);
  Waited();
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 1u);
  EXPECT_EQ(complete.calls()[0].u32(5), 9u);
}

TEST_F(CreationTest, AnotherFailureEndsTheRunAndClearsItsBits) {
  PlaceU32(client + 0x98, 0x70001 | 0x4);
  PlaceU32(client + 0x9C, 0x70001 | 0x8);
  Created(1, 6);
  EXPECT_EQ(U32(client + 0x98), 0x4u);
  EXPECT_EQ(U32(client + 0x9C), 0x8u);
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 1u);
  EXPECT_EQ(complete.calls()[0].u32(5), 11u);  // code 6 mapped
  EXPECT_EQ(U32(client + 0x88), 0u);
  EXPECT_TRUE(created.empty());
}

}  // namespace
