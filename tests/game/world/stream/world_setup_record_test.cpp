// The world set-up record: the loading step through its states, the reload request, the kind
// handlers' set-up and frame pass, entry release, per-kind registration and the pair table.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82CCB1B0;
constexpr uint32_t kState = kRecord + 40;
constexpr uint32_t kKindCounters = 0x8276FA10;
constexpr uint32_t kKindLists = 0x826B4058;
constexpr uint32_t kSwitchMethod = 0x82400100;
// Class-table methods of the kind handlers in these tests.
constexpr uint32_t kSetUp[3] = {0x82400200, 0x82400210, 0x82400220};
constexpr uint32_t kRelease = 0x82400230;
constexpr uint32_t kFrame[3] = {0x82400240, 0x82400250, 0x82400260};

class WorldSetupRecordTest : public GuestTest {
 protected:
  WorldSetupRecordTest() {
    const uint32_t holder = Alloc(8), handler = Alloc(16), table = Alloc(4 * 128);
    switch_record = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kSwitchMethod);
    PlaceU8(switch_record + 44, 1);
    header = Alloc(128);
    PlaceU32(0x82CDED04, header);
    descriptors = Alloc(192 * 4);
    PlaceU32(header + 80, descriptors);
  }
  uint32_t Step() {
    ctx.r3.u64 = kRecord;
    sub_820BC028(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t switch_record = 0, header = 0, descriptors = 0;
  GuestDouble world_switch{kSwitchMethod,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, switch_record); }};
};

TEST_F(WorldSetupRecordTest, WithoutADataFileOneStepClearsTheTablesAndCompletes) {
  PlaceU8(switch_record + 44, 0);
  PlaceU32(kState, 4);
  PlaceU32(kRecord + 28, 0x1000);
  PlaceU32(kRecord + 44, 0x2000);
  PlaceU16(kKindCounters + 2 * 127, 9);
  PlaceU32(kKindLists + 4 * (1500 * 127 + 1499), 0x77);
  PlaceU32(kRecord + 39556 + 4 * 31, 0x77);
  PlaceU32(kRecord + 39684, 0x77);
  PlaceU8(kRecord + 32752 + 6799, 0x77);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(U32(kRecord + 28), 0u);
  EXPECT_EQ(U32(kRecord + 44), 0u);
  EXPECT_EQ(U16(kKindCounters + 2 * 127), 0);
  EXPECT_EQ(U32(kKindLists + 4 * (1500 * 127 + 1499)), 0u);
  EXPECT_EQ(U32(kRecord + 39556 + 4 * 31), 0u);
  EXPECT_EQ(U32(kRecord + 39684), 0u);
  EXPECT_EQ(U8(kRecord + 32752 + 6799), 0u);
}

