// Vectors with two inline slots: insertion at the end and in the middle with the null slot after
// the last element, growth into a heap block, exchange of inline and heap storage, and adding a
// name with its code once.
#include "movie_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::MovieTest;
using rex::ppc::Call;

class RefVectorTest : public MovieTest {
 protected:
  void SetUp() override {
    MovieTest::SetUp();
    PlaceF32(0x82009594, 1.5f);
  }
  // An empty vector using its inline room.
  uint32_t Vector(uint32_t element = 4) {
    const uint32_t v = Alloc(12 + 2 * element, 4);
    PlaceU32(v + kVectorCapacity, 2);
    PlaceU32(v + kVectorData, v + kVectorInline);
    return v;
  }
  std::vector<uint32_t> Elements(uint32_t v) const {
    std::vector<uint32_t> e;
    for (uint32_t i = 0; i < U32(v); ++i) e.push_back(U32(U32(v + kVectorData) + 4 * i));
    return e;
  }
  // Inserts the movies before element `index`.
  void Insert(uint32_t v, uint32_t index, const std::vector<uint32_t>& movies) {
    const uint32_t source = Alloc(4 * static_cast<uint32_t>(movies.size()) + 4, 4);
    for (uint32_t i = 0; i < movies.size(); ++i) PlaceU32(source + 4 * i, movies[i]);
    const uint32_t words = Alloc(12, 4);
    PlaceU32(words, source);
    PlaceU32(words + 4, source + 4 * static_cast<uint32_t>(movies.size()));
    PlaceU32(words + 8, U32(v + kVectorData) + 4 * index);
    Call(ctx, base(), sub_824557C8, v, words, words + 4, words + 8);
  }
};

TEST_F(RefVectorTest, InsertionsFillTheInlineRoomThenGrowAndKeepCounts) {
  const uint32_t a = Movie("a"), b = Movie("b"), c = Movie("c"), d = Movie("d");
  const uint32_t v = Vector();
  Insert(v, 0, {a});
  EXPECT_EQ(Elements(v), (std::vector<uint32_t>{a}));
  EXPECT_EQ(U32(v + kVectorData), v + kVectorInline) << "1 is below the capacity 2";
  EXPECT_EQ(U32(v + kVectorInline + 4), 0u) << "the null slot after the last element";
  EXPECT_EQ(MovieCount(a), 2u);

  Insert(v, 1, {b});
  EXPECT_EQ(Elements(v), (std::vector<uint32_t>{a, b}));
  EXPECT_NE(U32(v + kVectorData), v + kVectorInline);
  EXPECT_EQ(U32(v + kVectorCapacity), 3u) << "2 grown by the image's factor";
  EXPECT_EQ(U32(U32(v + kVectorData) + 8), 0u);

  Insert(v, 1, {c, d});  // into the middle
  EXPECT_EQ(Elements(v), (std::vector<uint32_t>{a, c, d, b}));
  EXPECT_EQ(U32(v + kVectorCapacity), 6u) << "4 is not above size + n: grown once more";
  EXPECT_EQ(U32(U32(v + kVectorData) + 16), 0u);
  for (const uint32_t m : {b, c, d}) EXPECT_EQ(MovieCount(m), 2u) << MovieName(m);
  EXPECT_EQ(freed_arrays.size(), 2u) << "the outgrown heap blocks went back";

  Insert(v, 2, {});  // nothing to insert
  EXPECT_EQ(Elements(v).size(), 4u);
}

TEST_F(RefVectorTest, AFactorThatCannotGrowStillMakesRoom) {
  PlaceF32(0x82009594, 1.0f);
  const uint32_t a = Movie("a"), b = Movie("b");
  const uint32_t v = Vector();
  Insert(v, 0, {a});
  Insert(v, 1, {b});
  EXPECT_EQ(Elements(v), (std::vector<uint32_t>{a, b}));
  EXPECT_EQ(U32(v + kVectorCapacity), 3u);
}

TEST_F(RefVectorTest, ExchangingMovesHeapBlocksAndCopiesInlineRooms) {
  const uint32_t a = Movie("a"), b = Movie("b"), c = Movie("c"), d = Movie("d");
  const uint32_t inline_vector = Vector(), heap_vector = Vector();
  Insert(inline_vector, 0, {a});
  Insert(heap_vector, 0, {b, c, d});
  const uint32_t block = U32(heap_vector + kVectorData);
  Call(ctx, base(), sub_82455558, inline_vector, heap_vector);
  EXPECT_EQ(U32(inline_vector + kVectorData), block);
  EXPECT_EQ(Elements(inline_vector), (std::vector<uint32_t>{b, c, d}));
  EXPECT_EQ(U32(heap_vector + kVectorData), heap_vector + kVectorInline);
  EXPECT_EQ(Elements(heap_vector), (std::vector<uint32_t>{a}));
  EXPECT_EQ(U32(heap_vector + kVectorCapacity), 2u);
  EXPECT_EQ(MovieCount(a), 2u) << "the temporary's references went back";

  // Two inline vectors exchange their rooms.
  const uint32_t x = Vector(), y = Vector();
  Insert(x, 0, {c});
  Call(ctx, base(), sub_82455558, x, y);
  EXPECT_TRUE(Elements(x).empty());
  EXPECT_EQ(Elements(y), (std::vector<uint32_t>{c}));
  EXPECT_EQ(U32(y + kVectorData), y + kVectorInline);
}

