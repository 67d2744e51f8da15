// Native-class objects with their member table held by address, and the keyed object made for
// a definition as the current activation.
#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using rex::ppc::Call;

class NativeClassObjectsTest : public BuiltinsTest {};

TEST_F(NativeClassObjectsTest, ConstructionMembersAndDestruction) {
  PlaceU32(pim::kNextObjectSize, 16);
  const uint32_t object = JunkBlock(16);
  PlaceU32(object + 4, 0xFFFFFFFFu);
  EXPECT_EQ(Call(ctx, base(), sub_8242BF18, object, 11).u32(), object);
  EXPECT_EQ(U32(object), 0x820542F0u);
  EXPECT_EQ(U32(object + 4), 0xBC000000u | 37u);
  const uint32_t table = U32(object + 8);
  EXPECT_EQ(sizes.at(table), 20u);
  EXPECT_EQ(U32(table), 16u);  // the hint rounded up to a power of two
  EXPECT_EQ(U32(object + 12), 16u);
  EXPECT_EQ(Call(ctx, base(), sub_8242BE70, object).u32(), table);

  const uint32_t key = FromText("volume");
  const uint32_t first = HeldValue(1), second = HeldValue(1);
  EXPECT_EQ(Call(ctx, base(), sub_8242BE40, object, 0, key, first).u32(), 1u);
  Call(ctx, base(), sub_8242BEA0, object, key, second);  // present already: kept
  EXPECT_EQ(Call(ctx, base(), sub_8242BE98, object, key).u32(), first);
  EXPECT_EQ(Call(ctx, base(), sub_8242BE30, object, 0, key).u32(), first);

  Call(ctx, base(), sub_8242C008, object, 1);
  EXPECT_EQ(U32(object), pim::kBaseObjectClass);
  EXPECT_EQ(heap_release.calls().back().u32(4), table);
  EXPECT_EQ(object_release.calls().back().u32(4), object);
  EXPECT_EQ(object_release.calls().back().u32(5), 16u);
}

TEST_F(NativeClassObjectsTest, KeyedObjectBecomesTheCurrentActivation) {
  PlaceU32(pim::kMovieActivationWord, 0);
  for (uint32_t slot = 0; slot < 4; ++slot) {  // keyed objects count like the test's values
    PlaceU32(0x82054274 + 4 * slot, U32(value_class + 4 * slot));
  }
  const uint32_t captured = HeldValue(1);
  const uint32_t definition = JunkBlock(48);
  PlaceU16(definition + 44, 0);
  PlaceU32(definition + 40, captured);
  const uint32_t key = FromText("i");
  const uint32_t value = HeldValue(1);
  Call(ctx, base(), sub_8242AA50, definition, key, value);
  const uint32_t made = U32(pim::kMovieActivationWord);
  ASSERT_NE(made, 0u);
  EXPECT_EQ(U32(made), 0x82054274u);
  EXPECT_EQ(U32(made + 4) & 0x7F, 20u);
  EXPECT_EQ(U32(made + 8), 4u);  // capacity 4 when the definition gives none
  EXPECT_EQ(U32(made + 28), captured);
  EXPECT_EQ(Refs(captured), 2u);
  EXPECT_EQ(Refs(made), 1u);  // the builder's reference
  EXPECT_EQ(Get(made + 8, key), value);
  // A second member goes into the same object.
  Call(ctx, base(), sub_8242AA50, definition, FromText("j"), value);
  EXPECT_EQ(U32(pim::kMovieActivationWord), made);
}

}  // namespace
