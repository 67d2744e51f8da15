// The save listing (kind 10) and delete (kind 7) requests over the content and file stand-ins:
// saves matched by pattern one result at a time, and a save deleted after the player's answer.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "storage_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using morvane::test::StorageWorkerTest;
using rex::ppc::Call;

constexpr uint32_t kQueue = 0x826B0884, kQueueTable = 0x82300400;
constexpr uint32_t kResult = 0x82D40F34;
constexpr uint32_t kListing = 0x826B0AE0, kDelete = 0x826B0B2C;

class ListingDeleteTest : public StorageWorkerTest {
 protected:
  ListingDeleteTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    for (uint32_t o = 4; o < 0x50; o += 4) PlaceU32(kQueue + o, 0);
    PlaceText(0x8207BE7C, "save:\\");
    for (uint32_t a : {0x8207BE88u, 0x8207BE90u, 0x8207BEA0u}) PlaceText(a, "save");
    PlaceBytes(0x8207BEC8, "|", 2);
    PlaceText(0x8207BEB4, "*ALL*");
    PlaceU32(context + 864, kDevice);
    PlaceU32(context + 804, Call(ctx, base(), sub_825AF9F8, 1u).u32());
    PlaceU32(0x82D40EFC, 0x82300700);
    PlaceU32(0x82D40F10, 0x82300800);
    PlaceU32(0x82300800, 0x82300840);
    PlaceU32(0x82300840 + 12, 0x82300880);
    PlaceU32(0x82300840 + 16, 0x82300880);
    PlaceU8(0x82D40F24, 0);
    PlaceU8(0x82D40F0A, 0);
    PlaceU32(0x82D40F30, 0);
  }
  void MakeSave(const std::u16string& display, const std::string& file) {
    const auto [outcome, slot] = Open(Triple(kDevice, 0), NameRecord(file, display), 0x200);
    ASSERT_EQ(outcome, 0u);
    Write(slot, std::vector<uint8_t>(123, 1));
    Close(slot);
  }
  uint32_t Post(uint32_t record, uint32_t kind) {
    for (uint32_t o = 12; o < 0x98; o += 4) PlaceU32(record + o, 0);
    PlaceU32(record + 4, kQueue);
    PlaceU32(record + 8, kind);
    Call(ctx, base(), sub_820950D0, kQueue, record);
    return record;
  }
  // One handler pass as the worker makes it: the result cleared first; its kind after. Each
  // pass lets 16 ms go by for a running message timer, as the game's frames would.
  uint32_t Pass(PPCFunc* handler) {
    PlaceU32(0x82D40F28, U32(0x82D40F28) + 16);
    for (uint32_t o = 0; o < 156; o += 4) PlaceU32(kResult + o, 0);
    Call(ctx, base(), handler);
    return U32(kResult + 4);
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }

  GuestDouble lookup{0x82300700, [this](PPCContext& c, uint8_t*) { SetResult(c, Wide(u"T")); }};
  GuestDouble lock{0x82300880};
};

TEST_F(ListingDeleteTest, SavesMatchingThePatternAreListedOneAtATime) {
  // Each save holds a file named as its display name: the file the listing describes.
  MakeSave(u"RACEONE", "RACEONE");
  MakeSave(u"RACETWO", "RACETWO");
  MakeSave(u"OTHER", "OTHER");
  struct Case {
    std::string pattern;
    std::set<std::string> names;
  } cases[] = {{"*", {"RACEONE", "RACETWO", "OTHER"}},
               {"race*", {"RACEONE", "RACETWO"}},
               {"*two|oth*", {"RACETWO", "OTHER"}},
               {"nothing", {}}};
  for (const Case& c : cases) {
    const uint32_t r = Post(kListing, 10);
    PlaceU32(r + 0x34, Text(c.pattern));
    std::set<std::string> listed;
    uint32_t kind = 0;
    for (int pass = 0; pass < 20 && U32(kQueue + 4) == r; ++pass) {
      kind = Pass(sub_8209DA98);
      if (kind == 28) {
        listed.insert(Narrow(U32(kResult + 0x54)));
        EXPECT_EQ(U32(kResult + 0x0C), 0u);
        EXPECT_EQ(U32(kResult + 0x58), 123u);  // the save's file
        EXPECT_EQ(U32(kResult + 0x74), kDevice);
        EXPECT_EQ(U8(kResult + 0x80), 1);
        EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
      }
    }
    EXPECT_EQ(listed, c.names) << c.pattern;
    EXPECT_EQ(kind, 8u);
    EXPECT_EQ(U32(kResult + 8), 0u);
    EXPECT_EQ(U32(kResult + 12), c.names.empty() ? 9u : 0u) << c.pattern;
    EXPECT_EQ(U32(r + 0x48), c.names.size());
  }
}

