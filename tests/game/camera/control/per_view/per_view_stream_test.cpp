// The first viewport's target record through the race-state stream.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kRecord = 0x82CDC280;
constexpr uint32_t kRecord1 = kRecord + 5440;
constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kSlotTransfer = 0x82301558;
constexpr uint32_t kGroupTransfer = 0x82301F00;
constexpr uint32_t kPointerField = 0x820D5A38;
constexpr uint32_t kBufferSize = 4096;

enum Mode : uint32_t { kRead = 0, kWrite = 1, kCompare = 2 };

class PerViewStreamTest : public GuestTest {
 protected:
  PerViewStreamTest() : buffer(Alloc(kBufferSize)) {
    PlaceF32(kZero, 0.25f);  // inexact: shows the scores take the image's constant
    for (uint32_t r : {kRecord, kRecord1}) {
      std::vector<uint8_t> junk(5440, 0xDB);
      PlaceBytes(r, junk.data(), junk.size());
      // The pool: ten 64-byte groups at +112, none in use yet.
      PlaceU32(r + 56, 10);
      PlaceU32(r + 68, r + 112);
    }
    ctx.r3.u64 = kRecord;
    sub_82347CD0(ctx, base());  // a valid, empty pool
    std::vector<uint8_t> fill(kBufferSize, 0xB0);
    PlaceBytes(buffer, fill.data(), fill.size());
  }

  void Open(Mode mode, uint32_t mask = 2) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = buffer;
    ctx.r5.u64 = kBufferSize;
    ctx.r6.u64 = mode;
    ctx.r7.u64 = mask;
    sub_820BF278(ctx, base());
  }
  void Pass() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord;
    sub_8231C690(ctx, base());
  }
  uint32_t Requested() const { return U32(kStream + 20); }
  uint32_t Position() const { return U32(kStream + 4); }

  uint32_t buffer;
  // A slot transfer that, in one test, drops the state category from the mask at its fifth call.
  int seen = 0;
  bool drop_at_fifth = false;
  GuestDouble slots{kSlotTransfer, [this](PPCContext&, uint8_t*) {
                      if (++seen == 5 && drop_at_fifth) PlaceU32(kStream + 56, 4);
                    }};
  GuestDouble groups{kGroupTransfer};
  GuestDouble pointer{kPointerField};
};

TEST_F(PerViewStreamTest, WritePassStoresTheStateInOrderAndOnlyCountsTheGroupBlocks) {
  for (uint32_t i = 0; i < 6; ++i) PlaceU32(kRecord + 5404 + 4 * i, 0x11111111 * (i + 1));
  for (uint32_t i = 0; i < 3; ++i) PlaceU8(kRecord + 5428 + i, static_cast<uint8_t>(0xA1 + i));
  PlaceU32(kRecord + 64, 0);
  std::vector<uint8_t> second(5440);
  for (uint32_t i = 0; i < 5440; ++i) second[i] = U8(kRecord1 + i);
  Open(kWrite);
  Pass();

  // 24 + 3 state bytes and the 4-byte count moved; 640 + 40 + 108 only counted.
  EXPECT_EQ(Position(), 31u);
  EXPECT_EQ(Requested(), 31u + 788u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U32(buffer + 4 * i), 0x11111111 * (i + 1)) << i;
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U8(buffer + 24 + i), 0xA1 + i) << i;
  EXPECT_EQ(U32(buffer + 27), 0u) << "the group count";
  EXPECT_EQ(U8(buffer + 31), 0xB0) << "nothing more reaches the buffer";

  ASSERT_EQ(slots.count(), 48u);
  for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(slots.calls()[i].u32(3), kRecord + 752 + 96 * i);
  EXPECT_EQ(groups.count(), 0u) << "no group in use";
  ASSERT_EQ(pointer.count(), 1u);
  const auto& p = pointer.calls()[0];
  EXPECT_EQ(p.u32(3), kStream);
  EXPECT_EQ(p.u32(5), kRecord);
  EXPECT_EQ(p.u32(6), kRecord + 5400);
  EXPECT_EQ(p.u32(7), 2u);
  EXPECT_EQ(p.u32(8), 0x82B552D0u);
  EXPECT_EQ(p.u32(9), 74688u);
  EXPECT_EQ(p.u32(10), 0xCDCDCDCDu);
  // Only the first viewport's record is handed over anywhere.
  for (uint32_t i = 0; i < 5440; ++i) ASSERT_EQ(U8(kRecord1 + i), second[i]) << i;
}

