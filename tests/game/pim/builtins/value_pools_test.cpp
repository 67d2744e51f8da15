// Value pools and the value makers for natives: push and take order, drains newest first, new
// values with their header, class and zero-count registration, formatted string values and
// arrays of a vector of values.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kPoolEndEntry;
using pim_test::kPoolReleaseEntry;
using pim_test::SetResult;
using rex::ppc::Call;

class ValuePoolTest : public BuiltinsTest {
 protected:
  uint32_t Queued() { return U32(zero_table + 4); }
  uint32_t QueuedAt(uint32_t i) { return U32(zero_entries + 4 * i); }
};

TEST_F(ValuePoolTest, PushesStackNewestFirstAndATakeAnswersTheHead) {
  const uint32_t a = HeldValue(0, 0xAAAA), b = HeldValue(0, 0xBBBB);
  const uint32_t header_b = U32(b + 4);
  Call(ctx, base(), sub_8245D998, a);
  Call(ctx, base(), sub_8245D9B0, b);
  EXPECT_EQ(U32(kIntegerValuePool), b);
  EXPECT_EQ(U32(b + 8), a);
  EXPECT_EQ(U32(a + 8), 0u);
  EXPECT_EQ(U32(b), value_class) << "a pushed object keeps its class and header";
  EXPECT_EQ(U32(b + 4), header_b);

  const uint32_t taken = Call(ctx, base(), sub_8245DB70, -5).u32();
  EXPECT_EQ(taken, b);
  EXPECT_EQ(U32(kIntegerValuePool), a);
  EXPECT_EQ(static_cast<int32_t>(U32(b + 8)), -5);
  EXPECT_EQ(U32(b), value_class);
  EXPECT_EQ(U32(b + 4), header_b | kQueuedBit);
  EXPECT_EQ(Queued(), 1u);
  EXPECT_EQ(QueuedAt(0), b);
  EXPECT_EQ(heap_allocate.count(), 0u);

  // The other pools and their pairs of push functions.
  struct PushCase {
    PPCFunc* push;
    uint32_t pool;
  };
  for (const PushCase& c : {PushCase{sub_8245D8E8, kBooleanValuePool},
                            {sub_8245D900, kBooleanValuePool},
                            {sub_8245DA48, kNumberValuePool},
                            {sub_8245DA60, kNumberValuePool}}) {
    const uint32_t v = Value();
    const uint32_t before = U32(c.pool);
    Call(ctx, base(), c.push, v);
    EXPECT_EQ(U32(c.pool), v);
    EXPECT_EQ(U32(v + 8), before);
  }
}

TEST_F(ValuePoolTest, DrainsEndEveryObjectNewestFirst) {
  struct Case {
    PPCFunc* drain;
    uint32_t pool, link;
  };
  GuestDouble end_slot(kPoolEndEntry);
  GuestDouble release_slot(kPoolReleaseEntry);
  for (const Case& c : {Case{sub_8245D868, kBooleanValuePool, 8},
                        {sub_8245D918, kIntegerValuePool, 8},
                        {sub_8245D9C8, kNumberValuePool, 8},
                        {sub_8245D470, kStringValuePool, 12}}) {
    const uint32_t first = Value(), second = Value(), third = Value();
    PlaceU32(first + c.link, 0);
    PlaceU32(second + c.link, first);
    PlaceU32(third + c.link, second);
    PlaceU32(c.pool, third);
    const size_t ends = end_slot.count();
    Call(ctx, base(), c.drain);
    EXPECT_EQ(U32(c.pool), 0u);
    ASSERT_EQ(end_slot.count(), ends + 3);
    ASSERT_EQ(release_slot.count(), ends + 3);
    const uint32_t order[] = {third, second, first};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(end_slot.calls()[ends + i].u32(3), order[i]);
      EXPECT_EQ(release_slot.calls()[ends + i].u32(3), order[i]);
      EXPECT_EQ(release_slot.calls()[ends + i].u32(4), 1u);
    }
  }
  Call(ctx, base(), sub_8245D868);  // an empty pool
  EXPECT_EQ(end_slot.count(), 12u);
}

