// Array storage: growth to powers of two from 8, element store and fetch with their reference
// counts, members named by an index, release and trace of the elements, and the constructors.
#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

class ArrayStorageTest : public BuiltinsTest {
 protected:
  uint32_t At(uint32_t array, int32_t index) {
    return Call(ctx, base(), sub_824507A8, array, index).u32();
  }
  uint32_t SetByName(uint32_t array, const std::string& name, uint32_t value) {
    return Call(ctx, base(), sub_82450988, 0x12345678u, array, FromText(name), value).u32();
  }
};

TEST_F(ArrayStorageTest, StoresGrowTheVectorToThePowerOfTwoAboveTheIndex) {
  struct Case {
    int32_t filled;  // elements stored at 0.. before the step
    int32_t index;
    int32_t capacity, length;
  };
  const Case cases[] = {
      {0, 0, 8, 1}, {8, 8, 16, 9}, {8, 16, 32, 17}, {8, 100, 128, 101},
      {0, 5, 8, 6}, {3, 1, 8, 3},  {0, 7, 8, 8},    {0, 1000, 1024, 1001},
  };
  for (const Case& c : cases) {
    const uint32_t array = Array();
    std::vector<uint32_t> before;
    for (int32_t i = 0; i < c.filled; ++i) {
      before.push_back(Value());
      Put(array, i, before.back());
    }
    const uint32_t v = Value();
    Put(array, c.index, v);
    EXPECT_EQ(Capacity(array), c.capacity) << c.index;
    EXPECT_EQ(Length(array), c.length) << c.index;
    EXPECT_EQ(sizes[U32(array + 32)], 4u * static_cast<uint32_t>(c.capacity)) << c.index;
    EXPECT_EQ(At(array, c.index), v) << c.index;
    for (int32_t i = 0; i < c.filled; ++i) {
      if (i != c.index) {
        EXPECT_EQ(Element(array, static_cast<uint32_t>(i)), before[i]) << i;
      }
    }
    for (int32_t i = std::max(c.filled, c.index + 1); i < c.capacity; ++i) {
      ASSERT_EQ(Element(array, static_cast<uint32_t>(i)), 0u) << c.index << " " << i;
    }
    if (c.filled > c.index) {
      EXPECT_EQ(Refs(before[c.index]), 0u) << "the replaced element";
    }
  }
}

TEST_F(ArrayStorageTest, GapsAndMissingPositionsReadAsUndefined) {
  const uint32_t array = Array();
  const uint32_t v = Value();
  Put(array, 5, v);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(Element(array, i), 0u) << i;
  EXPECT_EQ(At(array, 2), undefined);
  EXPECT_EQ(At(array, 6), undefined) << "the length";
  EXPECT_EQ(At(array, -1), undefined);
  Put(array, -1, v);
  EXPECT_EQ(Length(array), 6);
  EXPECT_EQ(Refs(v), 1u);
  EXPECT_EQ(Refs(undefined), 0u) << "reads add no reference";
}

TEST_F(ArrayStorageTest, StoringAnElementOverItselfKeepsIt) {
  const uint32_t array = Array();
  const uint32_t v = Value();
  Put(array, 0, v);
  Put(array, 0, v);
  Put(array, 3, v);
  EXPECT_EQ(Refs(v), 2u) << "one reference per position";
  EXPECT_EQ(U32(zero_table + 4), 1u) << "only the new array is queued: v never fell to 0";
}

