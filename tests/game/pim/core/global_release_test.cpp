// The registry native entering and removing named values with a boolean answer, the release of
// the global objects in their fixed order, and the end of the two value singletons.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStackCapacity = 8;

class GlobalReleaseTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stack = Alloc(4 * kStackCapacity, 4);
    PlaceU32(pim::kInterpreterContext + 4, kStackCapacity);
    PlaceU32(pim::kValueStackEntries, stack);
    PlaceU32(pim::kRegistryTable, 0);
    for (uint32_t slot = 0; slot < 16; ++slot) {
      PlaceU32(pim::kBooleanValueClass + 4 * slot, U32(value_class + 4 * slot));
    }
  }
  uint32_t Native(const std::vector<uint32_t>& args) {
    const uint32_t n = static_cast<uint32_t>(args.size());
    for (uint32_t i = 0; i < n; ++i) PlaceU32(stack + 4 * (n - 1 - i), args[i]);
    PlaceU32(pim::kValueStackDepth, n);
    return Call(ctx, base(), sub_8242E568, 0, n).u32();
  }
  uint32_t Name(const std::string& text) {
    const uint32_t v = JunkBlock(16);
    Call(ctx, base(), sub_82431920, v, CText(text));
    return v;
  }
  uint32_t stack = 0;
};

TEST_F(GlobalReleaseTest, RegistryNativeEntersAndRemovesNamedValues) {
  const uint32_t value = HeldValue(1, 5);
  const uint32_t yes = Native({Name("speed"), value});
  EXPECT_EQ(U32(yes + 4) & 0x7F, 5u);
  EXPECT_EQ(U8(yes + 8), 1u);
  const uint32_t table = U32(pim::kRegistryTable);
  ASSERT_NE(table, 0u);
  EXPECT_EQ(Get(table, FromText("speed")), value);
  EXPECT_EQ(Refs(value), 2u);
  // A string object names through its inner string value.
  const uint32_t boxed = JunkBlock(36);
  PlaceU32(boxed + 4, pim::kConstructedBit | 42);
  PlaceU32(boxed + 32, Name("gear"));
  EXPECT_EQ(U8(Native({boxed, value}) + 8), 1u);
  EXPECT_EQ(Get(table, FromText("gear")), value);
  // The undefined value removes the name.
  PlaceU32(undefined + 4, 3);  // kind 3, not constructed, as the undefined value is built
  EXPECT_EQ(U8(Native({Name("speed"), undefined}) + 8), 1u);
  EXPECT_EQ(Get(table, FromText("speed")), 0u);
  // Refused: a wrong count, or a name that is no string.
  EXPECT_EQ(U8(Native({Name("speed")}) + 8), 0u);
  EXPECT_EQ(U8(Native({Value(7, 1), value}) + 8), 0u);
  // A recycled boolean is reused.
  const uint32_t recycled = JunkBlock(12);
  PlaceU32(recycled, value_class);
  PlaceU32(recycled + 4, pim::kConstructedBit | 5);
  PlaceU32(recycled + 8, 0);
  PlaceU32(pim::kBooleanValuePool, recycled);
  EXPECT_EQ(Native({}), recycled);
  EXPECT_EQ(U8(recycled + 8), 0u);
}

TEST_F(GlobalReleaseTest, GlobalObjectsAreReleasedInTheirOrder) {
  const uint32_t object_class = JunkBlock(64);
  PlaceU32(object_class + 4, 0x82480A04);
  PlaceU32(object_class + 44, 0x82480A2C);
  std::vector<uint32_t> dropped, stepped;
  GuestDouble drop(0x82480A04, [&](PPCContext& c, uint8_t*) { dropped.push_back(c.r3.u32); });
  GuestDouble step(0x82480A2C, [&](PPCContext& c, uint8_t*) {
    stepped.push_back(c.r3.u32);
    EXPECT_EQ(stepped.size(), dropped.size() + 1);  // the step comes before the drop
  });
  const uint32_t globals[] = {0x82D3A658, 0x82D3A65C, 0x82D398F0, 0x82D39938, 0x82D3993C,
                              0x82D3992C, 0x82D39928, 0x82D39900, 0x82D39904, 0x82D39934,
                              0x82D398F4, 0x82D398EC, 0x82D39968, 0x82D398E8};
  std::vector<uint32_t> objects;
  for (const uint32_t g : globals) {
    const uint32_t o = JunkBlock(16);
    PlaceU32(o, object_class);
    PlaceU32(g, o);
    objects.push_back(o);
  }
  const uint32_t display_state = JunkBlock(960);
  PlaceU32(pim::kDisplayStateRecord, display_state);
  GuestDouble empty_table(0x82455BD0);
  GuestDouble teardown_table(0x82455AF0);
  const uint32_t registry = JunkBlock(20);
  PlaceU32(pim::kRegistryTable, registry);
  Call(ctx, base(), sub_8242D788);
  EXPECT_EQ(dropped, objects);
  EXPECT_EQ(stepped, objects);
  for (const uint32_t g : globals) EXPECT_EQ(U32(g), 0u);
  EXPECT_EQ(empty_table.calls()[0].u32(3), registry);
  EXPECT_EQ(teardown_table.calls()[0].u32(3), registry);
  EXPECT_EQ(U32(pim::kRegistryTable), 0u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), registry);
  EXPECT_EQ(heap_release.calls()[1].u32(4), display_state);
  EXPECT_EQ(heap_release.calls()[1].u32(5), 960u);
  EXPECT_EQ(U32(pim::kDisplayStateRecord), display_state);

  // The value singletons meet their end through their own class.
  PlaceU32(pim::kNullValueWord, objects[0]);
  PlaceU32(object_class + 8, 0x82480A08);
  GuestDouble end(0x82480A08);
  Call(ctx, base(), sub_8242DAD0);
  ASSERT_EQ(end.calls().size(), 1u);
  EXPECT_EQ(end.calls()[0].u32(3), objects[0]);
  EXPECT_EQ(destroy.calls().back().u32(3), undefined);
}

}  // namespace
