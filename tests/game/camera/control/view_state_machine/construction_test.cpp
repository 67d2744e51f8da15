// Initialisation of a viewport's camera record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/camera/view_state_machine.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kRecordSize = 11920;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kUnset = 0x8200D098;
constexpr uint32_t kMachineTable = 0x82016B34;
constexpr uint32_t kViewTable = 0x8200FBB8;
constexpr uint32_t kComponentTable = 0x820444E0;
constexpr uint32_t kClockTime = 0x82AB6F80 + 36;
constexpr uint32_t kModuleHeaderSetUp = 0x822EBC28;
constexpr uint32_t kPerView0 = 0x82CDC280;
constexpr uint32_t kPerView1 = 0x82CDC280 + 5440;
constexpr uint32_t kVantageList = 0x82AB1E30;
constexpr uint32_t kLookAt0 = 0x82AB1E38;
constexpr uint32_t kLookAt1 = 0x82AB1E3C;
constexpr uint32_t kMachineWord = 0x82AB1E40;
constexpr uint64_t kRaceEventKey = 0xBA38E6DC828A38A1;

// Handlers in these tests.
constexpr uint32_t kViewInitialise = 0x82400000;
constexpr uint32_t kLeaveHook = 0x82400010;
constexpr uint32_t kEnterHook = 0x82400020;
constexpr uint32_t kControllerHandler = 0x82400030;

// Three controllers in the component table: the race-event one, another at +976 and one at
// +1792, each with its own one-slot class table.
struct TableEntry {
  uint64_t key;
  uint32_t offset;
};
constexpr TableEntry kEntries[] = {
    {0x1111222233334444, 976}, {kRaceEventKey, 2640}, {0x5555666677778888, 1792}};

class ConstructionTest : public GuestTest {
 protected:
  ConstructionTest() {
    PlaceU32(kZero, 0x80000000);  // -0: shows the image's zero is copied
    PlaceF32(kUnset, -1.5f);
    PlaceF32(kClockTime, 7.25f);
    PlaceU32(kViewTable, kViewInitialise);
    PlaceU32(kMachineTable + 16, kLeaveHook);
    PlaceU32(kMachineTable + 20, kEnterHook);
  }

  void PlaceComponentTable(bool with_race_event_controller) {
    uint32_t at = kComponentTable;
    uint32_t n = 0;
    for (const TableEntry& e : kEntries) {
      if (e.key == kRaceEventKey && !with_race_event_controller) continue;
      PlaceU32(at, static_cast<uint32_t>(e.key >> 32));
      PlaceU32(at + 4, static_cast<uint32_t>(e.key));
      PlaceU32(at + 8, e.offset);
      at += 16;
      PlaceU32(0x82013434 + 4 * n, kControllerHandler);
      ++n;
    }
    PlaceU32(at, 0);
    PlaceU32(at + 4, 0);
  }

  // Fills the record and the shared words with junk, then writes the class-table words the
  // static construction leaves.
  void FreshRecord() {
    std::vector<uint8_t> junk(kRecordSize, 0xDB);
    PlaceBytes(kRecord, junk.data(), junk.size());
    for (uint32_t a : {kVantageList, kLookAt0, kLookAt1, kMachineWord}) PlaceU32(a, 0xDBDBDBDB);
    PlaceU32(kRecord, kMachineTable);
    for (uint32_t view : {64u, 160u, 336u, 2736u, 2816u}) PlaceU32(kRecord + view, kViewTable);
    uint32_t n = 0;
    for (const TableEntry& e : kEntries) {
      if (U32(kComponentTable + 16 * n + 8) == e.offset)
        PlaceU32(kRecord + e.offset, 0x82013434 + 4 * n++);
    }
  }

  // The module header set-up as it is described: the header, then the module's bytes.
  static void ModuleHeader(PPCContext& c, uint8_t* b) {
    const uint32_t m = c.r3.u32, r = c.r4.u32;
    rex::StoreU32(b, m + 4, r);
    rex::StoreU32(b, m + 8, r + 2736);
    rex::StoreU32(b, m + 12, r + 6320);
    rex::StoreU32(b, m, kPerView0 + 5440 * rex::LoadU32(b, r + 11892));
    rex::StoreU8(b, m + 112, 0);
    rex::StoreU8(b, m + 16, 0);
  }

  void Initialise(uint32_t index) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = index;
    sub_82317748(ctx, base());
  }

  std::vector<uint8_t> Snapshot() const {
    std::vector<uint8_t> bytes(kRecordSize);
    for (uint32_t i = 0; i < kRecordSize; ++i) bytes[i] = U8(kRecord + i);
    return bytes;
  }
};

