// The keyed file table: acquiring by id (one load per id, shared by reference count), the free
// slot search, queries that prepare a read file once, releases that cancel unfinished reads and
// free the slot, and the failures that leave the count unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82AB6F80;
constexpr uint32_t kCount = kWorld + 0x25BF60, kSlots = kWorld + 0x25BF68;
constexpr uint32_t kPool = 0x825EACE8, kMemberList = 0x82879690, kReader = 0x828465E0 + 2736;
constexpr uint32_t kSuffix = 0x82010C60;

uint32_t Slot(uint32_t i) { return kSlots + 24 * i; }

class KeyedFilesTest : public GuestTest {
 protected:
  KeyedFilesTest() {
    PlaceBytes(kSuffix, ".kf", 4);
    PlaceU32(kCount, 6);
    for (uint32_t i = 0; i < 6; ++i) {
      for (uint32_t b = 0; b < 24; b += 4) PlaceU32(Slot(i) + b, 0);
      PlaceU8(Slot(i) + 12, uint8_t(20 + i));
    }
  }
  uint32_t Acquire(uint64_t id, int32_t slot = -1) {
    return Call(ctx, base(), sub_8232DAA8, kWorld, id, slot).u32();
  }
  void Release(uint64_t id, int32_t slot = -1) {
    Call(ctx, base(), sub_8232DB80, kWorld, id, slot);
  }
  uint32_t Query(uint32_t i) { return Call(ctx, base(), sub_8232CEE0, Slot(i)).u32(); }
  uint64_t Id(uint32_t i) const { return rex::LoadU64(base(), Slot(i)); }
  uint8_t References(uint32_t i) const { return U8(Slot(i) + 15); }

  uint32_t granted = 0x83000000, request = 0x55;
  GuestDouble claim{0x8210CF48, [this](PPCContext& c, uint8_t*) {
                      SetResult(c, granted ? granted + 0x1000 * c.r5.u32 : 0);
                    }};
  GuestDouble give_back{0x8210D230};
  GuestDouble size{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x8000); }};
  GuestDouble find{0x822D2858, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u64 & 0xFF); }};
  GuestDouble name{0x822D2700, [this](PPCContext& c, uint8_t*) {
                     const std::string n = "file" + std::to_string(c.r4.u32);
                     PlaceBytes(c.r5.u32, n.c_str(), n.size() + 1);
                   }};
  GuestDouble load{0x8210E1F0, [this](PPCContext& c, uint8_t*) {
                     names.push_back(reinterpret_cast<const char*>(base() + c.r4.u32));
                     SetResult(c, request);
                   }};
  GuestDouble cancel{0x821019E8};
  GuestDouble prepare{0x82173AF8};
  std::vector<std::string> names;
};

TEST_F(KeyedFilesTest, OneLoadPerIdSharedByReferences) {
  EXPECT_EQ(Acquire(0x100000007ull), 1u);
  EXPECT_EQ(Acquire(0x100000007ull), 1u);
  ASSERT_EQ(load.count(), 1u);
  EXPECT_EQ(names[0], "file7.kf");
  EXPECT_EQ(find.calls()[0].u32(3), kMemberList);
  EXPECT_EQ(find.calls()[0].arg(4), 0x100000007ull);
  EXPECT_EQ(name.calls()[0].u32(4), 7u) << "the entry the id was found at";
  EXPECT_EQ(name.calls()[0].u32(6), 40u);
  const auto& call = load.calls()[0];
  EXPECT_EQ(call.u32(3), kReader);
  EXPECT_EQ(call.u32(5), Slot(0) + 13) << "the reader sets the slot's loaded flag";
  EXPECT_EQ(call.u32(6), 0x83000000u + 0x1000 * 20);
  EXPECT_EQ(call.u32(7), 0x8000u);
  EXPECT_EQ(call.u32(8), 1u);
  EXPECT_EQ(claim.calls()[0].u32(3), kPool);
  EXPECT_EQ(claim.calls()[0].u32(4), 1u);
  EXPECT_EQ(claim.calls()[0].u32(5), 20u);
  EXPECT_EQ(Id(0), 0x100000007ull);
  EXPECT_EQ(References(0), 2);
  EXPECT_EQ(U32(Slot(0) + 8), 0x55u);

  // Ids that differ only in their upper word are different files.
  EXPECT_EQ(Acquire(0x200000007ull), 1u);
  EXPECT_EQ(Id(1), 0x200000007ull);

  Release(0x100000007ull);
  EXPECT_EQ(References(0), 1);
  EXPECT_EQ(give_back.count(), 0u);
  Release(0x100000007ull);
  EXPECT_EQ(References(0), 0);
  EXPECT_EQ(Id(0), 0u);
  EXPECT_EQ(U32(Slot(0) + 16), 0u);
  EXPECT_EQ(U32(Slot(0) + 8), 0u);
  ASSERT_EQ(cancel.count(), 1u) << "released while the read was running";
  EXPECT_EQ(cancel.calls()[0].u32(3), kReader);
  EXPECT_EQ(cancel.calls()[0].u32(4), 0x55u);
  ASSERT_EQ(give_back.count(), 1u);
  EXPECT_EQ(give_back.calls()[0].u32(5), 20u);

  // A release of an id nobody holds does nothing.
  Release(0x999);
  Release(0x100000007ull);
  EXPECT_EQ(give_back.count(), 1u);
  EXPECT_EQ(References(0), 0);
}