TEST_F(ArrayStorageTest, AnIndexNoVectorCanHoldStoresNothing) {
  const uint32_t array = Array();
  const uint32_t v = Value();
  const size_t allocations = heap_allocate.count();
  Put(array, 0x7FFFFFF0, v);
  EXPECT_EQ(heap_allocate.count(), allocations);
  EXPECT_EQ(Length(array), 0);
  EXPECT_EQ(Refs(v), 0u);
  GuestDouble refuse(0x8242BB48, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  Put(array, 3, v);
  EXPECT_EQ(Capacity(array), 0);
  EXPECT_EQ(Length(array), 0);
}

TEST_F(ArrayStorageTest, MembersNamedByAnIndexSetElements) {
  struct Case {
    const char* name;
    uint32_t answer;
    int32_t index;  // -1: nothing stored
  };
  const Case cases[] = {
      {"0", 1, 0}, {"007", 1, 7}, {"12x", 1, 12}, {"abc", 0, -1}, {"-1", 1, -1}, {"x12", 0, -1},
  };
  for (const Case& c : cases) {
    const uint32_t array = Array();
    const uint32_t v = Value();
    EXPECT_EQ(SetByName(array, c.name, v), c.answer) << c.name;
    if (c.index < 0) {
      EXPECT_EQ(Length(array), 0) << c.name;
    } else {
      EXPECT_EQ(Length(array), c.index + 1) << c.name;
      EXPECT_EQ(Element(array, static_cast<uint32_t>(c.index)), v) << c.name;
    }
  }
  const uint32_t array = Array();
  EXPECT_EQ(SetByName(array, "2", 0), 1u);
  EXPECT_EQ(Element(array, 2), undefined) << "a value of 0 stores the undefined value";
}

TEST_F(ArrayStorageTest, ReleaseDropsEveryElementAndTheVector) {
  GuestDouble release_members(0x8242E4C0);
  const uint32_t a = Value(), b = Value();
  const uint32_t array = Array();
  Put(array, 0, a);
  Put(array, 2, b);
  Put(array, 3, a);
  const uint32_t vector = U32(array + 32);
  Call(ctx, base(), sub_82450510, array);
  ASSERT_EQ(release_members.count(), 1u);
  EXPECT_EQ(release_members.calls()[0].u32(3), array);
  EXPECT_EQ(Refs(a), 0u);
  EXPECT_EQ(Refs(b), 0u);
  EXPECT_EQ(U32(array + 32), 0u);
  EXPECT_EQ(Capacity(array), 0);
  EXPECT_EQ(Length(array), 0);
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), vector);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 32u);
}

TEST_F(ArrayStorageTest, TraceVisitsAnElementHeldTwiceOnce) {
  GuestDouble trace_members(0x8242E4B0);
  const uint32_t a = Value(), b = Value();
  const uint32_t array = ArrayOf({a, b, a});
  Put(array, 5, b);
  Call(ctx, base(), sub_824505B0, array);
  EXPECT_EQ(trace_members.count(), 1u);
  ASSERT_EQ(trace.count(), 2u);
  EXPECT_EQ(trace.calls()[0].u32(3), a);
  EXPECT_EQ(trace.calls()[1].u32(3), b);
}

TEST_F(ArrayStorageTest, ConstructorsOfEmptyAndFilledArrays) {
  const uint32_t empty = Array();
  EXPECT_EQ(U32(empty), kArrayClass);
  EXPECT_EQ(U32(empty + 4) & 0x7F, kArrayKind);
  EXPECT_EQ(Refs(empty), 0u);
  EXPECT_TRUE(U32(empty + 4) & kQueuedBit);
  EXPECT_EQ(U32(empty + 8), 8u);
  EXPECT_EQ(U32(empty + 32), 0u);
  EXPECT_EQ(Length(empty), 0);

  struct Case {
    int32_t count, capacity, table;
  };
  for (const Case& c : {Case{0, 0, 0}, {5, 8, 8}, {20, 32, 32}, {1, 8, 1}}) {
    std::vector<uint32_t> run_values;
    const uint32_t run = Alloc(4 * 20 + 4, 4);
    const uint32_t repeated = Value();
    for (int32_t i = 0; i < c.count; ++i) {
      run_values.push_back(i % 2 ? repeated : Value());
      PlaceU32(run + 4 * static_cast<uint32_t>(i), run_values.back());
    }
    const uint32_t block = JunkBlock(kMovieArraySize);
    EXPECT_EQ(Call(ctx, base(), sub_824518A8, block, c.count, c.count == 0 ? 0u : run).u32(),
              block);
    EXPECT_EQ(Length(block), c.count) << c.count;
    EXPECT_EQ(Capacity(block), c.capacity) << c.count;
    EXPECT_EQ(static_cast<int32_t>(U32(block + 8)), c.table) << c.count;
    EXPECT_EQ(U32(block), kArrayClass);
    if (c.count == 0) {
      EXPECT_EQ(U32(block + 32), 0u);
    }
    for (int32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(Element(block, static_cast<uint32_t>(i)), run_values[i]) << i;
    }
    EXPECT_EQ(Refs(repeated), static_cast<uint32_t>(c.count / 2)) << c.count;
  }
}

}  // namespace