TEST_F(WorldSetupRecordTest, LoadingRunsThroughItsStates) {
  const uint32_t block = Alloc(0x400), file = Alloc(0x200);
  uint32_t granted = 0;
  GuestDouble slot(0x8210CF48, [&](PPCContext& c, uint8_t*) { SetResult(c, granted); });
  GuestDouble size(0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x400); });
  GuestDouble arena(0x8234B6C0), align(0x823477A8), close(0x8234DCB0);
  GuestDouble allocate(0x823477B0, [&](PPCContext& c, uint8_t*) { SetResult(c, file); });
  GuestDouble id(0x822D2BA0, [](PPCContext& c, uint8_t*) { SetResult(c, 4); });
  GuestDouble id_text(0x822D2AF0, [](PPCContext& c, uint8_t* b) {
    for (char ch : std::string("track")) rex::StoreU8(b, c.r5.u32++, ch);
    rex::StoreU8(b, c.r5.u32, 0);
  });
  std::string requested;
  GuestDouble reader(0x8210E1F0, [&](PPCContext& c, uint8_t* b) {
    for (uint32_t a = c.r4.u32; rex::LoadU8(b, a) != 0; ++a) requested += char(rex::LoadU8(b, a));
    SetResult(c, 0x51);
  });
  GuestDouble prepare(0x822D7250), rebuild(0x82347CD0);
  PlaceBytes(0x82010C00, ".wld", 5);
  PlaceU32(0x82CDFFD8, 0x00000001);
  PlaceU32(0x82CDFFDC, 0x23456789);
  PlaceU32(file + 4, 0x23);
  PlaceU16(file + 24, 10);
  PlaceU16(file + 28, 14);
  PlaceU32(header + 80, 0xD0D0);
  PlaceU32(kState, 56);

  // No block for code 13 yet.
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(slot.calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(slot.calls()[0].u32(4), 13u);
  EXPECT_EQ(U32(kState), 56u);

  granted = block;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kRecord + 28), block);
  ASSERT_EQ(arena.count(), 1u);
  EXPECT_EQ(arena.calls()[0].u32(4), block);
  EXPECT_EQ(arena.calls()[0].u32(5), 0x400u);
  EXPECT_EQ(align.calls()[0].u32(4), 16u);
  EXPECT_EQ(allocate.calls()[0].u32(4), 0x400u);
  EXPECT_EQ(close.count(), 1u);
  EXPECT_EQ(U32(kRecord + 44), file);
  EXPECT_EQ(id.calls()[0].arg(4), 0x0000000123456789ull);
  EXPECT_EQ(id_text.calls()[0].u32(4), 4u);
  EXPECT_EQ(id_text.calls()[0].u32(6), 256u);
  EXPECT_EQ(requested, "track.wld");
  const auto& read = reader.calls()[0];
  EXPECT_EQ(read.u32(3), 0x82847090u);
  EXPECT_EQ(read.u32(5), kRecord + 36);
  EXPECT_EQ(read.u32(6), file);
  EXPECT_EQ(read.u32(7), 0x400u);
  EXPECT_EQ(read.u32(8), 0u);
  EXPECT_EQ(U32(kRecord + 32), 0x51u);
  EXPECT_EQ(U32(kState), 4u);

  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kState), 4u);
  PlaceU8(kRecord + 36, 1);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(kState), 5u);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(prepare.calls()[0].u32(3), file);
  EXPECT_EQ(rebuild.calls()[0].u32(3), kRecord + 640);
  EXPECT_EQ(U32(kRecord + 32), 0u);
  EXPECT_EQ(U32(kRecord + 52), 0xD0D0u);
  EXPECT_EQ(U32(kRecord + 48), (file + 0x23 + 15) & ~15u);
  EXPECT_EQ(U16(kRecord + 58), 0xFFFC);
  EXPECT_EQ(U8(kRecord + 60), 2);
  EXPECT_EQ(U16(kRecord + 39552), 14);
  EXPECT_EQ(U32(kState), 28u);
  EXPECT_EQ(reader.count(), 1u);

  // A reload request with a load still pending completes at once.
  PlaceU32(kState, 56);
  PlaceU32(kRecord + 32, 0x52);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(reader.count(), 1u);
  EXPECT_EQ(U32(kState), 56u);
}

