// Kind tests of values and the pops and releases of value vectors.
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using rex::ppc::Call;

class ValueVectorTest : public BuiltinsTest {
 protected:
  uint32_t KindValue(uint32_t kind, bool defined) {
    const uint32_t v = Value(kind);
    PlaceU32(v + 4, (defined ? pim::kConstructedBit : 0) | kind);
    return v;
  }
};

TEST_F(ValueVectorTest, KindTestsNeedTheirKindAndTheDefinedBitUnlessRelaxed) {
  struct Case {
    PPCFunc* test;
    uint32_t kind;
    bool defined;
    uint32_t relax;
    uint32_t expected;
  };
  const Case cases[] = {
      {sub_8244EC00, 12, true, 0, 1},      {sub_8244EC00, 12, false, 0, 0},
      {sub_8244EC00, 13, true, 0, 0},      {sub_8244EC48, 17, true, 0, 1},
      {sub_8244EC48, 17, false, 0, 0},     {sub_8244EC90, 19, true, 0, 1},
      {sub_8244EC90, 19, false, 0, 0},     {sub_8244EBA0, 13, false, 0, 0},
      {sub_8244EBA0, 13, false, 1, 1},     {sub_8244EBA0, 13, false, 0x100, 0},
      {sub_8244EBA0, 18, true, 1, 0},      {sub_8244ECD8, 13, true, 0, 1},
      {sub_8244ECD8, 18, false, 0, 0},     {sub_8244ECD8, 18, false, 1, 1},
      {sub_8244ECD8, 18, false, 0x100, 0}, {sub_8244ECD8, 12, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " defined " << c.defined << " relax " << c.relax);
    EXPECT_EQ(Call(ctx, base(), c.test, KindValue(c.kind, c.defined), c.relax).u32() & 0xFF,
              c.expected);
  }
}

TEST_F(ValueVectorTest, WholeVectorReleaseDropsEntriesTopFirstForTheCountReadAtTheStart) {
  std::vector<uint32_t> dropped;
  const uint32_t record = Alloc(32, 4);
  const uint32_t array = Alloc(16, 4);
  const uint32_t values[3] = {HeldValue(2), HeldValue(2), HeldValue(2)};
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(array + 4 * i, values[i]);
  PlaceU32(record + 20, 0x40000003u);  // the upper bits take no part in the index
  PlaceU32(record + 24, 4);
  PlaceU32(record + 28, array);
  Call(ctx, base(), sub_8244EDA0, record);
  EXPECT_EQ(U32(record + 20), 0x40000000u);
  for (uint32_t v : values) EXPECT_EQ(Refs(v), 1u);

  for (int32_t count : {0, -1}) {
    PlaceU32(record + 20, static_cast<uint32_t>(count));
    Call(ctx, base(), sub_8244EDA0, record);
    EXPECT_EQ(U32(record + 20), static_cast<uint32_t>(count));
  }
  for (uint32_t v : values) EXPECT_EQ(Refs(v), 1u);
}

TEST_F(ValueVectorTest, PopOfOneEntryDropsTheTopAndDecrementsTheWholeCountWord) {
  const uint32_t vector = Alloc(12, 4);
  const uint32_t array = Alloc(8, 4);
  const uint32_t low = HeldValue(2), top = HeldValue(2);
  PlaceU32(array, low);
  PlaceU32(array + 4, top);
  PlaceU32(vector, 0x40000002u);
  PlaceU32(vector + 8, array);
  Call(ctx, base(), sub_8244EB48, vector);
  EXPECT_EQ(U32(vector), 0x40000001u);
  EXPECT_EQ(Refs(top), 1u);
  EXPECT_EQ(Refs(low), 2u);
}

TEST_F(ValueVectorTest, ContextTeardownReturnsEachArrayButSkipsMissingOnes) {
  GuestDouble release{0x8242BCD0};
  const uint32_t context = pim::kInterpreterContext;
  const uint32_t arrays[4] = {0x40100000, 0, 0x40300000, 0x40400000};  // at +0, +12, +24, +36
  for (uint32_t i = 0; i < 4; ++i) {
    PlaceU32(context + 12 * i, 5);
    PlaceU32(context + 12 * i + 4, 0x80000000u | (8 + i));
    PlaceU32(context + 12 * i + 8, arrays[i]);
  }
  Call(ctx, base(), sub_8244F0F8, context);
  ASSERT_EQ(release.count(), 3u);
  const uint32_t order[3] = {3, 2, 0};
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(release.calls()[k].u32(3), kHeap);
    EXPECT_EQ(release.calls()[k].u32(4), arrays[order[k]]);
    EXPECT_EQ(release.calls()[k].u32(5), 4 * (8 + order[k]));
  }
  EXPECT_EQ(U32(context), 5u);  // the vector words stay
}

}  // namespace
}  // namespace pim_test
