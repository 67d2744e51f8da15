// Property lookup along prototype links: the first holder answers and takes assignments, a
// cycle ends as not found, the prototype setter keeps the balance, and the scoped operations
// start from the current activation when there is one.
#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using rex::ppc::Call;

class PropertyLookupTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceU32(pim::kMovieActivationWord, 0);
  }
  uint32_t Object() {
    const uint32_t o = JunkBlock(48);
    PlaceU32(o, value_class);
    PlaceU32(o + 4, pim::kConstructedBit | 28);
    Call(ctx, base(), sub_82455AA0, o + 8, 8);
    PlaceU32(o + 28, 0);
    PlaceU32(o + 40, 0);
    return o;
  }
};

TEST_F(PropertyLookupTest, ChainFindAndAssign) {
  const uint32_t child = Object(), parent = Object(), grand = Object();
  PlaceU32(child + 28, parent);
  PlaceU32(parent + 28, grand);
  const uint32_t name = FromText("speed");
  const uint32_t v1 = HeldValue(1, 1), v2 = HeldValue(1, 2);
  Set(grand + 8, name, v1);
  EXPECT_EQ(Call(ctx, base(), sub_82425288, child, name).u32(), v1);
  EXPECT_EQ(Call(ctx, base(), sub_824251E8, child, name).u32(), 0u);
  // The assignment lands in the holder, not in the object the search started from.
  EXPECT_EQ(Call(ctx, base(), sub_82425220, child, name, v2).u32(), 1u);
  EXPECT_EQ(Get(grand + 8, name), v2);
  EXPECT_EQ(Get(child + 8, name), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82425220, child, FromText("none"), v2).u32(), 0u);
  // A cycle of prototypes ends the walk as not found.
  PlaceU32(grand + 28, child);
  EXPECT_EQ(Call(ctx, base(), sub_82425288, child, FromText("none")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82425220, child, FromText("none"), v2).u32(), 0u);
}

TEST_F(PropertyLookupTest, PrototypeSetterAndScopedOperations) {
  const uint32_t object = Object();
  const uint32_t proto = HeldValue(1);
  Call(ctx, base(), sub_82425088, object, proto);
  Call(ctx, base(), sub_82425088, object, proto);  // the same one again keeps the balance
  EXPECT_EQ(Refs(proto), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_82425080, object).u32(), proto);
  Call(ctx, base(), sub_82425088, object, 0);
  EXPECT_EQ(Refs(proto), 1u);

  const uint32_t scope = Object(), activation = Object(), inner = Object();
  const uint32_t name = FromText("x");
  const uint32_t v = HeldValue(1, 7);
  PlaceU32(scope + 28, inner);
  Set(inner + 8, name, v);
  // Without a scope link or an activation: nothing is looked up.
  EXPECT_EQ(Call(ctx, base(), sub_82425380, object, name).u32(), 0u);
  PlaceU32(object + 40, scope);
  EXPECT_EQ(Call(ctx, base(), sub_82425380, object, name).u32(), v);
  EXPECT_EQ(Call(ctx, base(), sub_824252E8, object, name).u32(), 0u);  // own table only
  // The current activation takes the scope link's place.
  PlaceU32(pim::kMovieActivationWord, activation);
  EXPECT_EQ(Call(ctx, base(), sub_82425380, object, name).u32(), 0u);
  Set(activation + 8, name, v);
  EXPECT_EQ(Call(ctx, base(), sub_824252E8, object, name).u32(), 1u);
}

}  // namespace