TEST_F(WorldSetupRecordTest, TheLoadedStateRestoresEntriesAndResetsTheList) {
  PlaceU32(kRecord + 28, 0x1000);
  PlaceU32(kState, 28);
  const uint32_t file = Alloc(64), saved = Alloc(64 * 2), entries = Alloc(64 * 2),
                 records = Alloc(80 * 2);
  PlaceU32(kRecord + 44, file);
  PlaceU32(kRecord + 48, saved);
  PlaceU32(file + 8, records);
  PlaceU32(file + 12, entries);
  for (uint32_t i = 0; i < 128; ++i) PlaceU8(saved + i, static_cast<uint8_t>(i + 1));
  PlaceU8(records + 67, 1);
  PlaceU8(records + 80 + 67, 1);
  GuestDouble reset(0x82347CB0), rebuild(0x82347CD0);

  for (uint16_t restored : {0, 2}) {
    SCOPED_TRACE(restored);
    PlaceU16(kRecord + 56, restored);
    const size_t resets = reset.count();
    EXPECT_EQ(Step(), 1u);
    ASSERT_EQ(reset.count() - resets, 500u + restored);
    EXPECT_EQ(reset.calls()[resets + restored].u32(3), kRecord + 752);
    EXPECT_EQ(reset.calls().back().u32(3), kRecord + 752 + 64 * 499);
    EXPECT_EQ(rebuild.calls().back().u32(3), kRecord + 640);
  }
  EXPECT_EQ(reset.calls()[501].u32(3), records + 80);
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(U8(entries + i), i + 1) << i;
  EXPECT_EQ(U8(records + 67), 0);
  EXPECT_EQ(U8(records + 80 + 67), 0);
  // Every enabled step marks the eight words and clears the pair count.
  EXPECT_EQ(U32(kRecord + 580 + 28), 0xFFFFFFFFu);
  EXPECT_EQ(U32(kRecord + 39812), 0u);
}

TEST_F(WorldSetupRecordTest, ReloadRequestCancelsThePendingLoad) {
  GuestDouble cancel(0x821019E8), slot_write(0x8210D230);
  PlaceU32(kRecord + 32, 0x51);
  PlaceU8(kRecord + 36, 1);
  PlaceU32(kRecord + 28, 0x1000);
  PlaceU32(kRecord + 44, 0x2000);
  PlaceU8(kRecord + 60, 2);
  ctx.r3.u64 = kRecord;
  sub_820BC608(ctx, base());
  ASSERT_EQ(cancel.count(), 1u);
  EXPECT_EQ(cancel.calls()[0].u32(3), 0x82847090u);
  EXPECT_EQ(cancel.calls()[0].u32(4), 0x51u);
  EXPECT_EQ(slot_write.calls()[0].u32(4), 13u);
  EXPECT_EQ(slot_write.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(kRecord + 32), 0u);
  EXPECT_EQ(U8(kRecord + 36), 0);
  EXPECT_EQ(U32(kRecord + 28), 0u);
  EXPECT_EQ(U32(kRecord + 44), 0u);
  EXPECT_EQ(U32(kState), 56u);
  EXPECT_EQ(U8(kRecord + 60), 0);

  ctx.r3.u64 = kRecord;
  sub_820BC608(ctx, base());
  EXPECT_EQ(cancel.count(), 1u);
}

