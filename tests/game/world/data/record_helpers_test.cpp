// Small race-world record routines: the qsort comparisons, the in-use bit test, the region
// appender, the field setters, the value store with its cached named record and the marked
// slots' start values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

using RecordHelpersTest = GuestTest;

TEST_F(RecordHelpersTest, ComparisonsAnswerMinusOneOrOneNeverZero) {
  const uint32_t a = Alloc(16), b = Alloc(16);
  struct Case {
    float fa, fb;
    int32_t ascending, descending;
  } floats[] = {{1.0f, 2.0f, -1, 1}, {2.0f, 1.0f, 1, -1}, {3.0f, 3.0f, 1, 1},
                {NAN, 1.0f, 1, 1},   {-0.0f, 0.0f, 1, 1}, {-5.0f, -4.0f, -1, 1}};
  for (const Case& c : floats) {
    SCOPED_TRACE(testing::Message() << c.fa << " " << c.fb);
    PlaceF32(a + 4, c.fa);
    PlaceF32(b + 4, c.fb);
    EXPECT_EQ(Call(ctx, base(), sub_8232BBD8, a, b).s32(), c.ascending);
    EXPECT_EQ(Call(ctx, base(), sub_8232D588, a, b).s32(), c.descending);
  }
  struct Key {
    uint32_t ka, kb;
    int32_t result;
  } keys[] = {{1, 2, -1}, {2, 1, 1}, {7, 7, 1}, {0x7FFFFFFF, 0x80000000, -1}, {0xFFFFFFFF, 0, 1}};
  for (const Key& k : keys) {
    PlaceU32(a + 12, k.ka);
    PlaceU32(b + 12, k.kb);
    EXPECT_EQ(Call(ctx, base(), sub_8232BC20, a, b).s32(), k.result) << k.ka << " " << k.kb;
  }
}

TEST_F(RecordHelpersTest, InUseBitUsesTheLowByteOfTheNumber) {
  constexpr uint32_t kMask = 0x82ABBF70 + 0x3EBE0;
  for (uint32_t w = 0; w < 8; ++w) PlaceU32(kMask + 4 * w, 0);
  PlaceU32(kMask, 0x00000001);
  PlaceU32(kMask + 4, 0x80000000);
  PlaceU32(kMask + 28, 0x20000000);
  struct Case {
    uint32_t n, set;
  } cases[] = {{0, 1}, {1, 0}, {63, 1}, {32, 0}, {253, 1}, {256, 1}, {0x13F, 1}, {31, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_8232AFD8, 0x82ABBF70u, c.n).u32(), c.set) << c.n;
  }
}

TEST_F(RecordHelpersTest, RegionsAreAppendedWithinTheirNine) {
  const uint32_t lists = Alloc(3712), entry = Alloc(192);
  for (uint32_t i = 0; i < 48; i += 4) PlaceU32(entry + 128 + i, 0xC0DE0000 + i);
  PlaceU32(lists + 3696, 0);
  for (uint32_t n = 0; n < 9; ++n) Call(ctx, base(), sub_8232B9B0, entry, 100 + n, lists);
  EXPECT_EQ(U32(lists + 3696), 9u);
  EXPECT_EQ(U32(lists + 3648 + 4 * 8), 108u);
  EXPECT_EQ(U32(lists + 3216 + 48 * 8 + 44), 0xC0DE002Cu);
  // A tenth region would overwrite the ids that follow the region records; it is not written.
  const uint32_t first_id = U32(lists + 3648);
  Call(ctx, base(), sub_8232B9B0, entry, 200u, lists);
  EXPECT_EQ(U32(lists + 3696), 9u);
  EXPECT_EQ(U32(lists + 3648), first_id);
}

TEST_F(RecordHelpersTest, FieldSetters) {
  const uint32_t r = Alloc(16);
  for (uint32_t i = 0; i < 16; i += 4) PlaceU32(r + i, 0xFFFFFFFF);
  Call(ctx, base(), sub_823259A8, r);
  EXPECT_EQ(U32(r), 0u);
  EXPECT_EQ(U32(r + 4), 0xFFFFFFFFu);
  PlaceU32(r, 9);
  Call(ctx, base(), sub_823258D8, r);
  EXPECT_EQ(U32(r), 0u);
  EXPECT_EQ(U32(r + 4), 0u);
  EXPECT_EQ(U32(r + 8), 0xFFFFFFFFu);
  PlaceU32(r + 4, 0xFFFFFFFF);
  Call(ctx, base(), sub_823277D8, r);
  EXPECT_EQ(U32(r + 4), 0xFF01FFFFu);
  Call(ctx, base(), sub_823277E8, r);
  EXPECT_EQ(U8(r + 5), 0);
}

TEST_F(RecordHelpersTest, ValueStoreLooksItsRecordUpUntilFound) {
  PlaceU32(0x82879670, 0x82900000);
  uint32_t answer = 0;
  GuestDouble find{0x820A58C8, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  const uint32_t r = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_82325868, r, 5u).u32(), 1u);
  EXPECT_EQ(U32(r), 5u);
  EXPECT_EQ(U32(r + 4), 0u);
  answer = 0x82123450;
  Call(ctx, base(), sub_82325868, r, 6u);
  Call(ctx, base(), sub_82325868, r, 7u);
  ASSERT_EQ(find.count(), 2u) << "looked up again after a miss, then cached";
  EXPECT_EQ(find.calls()[0].u32(3), 0x82900000u);
  EXPECT_EQ(find.calls()[0].u32(4), 0x820451ACu);
  EXPECT_EQ(U32(r + 4), 0x82123450u);
  EXPECT_EQ(U32(r), 7u);
}

TEST_F(RecordHelpersTest, MarkedSlotsStartValues) {
  const uint32_t r = 0x82CCB1B0;
  for (uint32_t i = 0; i < 640; i += 4) PlaceU32(r + i, 0x5A5A5A5A);
  Call(ctx, base(), sub_82335500, r);
  for (uint32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(U32(r + 64 + 16 * k), 0x8200ED6Cu) << k;
    EXPECT_EQ(U8(r + 64 + 16 * k + 12), 0) << k;
    EXPECT_EQ(U32(r + 64 + 16 * k + 4), 0x5A5A5A5Au) << "the rest of the slot is kept";
  }
  EXPECT_EQ(U32(r + 624), 0x82045218u);
  EXPECT_EQ(U32(r + 60), 0x5A5A5A5Au);
  EXPECT_EQ(U32(r + 628), 0x5A5A5A5Au);
}

}  // namespace
