// The save scan (kind 29) and the save destination survey (kind 1) over the content and file
// stand-ins.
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
constexpr uint32_t kScan = 0x826B0DC0, kSurvey = 0x826B08D4, kSelect = 0x826B0E60;

class ScanSurveyTest : public StorageWorkerTest {
 protected:
  ScanSurveyTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    for (uint32_t o = 4; o < 0x50; o += 4) PlaceU32(kQueue + o, 0);
    PlaceText(0x8207BE7C, "save:\\");
    for (uint32_t a : {0x8207BE88u, 0x8207BE90u, 0x8207BEA0u}) PlaceText(a, "save");
    PlaceBytes(0x8207BEC8, "|", 2);
    PlaceU16(0x8207BE04, '*');
    PlaceU16(0x8207BE06, 0);
    PlaceU32(context + 864, kDevice);
    PlaceU32(context + 804, Call(ctx, base(), sub_825AF9F8, 1u).u32());
    PlaceU32(0x82D4120C, 0);
    PlaceU32(kSelect + 4, kQueue);
    PlaceU32(kSelect + 8, 30);
  }
  // A save with files of the given names, 50 bytes each.
  void MakeSave(const std::u16string& display, const std::string& package,
                const std::vector<std::string>& files) {
    const auto [outcome, slot] = Open(Triple(kDevice, 0), NameRecord(package, display), 0x200);
    ASSERT_EQ(outcome, 0u);
    Write(slot, std::vector<uint8_t>(50, 2));
    Close(slot);
    Call(ctx, base(), sub_825AF168, 0u, Text("save"), context + 488, 3u, 0u, 0u, 0u);
    for (const std::string& f : files) {
      const uint32_t handle =
          Call(ctx, base(), sub_825AF2F0, Text("save:\\" + f), 0x40000000u, 0u, 0u, 2u, 0x80u, 0u)
              .u32();
      const uint32_t buffer = Alloc(64), done = Alloc(4);
      Call(ctx, base(), sub_825AF1C8, handle, buffer, 50u, done, 0u);
      Call(ctx, base(), sub_825AED30, handle);
    }
    Call(ctx, base(), sub_825AF190, Text("save"), 0u);
  }
  uint32_t Post(uint32_t record, uint32_t kind) {
    for (uint32_t o = 12; o < 0xA0; o += 4) PlaceU32(record + o, 0);
    PlaceU32(record + 4, kQueue);
    PlaceU32(record + 8, kind);
    PlaceU8(record + 32, 1);
    Call(ctx, base(), sub_820950D0, kQueue, record);
    return record;
  }
  uint32_t Pass(PPCFunc* handler) {
    for (uint32_t o = 0; o < 156; o += 4) PlaceU32(kResult + o, 0);
    Call(ctx, base(), handler);
    return U32(kResult + 4);
  }
  void PlaceWide(uint32_t a, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) PlaceU16(a + 2 * uint32_t(i), i < s.size() ? s[i] : 0);
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }
};

TEST_F(ScanSurveyTest, TheFilesOfTheFirstMatchingSaveAreListedOnePerPass) {
  MakeSave(u"OTHER", "OTHER", {"DATA9"});
  MakeSave(u"RACEONE", "RACEONE", {"DATA1", "DATA2", "NOTES.TXT"});
  struct Case {
    std::u16string name_pattern;
    std::string file_pattern;
    std::set<std::string> files;
  } cases[] = {
      {u"RACE*", "DATA*", {"DATA1", "DATA2"}}, {u"RACE*", "*.BIN", {}}, {u"NONE*", "*", {}}};
  for (const Case& c : cases) {
    const uint32_t r = Post(kScan, 29);
    PlaceU32(r + 20, kDevice);
    PlaceU32(r + 24, 0);
    PlaceWide(r + 44, c.name_pattern);
    PlaceText(r + 116, c.file_pattern);
    std::set<std::string> files;
    uint32_t kind = 0;
    for (int pass = 0; pass < 20 && U32(kQueue + 4) == r; ++pass) {
      kind = Pass(sub_82099418);
      if (kind == 28) {
        files.insert(Narrow(U32(kResult + 84)));
        EXPECT_EQ(U32(kResult + 88), 50u);
        EXPECT_EQ(U32(kResult + 12), 0u);
      }
    }
    EXPECT_EQ(files, c.files);
    EXPECT_EQ(kind, 14u);
    EXPECT_EQ(U32(kResult + 12), c.files.empty() ? 10u : 0u);
    EXPECT_EQ(U32(context + 812), 0xFFFFFFFFu);
    EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  }
}

TEST_F(ScanSurveyTest, TheSurveyCreditsMarkedSavesAndAsksForTheRest) {
  PlaceF64(0x8207C1E0, 1.0);
  auto run = [&](std::vector<uint32_t> decisions) {
    const uint32_t r = Post(kSurvey, 1);
    PlaceU32(r + 72, 500);
    PlaceU32(r + 92, 7);
    PlaceU32(r + 96, 0);
    size_t shown = 0;
    for (int pass = 0; pass < 40 && U32(kQueue + 4) == r; ++pass) {
      const uint32_t kind = Pass(sub_8209A4A0);
      if (kind == 25) {
        PlaceU32(0x82D40F04, shown < decisions.size() ? decisions[shown] : 0);
        ++shown;
      }
    }
    // The selection posted at the end: it ends with code 8 for this test.
    EXPECT_EQ(U32(kQueue + 4), kSelect);
    const uint32_t size = U32(kSelect + 52);
    PlaceU32(kSelect + 36, 1);
    PlaceU32(kSelect + 40, 8);
    Call(ctx, base(), sub_82095150, kQueue, kSelect);
    EXPECT_EQ(Pass(sub_8209A4A0), 1u);
    EXPECT_EQ(U32(kResult + 8), 1u);
    EXPECT_EQ(U32(kResult + 12), 8u);
    EXPECT_EQ(U32(kQueue + 4), 0u);
    return std::make_pair(size, shown);
  };
  // No saves: the selection asks for the needed blocks and those always added.
  EXPECT_EQ(run({}), std::make_pair(507u, size_t{0}));
  // One save not marked: the same.
  MakeSave(u"ONE", "ONE", {});
  EXPECT_EQ(run({4}), std::make_pair(507u, size_t{1}));
  EXPECT_EQ(run({9}), std::make_pair(507u, size_t{1}));
  // Marked: its credit (4 x 1 + 56 + 4095 = 4155 blocks) covers more than needed.
  EXPECT_EQ(run({3}), std::make_pair(7u, size_t{1}));
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
}

}  // namespace