TEST_F(WorldSetupRecordTest, KindHandlersSetUpRunTheirFramesAndRelease) {
  // Handler 0 (inside the record), the pool and the linked entry pool, each with its class table.
  CallOrder order;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  const uint32_t tables[3] = {Alloc(16), Alloc(16), Alloc(16)};
  for (uint32_t h = 0; h < 3; ++h) {
    PlaceU32(tables[h] + 0, kSetUp[h]);
    PlaceU32(tables[h] + 4, kRelease);
    PlaceU32(tables[h] + 12, kFrame[h]);
    doubles.push_back(
        std::make_unique<GuestDouble>(kSetUp[h], order.Recorder("set-up " + std::to_string(h))));
    doubles.push_back(
        std::make_unique<GuestDouble>(kFrame[h], order.Recorder("frame " + std::to_string(h))));
  }
  PlaceU32(kRecord + 624, tables[0]);
  PlaceU32(0x82CD4D40, tables[1]);
  PlaceU32(0x82CD84E0, tables[2]);
  GuestDouble list_frame(0x8234DDD0, order.Recorder("list"));
  ctx.r3.u64 = kRecord;
  sub_820BC7E0(ctx, base());
  EXPECT_EQ(U32(kRecord + 612), kRecord + 624);
  EXPECT_EQ(U32(kRecord + 616), 0x82CD4D40u);
  EXPECT_EQ(U32(kRecord + 620), 0x82CD84E0u);

  PlaceU32(kRecord + 616, 0);
  ctx.r3.u64 = kRecord;
  sub_820BC578(ctx, base());
  PlaceU8(switch_record + 44, 0);
  ctx.r3.u64 = kRecord;
  sub_820BC578(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"set-up 0", "set-up 1", "set-up 2", "frame 0",
                                                   "frame 2", "list"}));
  EXPECT_EQ(list_frame.calls()[0].u32(3), kRecord + 640);

  // Release: the kind's handler decides, then the race world state, then the list.
  PlaceU32(kRecord + 616, 0x82CD4D40);
  uint64_t handler_agrees = 0, state_agrees = 0;
  GuestDouble release(kRelease, [&](PPCContext& c, uint8_t*) { SetResult(c, handler_agrees); });
  GuestDouble state(0x82277518, [&](PPCContext& c, uint8_t*) { SetResult(c, state_agrees); });
  GuestDouble unlist(0x8234B730);
  const uint32_t entry = Alloc(80);
  PlaceU8(entry + 66, 2);
  struct Case {
    uint32_t handler_index;
    uint64_t handler_agrees, state_agrees;
    size_t asked, removed;
  } cases[] = {
      {1, 0, 1, 1, 0}, {1, 1, 0, 1, 0}, {1, 1, 1, 1, 1}, {0, 0, 1, 1, 0}, {3, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler_index);
    PlaceU32(descriptors + 192 * 2 + 184, c.handler_index);
    handler_agrees = c.handler_agrees;
    state_agrees = c.state_agrees;
    const size_t asked = release.count(), removed = unlist.count();
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = entry;
    sub_820BC6D0(ctx, base());
    EXPECT_EQ(release.count() - asked, c.asked);
    EXPECT_EQ(unlist.count() - removed, c.removed);
    if (c.asked) {
      EXPECT_EQ(release.calls().back().u32(4), entry);
    }
  }
  EXPECT_EQ(unlist.calls()[0].u32(3), kRecord + 640);
  EXPECT_EQ(unlist.calls()[0].u32(4), entry);
  EXPECT_EQ(state.calls()[0].u32(3), 0x82AFE6E0u);
}

TEST_F(WorldSetupRecordTest, KindListsAndThePairTableKeepToTheirRoom) {
  const uint32_t owner = Alloc(80), holder = Alloc(64);
  PlaceU32(holder + 52, owner);
  struct Case {
    uint8_t kind;
    uint16_t count_before;
    bool stored;
  } cases[] = {{3, 0, true}, {3, 1, true}, {127, 1499, true}, {127, 1500, false}, {128, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.kind);
    PlaceU8(owner + 66, c.kind);
    if (c.kind < 128) PlaceU16(kKindCounters + 2 * c.kind, c.count_before);
    const uint32_t at = kKindLists + 4 * (1500 * c.kind + c.count_before);
    PlaceU32(at, 0x5A5A5A5A);
    ctx.r3.u64 = holder;
    sub_820BC690(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(U32(at), c.stored ? owner : 0x5A5A5A5Au);
    if (c.kind < 128) {
      EXPECT_EQ(U16(kKindCounters + 2 * c.kind), c.count_before + (c.stored ? 1 : 0));
    }
  }
  EXPECT_EQ(U16(kKindCounters + 2 * 128), 0);

  PlaceU32(kRecord + 39812, 0);
  for (uint32_t i = 0; i < 33; ++i) {
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = 0x100 + i;
    ctx.r5.u64 = 0x200 + i;
    sub_820BC790(ctx, base());
    EXPECT_EQ(ctx.r3.u64, i < 32 ? 1u : 0u) << i;
  }
  EXPECT_EQ(U32(kRecord + 39812), 32u);
  EXPECT_EQ(U32(kRecord + 39556 + 4 * 31), 0x11Fu);
  EXPECT_EQ(U32(kRecord + 39684 + 4 * 31), 0x21Fu);
}

}  // namespace