TEST_F(ConstructionTest, LeavesEveryStateFieldAsDescribedForBothViewports) {
  PlaceComponentTable(true);
  GuestDouble header(kModuleHeaderSetUp, ModuleHeader);
  GuestDouble views(kViewInitialise), handlers(kControllerHandler), leave(kLeaveHook),
      enter(kEnterHook);
  for (uint32_t index : {0u, 1u}) {
    SCOPED_TRACE(index);
    FreshRecord();
    Initialise(index);
    const uint32_t r = kRecord;
    const uint32_t per_view = index == 0 ? kPerView0 : kPerView1;
    for (uint32_t k = 0; k < 38; ++k) EXPECT_EQ(U32(r + 2896 + 4 * k), 0u) << k;
    EXPECT_EQ(U32(r + 11856), 0u);
    EXPECT_EQ(U32(r + 11860), 0u);
    EXPECT_EQ(U32(r + 11904), 9u);
    EXPECT_EQ(U32(r + 11900), 9u);
    EXPECT_EQ(U32(r + 11892), index);
    EXPECT_EQ(static_cast<int32_t>(U32(r + 11896)), -1);
    EXPECT_EQ(U32(r + 11864), 0u);
    for (uint32_t a : {11872u, 11876u, 11880u, 11884u}) EXPECT_EQ(U32(r + a), 0x80000000u) << a;
    EXPECT_EQ(F32(r + 11888), -1.5f);
    for (uint32_t a : {11910u, 11911u, 11912u, 11913u, 11914u, 11917u})
      EXPECT_EQ(U8(r + a), 0) << a;
    EXPECT_EQ(U8(r + 11916), 1);
    EXPECT_EQ(U8(r + 11915), 0xDB) << "left for the race set-up";

    // moduleA.
    EXPECT_EQ(U32(r + 32), per_view);
    EXPECT_EQ(U32(r + 36), r);
    EXPECT_EQ(U32(r + 40), r + 2736);
    EXPECT_EQ(U32(r + 44), r + 6320);
    for (uint32_t a : {48u, 144u, 290u, 291u, 292u, 293u, 295u}) EXPECT_EQ(U8(r + a), 0) << a;
    for (uint32_t a : {240u, 252u, 260u, 272u, 276u, 280u}) EXPECT_EQ(U32(r + a), 0u) << a;
    EXPECT_EQ(U8(r + 248), 1);
    EXPECT_EQ(U32(r + 284), index);
    EXPECT_EQ(U32(r + 264), 0xDBDBDBDBu) << "the sequence clock is not written";

    // modeController and its modes.
    const uint32_t m = r + 304;
    EXPECT_EQ(U32(m), per_view);
    EXPECT_EQ(U32(m + 4), r);
    EXPECT_EQ(U32(m + 8), r + 2736);
    EXPECT_EQ(U32(m + 532), index);
    EXPECT_EQ(U32(m + 480), 0u);
    EXPECT_EQ(U8(m + 512), 0);
    EXPECT_EQ(U32(m + 540), 0u);
    for (uint32_t type = 0; type < 4; ++type) {
      const uint32_t mode = m + (type == 0 ? 128 : type == 1 ? 176 : type == 2 ? 368 : 408);
      EXPECT_EQ(U32(mode + 16), type);
      EXPECT_EQ(U32(mode + 8), m);
    }
    EXPECT_EQ(U32(r + 452), 0u);
    EXPECT_EQ(U8(r + 460), 1);
    EXPECT_EQ(U32(r + 464), 0u);
    for (uint32_t a : {500u, 512u, 520u, 532u, 624u, 628u, 632u, 636u, 652u})
      EXPECT_EQ(U32(r + a), 0u) << a;
    for (uint32_t a : {508u, 528u}) EXPECT_EQ(U8(r + a), 1) << a;
    EXPECT_EQ(static_cast<int32_t>(U32(r + 648)), -1);
    EXPECT_EQ(U8(r + 657), 0);

    // Script state and player.
    EXPECT_EQ(U32(r + 904), r);
    EXPECT_EQ(U32(r + 908), 0x80000000u);
    EXPECT_EQ(U32(r + 932), r);
    for (uint32_t a : {936u, 940u, 944u}) EXPECT_EQ(U32(r + a), 0u) << a;
    EXPECT_EQ(U32(r + 964), 0x80000000u);
    EXPECT_EQ(U8(r + 968), 0);

    // Shared words: both clear the vantage list and their own look-at word; only viewport 0
    // clears the machine word.
    EXPECT_EQ(U32(kVantageList), 0u);
    EXPECT_EQ(U32(index == 0 ? kLookAt0 : kLookAt1), 0u);
    EXPECT_EQ(U32(index == 0 ? kLookAt1 : kLookAt0), 0xDBDBDBDBu);
    EXPECT_EQ(U32(kMachineWord), index == 0 ? 0u : 0xDBDBDBDBu);
  }
}

