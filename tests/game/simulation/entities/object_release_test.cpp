// Release of an object's pooled table, damage handles and queues; slot release by address; the
// kind-2 initialiser.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kService = 0x82D12FE8;
constexpr uint32_t kServiceRelease = 0x82400300;

class ObjectReleaseTest : public GuestTest {
 protected:
  ObjectReleaseTest() {
    object_ = Alloc(20368);
    damage_ = Alloc(13024);
    const uint32_t ops = Alloc(64);
    PlaceU32(kService, ops);
    PlaceU32(ops + 24, kServiceRelease);
    for (uint32_t at : {4964u, 4972u, 4976u, 5508u, 5516u, 5520u, 6052u, 6060u, 6064u, 4960u}) {
      PlaceU32(object_ + at, 7);
    }
    PlaceU32(object_ + 632, 0x82B16E40);
    PlaceU32(object_ + 512, 0x82C00000);
  }
  void Release(PPCFunc* f = sub_82284790) {
    ctx.r3.u64 = object_;
    f(ctx, base());
  }
  uint32_t object_, damage_;
  bool pooled_ = false;
  GuestDouble pool_free_{0x82246740,
                         [this](PPCContext& c, uint8_t*) { SetResult(c, pooled_ ? 1 : 0x100); }};
  GuestDouble service_release_{kServiceRelease};
  GuestDouble handles_{0x820B5848};
};

TEST_F(ObjectReleaseTest, ReleaseByTableOriginAndDamageBlock) {
  struct Case {
    const char* what;
    bool pooled, damage;
    uint32_t handle;
    uint32_t table_after;
    size_t service_calls, handle_calls;
  } cases[] = {
      {"own table, no damage block", false, false, 0, 0x82C00000, 0, 0},
      {"pooled table, damage block with a handle", true, true, 0x1234, 0x82AAB030, 1, 1},
      {"damage block without a handle", false, true, 0, 0x82C00000, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(object_ + 512, 0x82C00000);
    PlaceU32(object_ + 2664, c.damage ? damage_ : 0);
    PlaceU32(damage_ + 12948, c.handle);
    PlaceU32(damage_ + 12944, 9);
    pooled_ = c.pooled;
    const size_t service = service_release_.count(), handles = handles_.count();
    Release();
    EXPECT_EQ(U32(object_ + 512), c.table_after);
    EXPECT_EQ(pool_free_.calls().back().u32(3), 0x82AFE6E0u);
    EXPECT_EQ(pool_free_.calls().back().u32(4), 0x82C00000u);
    ASSERT_EQ(service_release_.count(), service + c.service_calls);
    if (c.service_calls) {
      EXPECT_EQ(service_release_.calls().back().u32(3), kService);
      EXPECT_EQ(service_release_.calls().back().u32(4), c.handle);
    }
    ASSERT_EQ(handles_.count(), handles + c.handle_calls);
    if (c.damage) {
      EXPECT_EQ(U32(damage_ + 12948), 0u);
      EXPECT_EQ(U32(damage_ + 12944), 0u);
      EXPECT_EQ(handles_.calls().back().u32(3), 0x827A7DD0u);
      EXPECT_EQ(handles_.calls().back().u32(4), damage_);
    }
    for (uint32_t at : {4964u, 4972u, 4976u, 5508u, 5516u, 5520u, 6052u, 6060u, 6064u}) {
      EXPECT_EQ(U32(object_ + at), 0u) << at;
    }
    EXPECT_EQ(U32(object_ + 4960), 7u);  // the queue storage stays
    EXPECT_EQ(U32(object_ + 632), 0u);
  }
  PlaceU32(object_ + 512, 0);
  const size_t frees = pool_free_.count();
  Release();
  EXPECT_EQ(pool_free_.count(), frees);  // no table, nothing to free
}

TEST_F(ObjectReleaseTest, OwnedBodyOperationClearsTheSlotBeforeTheRelease) {
  GuestDouble sub_record(0x8212BB98);
  PlaceU32(object_ + 6532, 0x82AA4020);
  PlaceU32(object_ + 2664, 0);
  Release(sub_8228D6E8);
  ASSERT_EQ(sub_record.count(), 1u);
  EXPECT_EQ(sub_record.calls()[0].u32(3), object_ + 20256);
  EXPECT_EQ(U32(object_ + 6532), 0u);
  EXPECT_EQ(U32(object_ + 632), 0u);
}

TEST_F(ObjectReleaseTest, SlotReleaseClearsOnlyTheFirstMatch) {
  constexpr uint32_t kTable = 0x82AA4020, kSlot = kTable + 728 * 3;
  GuestDouble slot_release(0x8226A2A8);
  const uint32_t words[6] = {kTable, 0, kSlot, 0, kSlot, kTable + 728};
  for (uint32_t k = 0; k < 6; ++k) PlaceU32(kTable + 4368 + 4 * k, words[k]);
  for (uint32_t slot : {kSlot, kTable + 728 * 4}) {
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = slot;
    sub_8227D910(ctx, base());
  }
  ASSERT_EQ(slot_release.count(), 1u);
  EXPECT_EQ(slot_release.calls()[0].u32(3), kSlot);
  EXPECT_EQ(U32(kTable + 4368 + 8), 0u);
  EXPECT_EQ(U32(kTable + 4368 + 16), kSlot);
  EXPECT_EQ(U32(kTable + 4368 + 20), kTable + 728);
}

TEST_F(ObjectReleaseTest, KindTwoInitialisationSetsTheOneTimeGlobalsOnce) {
  GuestDouble common(0x822843D8);
  PlaceU32(0x825F8A40, 0xFFFFFFFF);
  PlaceU8(0x82AA5460, 0);
  PlaceU8(object_ + 14656, 5);
  Release(sub_8228D448);
  EXPECT_EQ(common.calls()[0].u32(3), object_);
  EXPECT_EQ(U8(object_ + 624), 2u);
  EXPECT_EQ(U8(object_ + 4378), 4u);
  EXPECT_EQ(U8(object_ + 4379), 4u);
  EXPECT_EQ(U32(object_ + 6532), 0u);
  EXPECT_EQ(U8(object_ + 14656), 0u);
  EXPECT_EQ(U32(0x825F8A40), 0u);
  EXPECT_EQ(U8(0x82AA5460), 1u);
  // Values other than the markers stay.
  PlaceU32(0x825F8A40, 17);
  PlaceU8(0x82AA5460, 3);
  Release(sub_8228D448);
  EXPECT_EQ(U32(0x825F8A40), 17u);
  EXPECT_EQ(U8(0x82AA5460), 3u);
}

}  // namespace
