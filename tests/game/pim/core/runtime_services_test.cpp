// Tear-down order, shut-down of both heaps, size-prefixed blocks, kind number and text,
// publishing a service and the small global services.
#include <string>
#include <vector>

#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace {

using morvane::test::CallOrder;
using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

class RuntimeServicesTest : public PimTest {};

TEST_F(RuntimeServicesTest, TearDownRunsTheReleaseStepsInOrder) {
  const uint32_t steps[] = {0x82450330, 0x82475FC8, 0x82462C98, 0x82462F90, 0x824630F8, 0x824749D8,
                            0x824749D0, 0x82474970, 0x8246BE20, 0x824313C8, 0x824633C0};
  CallOrder order;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
  std::vector<std::string> expected;
  for (uint32_t s : steps) {
    expected.push_back(std::to_string(s));
    doubles.push_back(std::make_unique<GuestDouble>(s, order.Recorder(std::to_string(s))));
  }
  Call(ctx, base(), sub_82426CA8);
  EXPECT_EQ(order.names, expected);
}

TEST_F(RuntimeServicesTest, ShutDownWalksOnlyWhenSomethingLivesThenDestroysBothHeaps) {
  struct Case {
    uint32_t live_count, first_big;
    bool walks;
  };
  const Case cases[] = {{0, 0, false}, {0, 0x40001000, true}, {2, 0, true}};
  for (const Case& c : cases) {
    const uint32_t general = JunkBlock(32), objects = JunkBlock(32);
    PlaceU32(pim::kGeneralHeapWord, general);
    PlaceU32(pim::kObjectHeapWord, objects);
    PlaceU32(objects + 24, c.live_count);
    CallOrder order;
    GuestDouble first_big(0x8242B9E0, order.Recorder("first big", [&](PPCContext& x, uint8_t*) {
      SetResult(x, c.first_big);
    }));
    int left = 2;
    GuestDouble first(0x8242B650, order.Recorder("first", [&](PPCContext& x, uint8_t*) {
      SetResult(x, 0x40002000);
    }));
    GuestDouble next(0x8242B418, order.Recorder("next", [&](PPCContext& x, uint8_t*) {
      SetResult(x, --left > 0 ? 0x40002100 : 0);
    }));
    GuestDouble destroy(0x8242B960, order.Recorder("destroy"));
    GuestDouble release_record(0x8242B810, order.Recorder("release general"));
    Call(ctx, base(), sub_824276D8);
    std::vector<std::string> expected;
    if (c.live_count == 0) expected.push_back("first big");
    if (c.walks) expected.insert(expected.end(), {"first", "next", "next"});
    expected.insert(expected.end(), {"destroy", "release general", "destroy"});
    EXPECT_EQ(order.names, expected) << c.live_count << " " << c.first_big;
    EXPECT_EQ(destroy.calls()[0].u32(3), general);
    EXPECT_EQ(destroy.calls()[1].u32(3), objects);
    EXPECT_EQ(release_record.calls()[0].u32(3), general);
    EXPECT_EQ(release_record.calls()[0].u32(4), 32u);
    EXPECT_EQ(release_sized.calls().back().u32(3), objects);
    EXPECT_EQ(release_sized.calls().back().u32(4), 32u);
  }
}

TEST_F(RuntimeServicesTest, SizePrefixedBlocks) {
  PlaceU32(pim::kGeneralHeapWord, 0x40FF0000);
  GuestDouble heap_allocate(0x8242BB48,
                            [this](PPCContext& c, uint8_t*) { SetResult(c, JunkBlock(c.r4.u32)); });
  GuestDouble heap_release(0x8242BCD0);
  for (uint32_t size : {0u, 10u}) {
    const uint32_t p = Call(ctx, base(), sub_82427420, size).u32();
    EXPECT_EQ(sizes.at(p - 4), size + 4);
    EXPECT_EQ(U32(p - 4), size);
    Call(ctx, base(), sub_82427468, p);
    EXPECT_EQ(heap_release.calls().back().u32(4), p - 4);
    EXPECT_EQ(heap_release.calls().back().u32(5), size + 4);
  }
}