TEST_F(RefVectorTest, ANameIsAddedOnceWhateverItsCode) {
  const uint32_t v = Vector(8);
  std::vector<std::pair<uint32_t, uint32_t>> appended;
  GuestDouble append{0x8242AE40, [&](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u32, v);
                       const uint32_t pair = c.r4.u32;
                       appended.push_back({U32(pair), U32(pair + 4)});
                       const uint32_t at = U32(v + kVectorData) + 8 * U32(v);
                       PlaceU32(at, U32(pair));
                       PlaceU32(at + 4, U32(pair + 4));
                       PlaceU16(U32(pair), static_cast<uint16_t>(U16(U32(pair)) + 1));
                       PlaceU32(v, U32(v) + 1);
                     }};
  const uint32_t name = FromText("intro");
  const auto add = [&](uint32_t word, uint32_t code) {
    ctx.r7.u64 = code;
    ctx.r3.u64 = v;
    ctx.r4.u64 = word;
    sub_824553E8(ctx, base());
  };
  add(name, 3);
  add(FromText("intro"), 4);
  add(FromText("Intro"), 5);
  ASSERT_EQ(appended.size(), 2u);
  EXPECT_EQ(appended[0].first, U32(name));
  EXPECT_EQ(appended[0].second, 3u);
  EXPECT_EQ(appended[1].second, 5u);
  EXPECT_EQ(Count(name), 2u) << "the word and the vector's pair";

  // Exchanging pair vectors carries names and codes with their counts.
  const uint32_t other = Vector(8);
  Call(ctx, base(), sub_82454A00, v, other);
  EXPECT_EQ(U32(other), 2u);
  EXPECT_EQ(U32(other + kVectorInline), U32(name));
  EXPECT_EQ(U32(other + kVectorInline + 4), 3u);
  EXPECT_EQ(U32(other + kVectorInline + 12), 5u);
  EXPECT_EQ(U32(v), 0u);
  EXPECT_EQ(U32(v + kVectorInline), 0u);
  EXPECT_EQ(Count(name), 2u);
}

TEST_F(RefVectorTest, CopiesAssignEachSlotWithItsCountsInEveryCallingForm) {
  const uint32_t a = Movie("a"), b = Movie("b"), old = Movie("old");
  const uint32_t source = Alloc(8, 4), dest = Alloc(12, 4);
  PlaceU32(source, a);
  PlaceU32(source + 4, b);
  struct Case {
    const char* name;
    std::function<uint32_t()> copy;
    uint32_t answer;
  };
  const uint32_t result = Alloc(12, 4), iterator = Alloc(12, 4);
  PlaceU32(iterator, dest);
  PlaceU32(iterator + 4, 0x1111);
  PlaceU32(iterator + 8, 0x2222);
  const Case cases[] = {
      {"forward", [&] { return Call(ctx, base(), sub_82454C58, source, source + 8, dest).u32(); },
       dest + 8},
      {"backward",
       [&] { return Call(ctx, base(), sub_82454D00, source, source + 8, dest + 8).u32(); }, dest},
      {"into an iterator record",
       [&] { return Call(ctx, base(), sub_82454DD0, result, source, source + 8, iterator).u32(); },
       result},
      {"with iterators in registers",
       [&] {
         const uint64_t owner = uint64_t{0x40AA0000} << 32;
         const uint64_t end =
             Call(ctx, base(), sub_82454EA8, owner | source, owner | (source + 8), owner | dest)
                 .u64();
         EXPECT_EQ(end >> 32, 0x40AA0000u);
         return static_cast<uint32_t>(end);
       },
       dest + 8},
  };
  for (const Case& c : cases) {
    PlaceU32(dest, old);
    Call(ctx, base(), sub_82452CD8, old);
    PlaceU32(dest + 4, 0);
    EXPECT_EQ(c.copy(), c.answer) << c.name;
    EXPECT_EQ(U32(dest), a) << c.name;
    EXPECT_EQ(U32(dest + 4), b) << c.name;
    EXPECT_EQ(MovieCount(old), 1u) << c.name << ": the overwritten reference went back";
    EXPECT_EQ(MovieCount(a), 2u) << c.name;
    Call(ctx, base(), sub_82452CF0, a);
    Call(ctx, base(), sub_82452CF0, b);
  }
  EXPECT_EQ(U32(result), dest + 8);
  EXPECT_EQ(U32(result + 4), 0x1111u);
  EXPECT_EQ(U32(result + 8), 0x2222u);
  // A slot copied onto itself keeps its count.
  Call(ctx, base(), sub_82454C58, source, source + 4, source);
  EXPECT_EQ(MovieCount(a), 1u);
}

}  // namespace