TEST_F(ConstructionTest, InitialisesEveryControllerThenSwitchesToTheRaceEventController) {
  PlaceComponentTable(true);
  FreshRecord();
  CallOrder order;
  GuestDouble header(kModuleHeaderSetUp, order.Recorder("header", ModuleHeader));
  GuestDouble views(kViewInitialise, order.Recorder("view"));
  GuestDouble handlers(kControllerHandler, order.Recorder("controller"));
  GuestDouble leave(kLeaveHook, order.Recorder("leave"));
  GuestDouble enter(kEnterHook, order.Recorder("enter"));
  Initialise(1);

  EXPECT_EQ(order.names, (std::vector<std::string>{"controller", "controller", "controller", "view",
                                                   "view", "view", "header", "leave", "enter"}));
  ASSERT_EQ(handlers.count(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    const uint32_t c = kRecord + kEntries[n].offset;
    EXPECT_EQ(handlers.calls()[n].u32(3), c);
    EXPECT_EQ(handlers.calls()[n].u32(4), 0u) << "initialise message";
    EXPECT_EQ(handlers.calls()[n].u32(5), kRecord);
    EXPECT_EQ(U32(c + 8), static_cast<uint32_t>(kEntries[n].key >> 32));
    EXPECT_EQ(U32(c + 12), static_cast<uint32_t>(kEntries[n].key));
  }
  EXPECT_EQ(views.calls()[0].u32(3), kRecord + 2736);
  EXPECT_EQ(views.calls()[1].u32(3), kRecord + 2816);
  EXPECT_EQ(views.calls()[2].u32(3), kRecord + 64);
  EXPECT_EQ(header.calls()[0].u32(3), kRecord + 304);
  EXPECT_EQ(header.calls()[0].u32(4), kRecord);

  const uint32_t race_event = kRecord + 2640;
  EXPECT_EQ(leave.calls()[0].u32(3), kRecord);
  EXPECT_EQ(leave.calls()[0].u32(4), race_event);
  EXPECT_EQ(leave.calls()[0].u32(5), 0u);
  EXPECT_EQ(enter.calls()[0].u32(4), 0u) << "no controller was current before";
  EXPECT_EQ(U32(kRecord + 4), race_event);
  EXPECT_EQ(U32(kRecord + 12), kComponentTable);
  EXPECT_EQ(F32(kRecord + 20), 7.25f);
  EXPECT_EQ(F32(race_event + 16), 7.25f);
  EXPECT_EQ(F32(kRecord + 976 + 16), -1.5f);
}

TEST_F(ConstructionTest, ClosingSwitchDoesNothingWhenItsControllerIsAlreadyCurrent) {
  // Without the race-event controller in the table the lookup answers 0, which is what the
  // machine's set-up left current.
  PlaceComponentTable(false);
  FreshRecord();
  GuestDouble header(kModuleHeaderSetUp, ModuleHeader);
  GuestDouble views(kViewInitialise), handlers(kControllerHandler), leave(kLeaveHook),
      enter(kEnterHook);
  Initialise(0);
  EXPECT_EQ(leave.count(), 0u);
  EXPECT_EQ(enter.count(), 0u);
  EXPECT_EQ(U32(kRecord + 4), 0u);
  EXPECT_EQ(F32(kRecord + 20), -1.5f);
}

TEST_F(ConstructionTest, TheTwoViewportsDifferOnlyInTheirIndexAndPerViewRecord) {
  PlaceComponentTable(true);
  GuestDouble header(kModuleHeaderSetUp, ModuleHeader);
  GuestDouble views(kViewInitialise), handlers(kControllerHandler), leave(kLeaveHook),
      enter(kEnterHook);
  FreshRecord();
  Initialise(0);
  const std::vector<uint8_t> first = Snapshot();
  FreshRecord();
  Initialise(1);
  const std::vector<uint8_t> second = Snapshot();

  std::vector<uint32_t> differing_words;
  for (uint32_t i = 0; i < kRecordSize; i += 4) {
    if (std::memcmp(&first[i], &second[i], 4) != 0) differing_words.push_back(i);
  }
  // moduleA's and the mode controller's record address, the index copies and the index.
  EXPECT_EQ(differing_words, (std::vector<uint32_t>{32, 284, 304, 836, 11892}));
}

}  // namespace