TEST_F(RuntimeServicesTest, SizePrefixedBlockFromAnEmptyHeapIsNoBlock) {
  PlaceU32(pim::kGeneralHeapWord, 0x40FF0000);
  GuestDouble heap_allocate(0x8242BB48, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  PlaceU32(0, 0xDDDDDDDDu);
  EXPECT_EQ(Call(ctx, base(), sub_82427420, 10).u32(), 0u);
  EXPECT_EQ(U32(0), 0xDDDDDDDDu);  // nothing written at guest address 0
}

TEST_F(RuntimeServicesTest, KindNumberTextAndTextToNumber) {
  const uint32_t value = JunkBlock(16);
  PlaceU8(0x82054208 + 20, 32);
  PlaceU32(value + 4, 0x88000000u | 20);
  EXPECT_EQ(Call(ctx, base(), sub_824273F0, value).u32(), 32u);
  PlaceU32(value + 4, 0x88000000u | 37);
  PlaceU32(value + 12, 0x1234);
  EXPECT_EQ(Call(ctx, base(), sub_824273F0, value).u32(), 0x1234u);
  PlaceBytes(0x82054200, "%d", 3);
  PlaceU32(value + 4, 0x8800007Fu);  // a kind of 127 reads as -1
  EXPECT_EQ(Call(ctx, base(), sub_824273A0, value).u32(), pim::kKindTextBuffer);
  EXPECT_EQ(U8(pim::kKindTextBuffer), '-');
  EXPECT_EQ(U8(pim::kKindTextBuffer + 1), '1');
  EXPECT_EQ(U8(pim::kKindTextBuffer + 2), 0);
  const uint32_t text = Alloc(8);
  PlaceBytes(text, "0.1", 4);
  EXPECT_EQ(Call(ctx, base(), sub_82427108, text).f32(), 0.1f);
}

TEST_F(RuntimeServicesTest, PublishAServiceUnderItsName) {
  constexpr uint32_t kNameEntry = 0x82460400, kAttachEntry = 0x82460500;
  const uint32_t table = Alloc(128, 4);
  PlaceU32(table + 60, kNameEntry);
  PlaceU32(table + 64, kAttachEntry);
  const uint32_t service = Alloc(16, 4);
  PlaceU32(service, table);
  const uint32_t name = Alloc(8);
  PlaceBytes(name, "svc", 4);
  const uint32_t registry = Alloc(32, 4);
  PlaceU32(pim::kServiceRegistryObject, registry);
  const uint32_t record = JunkBlock(16);
  GuestDouble name_of(kNameEntry, [&](PPCContext& c, uint8_t*) { SetResult(c, name); });
  GuestDouble attach(kAttachEntry);
  GuestDouble construct(0x82434768, [&](PPCContext& c, uint8_t*) {
    PlaceU32(c.r3.u32, record);
    PlaceU16(record, 1);
    PlaceU16(record + 4, 7);
  });
  uint32_t stored_name = 0;
  GuestDouble store(0x82456ED8, [&](PPCContext& c, uint8_t*) {
    stored_name = U32(c.r4.u32);
    PlaceU16(record, 2);  // the table keeps a reference of the name
  });
  GuestDouble heap_release(0x8242BCD0);
  Call(ctx, base(), sub_824271A0, service);
  EXPECT_EQ(name_of.calls()[0].u32(3), service);
  EXPECT_EQ(attach.calls()[0].u32(3), service);
  EXPECT_EQ(construct.calls()[0].u32(4), name);
  ASSERT_EQ(store.count(), 1u);
  EXPECT_EQ(store.calls()[0].u32(3), registry + 8);
  EXPECT_EQ(store.calls()[0].u32(5), service);
  EXPECT_EQ(stored_name, record);
  EXPECT_EQ(U16(record), 1u) << "its own reference released";
  EXPECT_EQ(heap_release.count(), 0u);
}

TEST_F(RuntimeServicesTest, SmallGlobalServices) {
  PlaceU32(pim::kFrontEndNonZeroWord, 5);
  Call(ctx, base(), sub_82427150, 0u);
  EXPECT_EQ(U32(pim::kFrontEndNonZeroWord), 5u);
  Call(ctx, base(), sub_82427150, 9u);
  EXPECT_EQ(U32(pim::kFrontEndNonZeroWord), 9u);

  const uint32_t stage = JunkBlock(64);
  PlaceU32(pim::kMovieStage, stage);
  Call(ctx, base(), sub_824270D8, 0x40005000u, 77u);
  EXPECT_EQ(U32(pim::kEventPlayback), 0x40005000u);
  EXPECT_EQ(U32(pim::kEventPlayback + 4), 0x40005000u);
  EXPECT_EQ(U32(pim::kEventPlayback + 8), 77u);
  EXPECT_EQ(U32(pim::kEventPlayback + 16), 0u);
  Call(ctx, base(), sub_82427168);
  EXPECT_EQ(U32(stage + 36), 0xA5A5A5A5u) << "a playback runs";
  PlaceU32(pim::kEventPlayback, 0);
  Call(ctx, base(), sub_82427168);
  EXPECT_EQ(U32(stage + 36), 0u);
  PlaceU32(pim::kMovieStage, 0);
  Call(ctx, base(), sub_82427168);

  Call(ctx, base(), sub_82427268, 7u);
  EXPECT_EQ(Call(ctx, base(), sub_82427278).u32(), 7u);
  Call(ctx, base(), sub_82427258);
  EXPECT_EQ(U8(pim::kCollectionRequest), 1u);
  Call(ctx, base(), sub_824270F8, 0x31u);
  EXPECT_EQ(U32(pim::kFrontEndWord), 0x31u);
  Call(ctx, base(), sub_82427248, 0x32u);
  EXPECT_EQ(U32(0x826A1E80), 0x32u);
  const uint32_t record = JunkBlock(36);
  Call(ctx, base(), sub_82427350, record);
  for (uint32_t i = 0; i < 32; i += 4) EXPECT_EQ(U32(record + i), 0u);
  EXPECT_EQ(U32(record + 32), 0xA5A5A5A5u);
  Call(ctx, base(), sub_82427290, record + 33);
  EXPECT_EQ(U8(record + 33), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82426CF8).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82427198).u32(), 0u);
}

}  // namespace