TEST_F(ValuePoolTest, NewValuesAreBuiltWithTheirKindClassAndValue) {
  struct Case {
    const char* name;
    PPCFunc* make;
    uint64_t r3;
    double f1;
    uint32_t kind, class_table, value;
  };
  const Case cases[] = {
      {"integer", sub_8245DB70, 0xFFFFFFFF80000001ull, 0, kIntegerKind, 0x8202E214, 0x80000001u},
      {"number", sub_8245DCD8, 0, 0.1, kFloatKind, 0x8202E250, 0x3DCCCCCDu},
      {"boolean of the low byte", sub_8245DE40, 0x100, 0, kBooleanKind, 0x8202E1D8, 0x00A5A5A5u},
      {"boolean", sub_8245DE40, 0x7, 0, kBooleanKind, 0x8202E1D8, 0x07A5A5A5u},
  };
  for (const Case& c : cases) {
    ctx.r3.u64 = c.r3;
    ctx.f1.f64 = c.f1;
    c.make(ctx, base());
    const uint32_t v = ctx.r3.u32;
    ASSERT_NE(v, 0u) << c.name;
    EXPECT_EQ(sizes[v], 12u) << c.name;
    EXPECT_EQ(U32(v), c.class_table) << c.name;
    // From the junk block (0xA5...) bits 31 and 28 are kept; 29, 27 and 26 set, bit 7 cleared.
    EXPECT_EQ(U32(v + 4), 0xAC000000u | c.kind) << c.name;
    EXPECT_EQ(U32(v + 8), c.value) << c.name;
    EXPECT_EQ(QueuedAt(Queued() - 1), v) << c.name;
  }
  EXPECT_EQ(Queued(), 4u);
}

TEST_F(ValuePoolTest, AFullZeroCountTableLeavesTheNewValueUnqueued) {
  PlaceU32(zero_table + 4, pim_test::kZeroCapacity);
  const uint32_t v = Call(ctx, base(), sub_8245DB70, 3).u32();
  EXPECT_EQ(U32(v + 4) & kQueuedBit, 0u);
  EXPECT_EQ(Queued(), pim_test::kZeroCapacity);
  // A pooled one as well.
  PlaceU32(kNumberValuePool, Value());
  const uint32_t pooled = Call(ctx, base(), sub_8245DCD8, 0.5).u32();
  EXPECT_EQ(U32(pooled + 4) & kQueuedBit, 0u);
  EXPECT_EQ(U32(pooled), value_class);
  EXPECT_EQ(F32(pooled + 8), 0.5f);
}

TEST_F(ValuePoolTest, AHeapWithoutBlocksMakesNoValue) {
  GuestDouble refuse(0x8242BB48, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  GuestDouble refuse_object(0x8242B338, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  EXPECT_EQ(Call(ctx, base(), sub_8245DB70, 1).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8245DCD8, 1.0).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8245DE40, 1).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8245DA80, 2, Alloc(8)).u32(), 0u);
  EXPECT_EQ(Queued(), 0u);
}

TEST_F(ValuePoolTest, UndefinedAndArraysOfAVectorOfValues) {
  EXPECT_EQ(Call(ctx, base(), sub_8245DB60).u32(), undefined);
  const uint32_t a = Value(), b = Value();
  const uint32_t vector = Alloc(12, 4);
  PlaceU32(vector, a);
  PlaceU32(vector + 4, b);
  PlaceU32(vector + 8, a);
  const uint32_t array = Call(ctx, base(), sub_8245DA80, 3, vector).u32();
  ASSERT_NE(array, 0u);
  EXPECT_EQ(sizes[array], kMovieArraySize);
  EXPECT_EQ(Length(array), 3);
  EXPECT_EQ(Element(array, 2), a);
  EXPECT_EQ(Refs(a), 2u);
  const uint32_t empty = Call(ctx, base(), sub_8245DA80, 0, 0u).u32();
  EXPECT_EQ(Length(empty), 0);
  EXPECT_EQ(U32(empty + 32), 0u);
}

TEST_F(ValuePoolTest, FormattedStringValuesHoldTheFormattedText) {
  const uint32_t value = Value(kStringKind);
  const uint32_t start = FromText("start");
  PlaceU32(value + 8, Str(start));
  GuestDouble make(0x82431C88, [&](PPCContext& c, uint8_t*) { SetResult(c, value); });
  ctx.r3.u64 = CText("%d laps of %s, %x");
  ctx.r4.u64 = 3;
  ctx.r5.u64 = CText("Harbour");
  ctx.r6.u64 = 0xBEEF;
  sub_8245DAE0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, value);
  ASSERT_EQ(make.count(), 1u);
  EXPECT_EQ(make.calls()[0].u32(3), 0x820554D1u);
  EXPECT_EQ(Text(value + 8), "3 laps of Harbour, beef");

  GuestDouble fail(0x82431C88, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  ctx.r3.u64 = CText("%d");
  sub_8245DAE0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
}

}  // namespace