TEST_F(ListingDeleteTest, ASaveIsDeletedOnlyAfterThePlayerAgrees) {
  MakeSave(u"Old race", "OLD");
  auto post = [&](const std::string& file, uint32_t device) {
    const uint32_t r = Post(kDelete, 7);
    PlaceU32(r + 20, device);
    PlaceU32(r + 24, 0);
    PlaceU32(r + 28, 0);
    const uint32_t cell = Alloc(4);
    PlaceU32(cell, Wide(u"Old race"));
    PlaceU32(r + 0x6C, Text(file));
    PlaceU32(r + 0x74, cell);
    PlaceU32(r + 0x78, Wide(u"Title"));
    return r;
  };
  // Declined.
  uint32_t r = post("*ALL*", kDevice);
  EXPECT_EQ(Pass(sub_8209C798), 27u);
  EXPECT_EQ(U32(kResult + 0x10), 18u);
  EXPECT_EQ(Pass(sub_8209C798), 0u);  // waits
  PlaceU32(0x82D40F04, 10);
  Pass(sub_8209C798);
  EXPECT_EQ(Pass(sub_8209C798), 7u);
  EXPECT_EQ(U32(kResult + 8), 2u);
  EXPECT_EQ(U32(kQueue + 4), 0u);
  // Accepted: the whole save goes.
  r = post("*ALL*", kDevice);
  Pass(sub_8209C798);
  PlaceU32(0x82D40F04, 11);
  Pass(sub_8209C798);
  EXPECT_EQ(Pass(sub_8209C798), 27u);  // the progress message
  EXPECT_EQ(U32(kResult + 0x10), 19u);
  for (int pass = 0; pass < 5 && U32(kQueue + 4) == r; ++pass) Pass(sub_8209C798);
  EXPECT_EQ(U32(kResult + 4), 7u);
  EXPECT_EQ(U32(kResult + 8), 0u);
  EXPECT_EQ(U32(kResult + 12), 0u);
  EXPECT_FALSE(std::filesystem::exists(manager_->ItemFolder(1, "OLD")));
  // The save is gone now: not found, message 20, code 9 once answered.
  r = post("*ALL*", kDevice);
  Pass(sub_8209C798);
  PlaceU32(0x82D40F04, 11);
  for (int pass = 0; pass < 5 && U32(kResult + 0x10) != 20; ++pass) Pass(sub_8209C798);
  EXPECT_EQ(U32(kResult + 0x10), 20u);
  EXPECT_EQ(U32(kResult + 0x0C), 9u);
  PlaceU32(0x82D40F04, 10);
  Pass(sub_8209C798);
  EXPECT_EQ(Pass(sub_8209C798), 7u);
  EXPECT_EQ(U32(kResult + 8), 1u);
  EXPECT_EQ(U32(kResult + 12), 9u);
  // No device: straight to the failure message with status 1 and code -1.
  r = post("*ALL*", 0);
  Pass(sub_8209C798);
  Pass(sub_8209C798);
  EXPECT_EQ(Pass(sub_8209C798), 27u);
  EXPECT_EQ(U32(kResult + 0x10), 20u);
  EXPECT_EQ(U32(kResult + 8), 1u);
  EXPECT_EQ(U32(kResult + 12), 0xFFFFFFFFu);
}

}  // namespace
