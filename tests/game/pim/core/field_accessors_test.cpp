// Reference fields keep the reference balance, the word array's removal, the ring's wrap, the
// counter blocks and the accessors whose bit arithmetic can go wrong.
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using rex::ppc::Call;

class FieldAccessorsTest : public BuiltinsTest {};

TEST_F(FieldAccessorsTest, ReferenceFieldsTakeBeforeDropping) {
  const uint32_t record = JunkBlock(16);
  // The same object stored again keeps its balance (taking first keeps it alive).
  const uint32_t a = HeldValue(1);
  PlaceU32(record + 8, a);
  Call(ctx, base(), sub_82424D00, record, a);
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_TRUE(destroy.calls().empty());
  // Replacing moves one reference; zero on either side is skipped.
  const uint32_t b = HeldValue(0);
  Call(ctx, base(), sub_82424D00, record, b);
  EXPECT_EQ(Refs(a), 0u);
  EXPECT_EQ(Refs(b), 1u);
  EXPECT_EQ(U32(record + 8), b);
  Call(ctx, base(), sub_82424D00, record, 0);
  EXPECT_EQ(Refs(b), 0u);
  EXPECT_EQ(U32(record + 8), 0u);
  // Clearing: nothing happens on an empty field; a held one is dropped and zeroed.
  PlaceU32(record + 12, 0);
  Call(ctx, base(), sub_82424E30, record);
  const uint32_t c = HeldValue(2);
  Call(ctx, base(), sub_82424DC0, record, c);
  Call(ctx, base(), sub_82424E30, record);
  EXPECT_EQ(Refs(c), 2u);
  EXPECT_EQ(U32(record + 12), 0u);
  // The first store ignores the junk the field held.
  PlaceU32(record + 4, 0xDDDDDDDDu);
  Call(ctx, base(), sub_82424FE8, record, c);
  EXPECT_EQ(U32(record + 4), c);
  EXPECT_EQ(Refs(c), 3u);
  Call(ctx, base(), sub_82425038, record);
  EXPECT_EQ(Refs(c), 2u);
  EXPECT_EQ(U32(record + 4), 0u);
  // Entry i holds its object in its second word.
  const uint32_t entries = JunkBlock(3 * 8);
  PlaceU32(record + 4, entries);
  Call(ctx, base(), sub_82424FA0, record, 2, c);
  EXPECT_EQ(U32(entries + 20), c);
  Call(ctx, base(), sub_82424EE0, record, 2, a);
  EXPECT_EQ(Refs(c), 2u);
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82424EC8, record, 2).u32(), a);
}

TEST_F(FieldAccessorsTest, WordArrayRemovalAndPop) {
  struct Case {
    uint32_t index;
    std::vector<uint32_t> after;
  };
  const Case cases[] = {{2, {10, 11, 0}}, {0, {11, 12, 0}}, {1, {10, 12, 0}}};
  for (const Case& c : cases) {
    const uint32_t array = JunkBlock(12), elements = JunkBlock(16);
    PlaceU32(array, 4);
    PlaceU32(array + 4, 3);
    PlaceU32(array + 8, elements);
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(elements + 4 * i, 10 + i);
    Call(ctx, base(), sub_82425508, array, c.index);
    EXPECT_EQ(U32(array + 4), 2u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(elements + 4 * i), c.after[i]) << c.index;
    EXPECT_EQ(Call(ctx, base(), sub_82425B98, array).u32(), c.after[1]);
    EXPECT_EQ(U32(array + 4), 1u);
  }
  const uint32_t full = JunkBlock(12);
  for (const auto& [count, answer] : {std::pair{3u, 0u}, {4u, 1u}, {5u, 1u}}) {
    PlaceU32(full, 4);
    PlaceU32(full + 4, count);
    EXPECT_EQ(Call(ctx, base(), sub_82425BB8, full).u32(), answer) << count;
  }
}

TEST_F(FieldAccessorsTest, RingCountersAndAccessors) {
  const uint32_t ring = JunkBlock(20);
  PlaceU32(ring, 0x40100000);
  PlaceU32(ring + 16, 5);
  EXPECT_EQ(Call(ctx, base(), sub_82425468, ring, 0x40100000).u32(), 0x40100000u + 80);
  EXPECT_EQ(Call(ctx, base(), sub_82425468, ring, 0x40100028).u32(), 0x40100014u);

  // Sums wrap and the destination may be an operand.
  const uint32_t a = JunkBlock(32), b = JunkBlock(32);
  for (uint32_t k = 0; k < 8; ++k) {
    PlaceU32(a + 4 * k, 0xFFFFFFFFu - k);
    PlaceU32(b + 4 * k, 3 * k + 2);
  }
  Call(ctx, base(), sub_824269F0, a, a, b);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(U32(a + 4 * k), 2 * k + 1) << k;
  Call(ctx, base(), sub_82426A80, a, b);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(U32(a + 4 * k), 5 * k + 3) << k;
  const uint32_t wide = JunkBlock(160);
  Call(ctx, base(), sub_82426B30, wide);
  for (uint32_t k = 0; k < 38; ++k) EXPECT_EQ(U32(wide + 4 * k), 0u);
  EXPECT_EQ(U32(wide + 152), 0xA5A5A5A5u);

  for (const auto& [code, answer] :
       {std::pair{0u, 3u}, {1u, 12u}, {2u, 15u}, {3u, 3u}, {4u, 14u}, {5u, 13u}, {6u, 3u}}) {
    EXPECT_EQ(Call(ctx, base(), sub_824253C8, code).u32(), answer) << code;
  }

  const uint32_t record = JunkBlock(32);
  PlaceU32(record + 28, 0x80000100u);
  EXPECT_EQ(Call(ctx, base(), sub_824254D8, record, 0xFFFFFFFFu).u32(), 0xFF800001u);
  PlaceU32(record + 28, 0x000000ABu);
  Call(ctx, base(), sub_824254A0, record, 0xFF000003u);  // only 24 bits of flags reach the word
  EXPECT_EQ(U32(record + 28), 0x000003ABu);
  Call(ctx, base(), sub_824254B8, record, 0x1u);
  EXPECT_EQ(U32(record + 28), 0x000002ABu);

  const uint32_t clip = JunkBlock(96);
  PlaceU32(clip + 88, 0xFFFFFFFFu);
  Call(ctx, base(), sub_82424CF0, clip, 2);  // only the flag's bit 0 counts
  EXPECT_EQ(U32(clip + 88), 0xFFFFFBFFu);
  EXPECT_EQ(Call(ctx, base(), sub_82424CE0, clip).u32(), 0u);
  Call(ctx, base(), sub_82424CF0, clip, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82424CE0, clip).u32(), 1u);
}

}  // namespace