TEST_F(PerViewStreamTest, ReadWithACountOfZeroEmptiesThePoolAndClearsTheGroups) {
  // A stored pass: state words, bytes and a group count of 0.
  for (uint32_t i = 0; i < 6; ++i) PlaceU32(buffer + 4 * i, 0x01020304 + i);
  for (uint32_t i = 0; i < 3; ++i) PlaceU8(buffer + 24 + i, static_cast<uint8_t>(7 + i));
  PlaceU32(buffer + 27, 0);
  Open(kRead);
  Pass();

  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U32(kRecord + 5404 + 4 * i), 0x01020304 + i);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U8(kRecord + 5428 + i), 7 + i);
  for (uint32_t j = 0; j < 10; ++j) {
    const uint32_t g = kRecord + 112 + 64 * j;
    // Parent, dirty link and child count cleared; the group's own link is now in the free list.
    for (uint32_t w : {16u, 28u, 32u, 36u}) EXPECT_EQ(U32(g + w), 0u) << j << " +" << w;
    EXPECT_EQ(F32(kRecord + 5360 + 4 * j), 0.25f) << j;
  }
  // The pool: every group free, none in use, every list head linked to itself but the free one.
  EXPECT_EQ(U32(kRecord + 60), 10u);
  EXPECT_EQ(U32(kRecord + 64), 0u);
  for (uint32_t head : {0u, 8u, 16u}) EXPECT_EQ(U32(kRecord + head), kRecord + head) << head;
  EXPECT_EQ(groups.count(), 0u);
  EXPECT_EQ(Position(), 31u);
  EXPECT_EQ(Requested(), 31u + 788u);
}

TEST_F(PerViewStreamTest, ReadAndCompareRebuildThePoolFromTheCount) {
  struct Case {
    const char* what;
    Mode mode;
    uint32_t stored;
    uint32_t in_use;  // before the pass
    size_t reads;
    bool groups_cleared;
  } cases[] = {
      {"read takes the stored count", kRead, 3, 2, 3, true},
      {"compare keeps the count it has", kCompare, 3, 2, 2, false},
      {"a stored count beyond the pool stops at the pool", kRead, 0x7FFFFFFF, 0, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = groups.count();
    PlaceU32(buffer + 27, c.stored);
    PlaceU32(kRecord + 64, c.in_use);
    PlaceU32(kRecord + 112 + 28, 0xDBDBDBDB);
    Open(c.mode);
    Pass();
    ASSERT_EQ(groups.count() - before, c.reads);
    for (size_t i = before; i < groups.count(); ++i) {
      EXPECT_EQ(groups.calls()[i].u32(3), 0u);
      EXPECT_EQ(groups.calls()[i].u32(4), kRecord);
    }
    EXPECT_EQ(U32(kRecord + 64), 0u) << "the pool was reset";
    EXPECT_EQ(U32(kRecord + 112 + 28), c.groups_cleared ? 0u : 0xDBDBDBDBu);
  }
}

TEST_F(PerViewStreamTest, SlotsMoveOnlyWhileTheMaskTakesTheirCategory) {
  drop_at_fifth = true;
  Open(kWrite);
  ctx.r3.u64 = kStream;
  ctx.r4.u64 = 0x82044DAC;
  ctx.r5.u64 = kRecord;
  ctx.r6.u64 = kRecord + 752;
  ctx.r7.u64 = 2;
  sub_823176E0(ctx, base());
  EXPECT_EQ(slots.count(), 5u);
}

}  // namespace