TEST_F(KeyedFilesTest, SlotChoiceAndFailures) {
  for (uint64_t id = 1; id <= 6; ++id) ASSERT_EQ(Acquire(id), 1u);
  EXPECT_EQ(Acquire(7), 0u) << "every slot held by other ids";
  EXPECT_EQ(load.count(), 6u);
  Release(3);
  EXPECT_EQ(Acquire(7), 1u);
  EXPECT_EQ(Id(2), 7u) << "the first slot without references";

  struct Case {
    const char* what;
    int32_t count;
    uint32_t granted, request;
  } cases[] = {
      {"no slots", 0, 0x83000000, 0x55}, {"no memory", 6, 0, 0x55}, {"no read", 6, 0x83000000, 0}};
  Release(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kCount, uint32_t(c.count));
    granted = c.granted;
    request = c.request;
    EXPECT_EQ(Acquire(0x77), 0u);
    PlaceU32(kCount, 6);
    EXPECT_EQ(References(3), 0);
    EXPECT_NE(Id(3), 0x77u) << "the id is stored only once the read started";
  }
  granted = 0x83000000;
  request = 0x55;

  // An explicit slot is reloaded when its id differs, whatever its references.
  const size_t loads = load.count();
  EXPECT_EQ(Acquire(0x88, 0), 1u);
  EXPECT_EQ(load.count(), loads + 1);
  EXPECT_EQ(Id(0), 0x88u);
  EXPECT_EQ(References(0), 2);
  // Slot indexes outside the table name no slot.
  EXPECT_EQ(Acquire(0x88, 6), 0u);
  EXPECT_EQ(Acquire(0x88, -2), 0u);
  Release(0x88, 9);
}

TEST_F(KeyedFilesTest, QueryPreparesOnceAfterTheRead) {
  ASSERT_EQ(Acquire(0x42), 1u);
  EXPECT_EQ(Query(0), 0u) << "still reading";
  EXPECT_EQ(prepare.count(), 0u);
  PlaceU8(Slot(0) + 13, 1);
  const uint32_t buffer = 0x83000000u + 0x1000 * 20;
  EXPECT_EQ(Query(0), buffer);
  EXPECT_EQ(Query(0), buffer);
  ASSERT_EQ(prepare.count(), 1u);
  EXPECT_EQ(prepare.calls()[0].u32(3), buffer);
  EXPECT_EQ(U8(Slot(0) + 14), 1);

  // Released after the read: no cancel, and the slot is clear for its next file.
  Release(0x42);
  EXPECT_EQ(cancel.count(), 0u);
  EXPECT_EQ(U8(Slot(0) + 13), 0);
  EXPECT_EQ(U8(Slot(0) + 14), 0);
  EXPECT_EQ(Query(0), 0u);
}

}  // namespace
