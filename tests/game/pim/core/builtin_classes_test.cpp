// Built-in classes: the singletons and value singletons as constructed, prototype objects and
// the hooks of their link, the 8-byte destructor and the host-reporting member set.
#include <string>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kLinkName = 0x820545D4;

class BuiltinClassesTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(kLinkName, "__link__", 9);
  }
  uint32_t Header(uint32_t object) { return U32(object + 4); }
  uint32_t Queued() { return U32(zero_table + 4); }
};

TEST_F(BuiltinClassesTest, MemberTableSingletons) {
  struct Case {
    PPCFunc* construct;
    uint32_t kind, class_table, capacity;
  };
  const Case cases[] = {{sub_824309A0, 23, 0x8205465C, 8},
                        {sub_82430A88, 24, 0x82054698, 8},
                        {sub_82430B70, 25, 0x820546D4, 16},
                        {sub_82430C58, 38, 0x82054B50, 8},
                        {sub_82430D40, 39, 0x82054710, 8}};
  for (const Case& c : cases) {
    const uint32_t object = JunkBlock(32);
    PlaceU32(object + 4, 0xFFFFFFFFu);
    const uint32_t queued = Queued();
    EXPECT_EQ(Call(ctx, base(), c.construct, object).u32(), object);
    EXPECT_EQ(U32(object), c.class_table) << c.kind;
    // Bits 31 and 28 kept, queued, constructed, deferred release, root count 1, count 0.
    EXPECT_EQ(Header(object), 0xBC000000u | (1u << 8) | c.kind) << c.kind;
    EXPECT_EQ(Queued(), queued + 1);
    EXPECT_EQ(U32(object + 8), c.capacity) << c.kind;
    // Bits 22-31 clear, bits 0-21 as the block held them.
    EXPECT_EQ(U32(object + 28), 0x0025A5A5u) << c.kind;
  }
}

TEST_F(BuiltinClassesTest, ValueSingletons) {
  const uint32_t undefined_value = JunkBlock(8);
  PlaceU32(undefined_value + 4, 0xFFFFFFFFu);
  Call(ctx, base(), sub_82430710, undefined_value);
  EXPECT_EQ(U32(undefined_value), 0x820545E4u);
  // Count 4095, not constructed, permanent bit clear, queued, deferred release, kind 3.
  EXPECT_EQ(Header(undefined_value), 0xB7FFC003u);
  const uint32_t null_value = JunkBlock(8);
  PlaceU32(null_value + 4, 0xFFFFFFFFu);
  PlaceU32(zero_table + 4, pim_test::kZeroCapacity);  // full: the null value is not queued
  Call(ctx, base(), sub_82430868, null_value);
  EXPECT_EQ(U32(null_value), 0x82054620u);
  EXPECT_EQ(Header(null_value), 0x9FFFC10Bu);
}

TEST_F(BuiltinClassesTest, PrototypeObjectAndItsLink) {
  const uint32_t object = JunkBlock(32);
  PlaceU32(object + 4, 0xFFFFFFFFu);
  Call(ctx, base(), sub_82430500, object);
  EXPECT_EQ(U32(object), 0x82054598u);
  EXPECT_EQ(Header(object), 0x98000000u | 28u);  // neither queued nor deferred
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(U32(object + 28), 0u);
  EXPECT_EQ(U32(object + 8), 8u);

  const uint32_t link_name = FromText("__link__");
  const uint32_t other_case = FromText("__LINK__");
  const uint32_t shorter = FromText("__link");
  const uint32_t parent = HeldValue(1);
  EXPECT_EQ(Call(ctx, base(), sub_824305D0, object, 0, other_case, parent).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_824305D0, object, 0, link_name, parent).u32(), 1u);
  EXPECT_EQ(Refs(parent), 2u);
  // The same link again: one take and one drop, the count unchanged.
  EXPECT_EQ(Call(ctx, base(), sub_824305D0, object, 0, link_name, parent).u32(), 1u);
  EXPECT_EQ(Refs(parent), 2u);
  EXPECT_EQ(Call(ctx, base(), sub_82430578, object, 0, link_name).u32(), parent);
  EXPECT_EQ(Call(ctx, base(), sub_82430578, object, 0, other_case).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82430578, object, 0, shorter).u32(), 0u);
  // A zero value clears the link.
  EXPECT_EQ(Call(ctx, base(), sub_824305D0, object, 0, link_name, 0).u32(), 1u);
  EXPECT_EQ(U32(object + 28), 0u);
  EXPECT_EQ(Refs(parent), 1u);

  Call(ctx, base(), sub_82430698, object, 1);
  EXPECT_EQ(U32(object), pim::kBaseObjectClass);
  EXPECT_EQ(object_release.calls()[0].u32(4), object);
  EXPECT_EQ(object_release.calls()[0].u32(5), 32u);
}

TEST_F(BuiltinClassesTest, EightByteValueDestructor) {
  const uint32_t single = JunkBlock(8);
  EXPECT_EQ(Call(ctx, base(), sub_824307A0, single, 0).u32(), single);
  EXPECT_EQ(U32(single), pim::kBaseObjectClass);
  EXPECT_TRUE(heap_release.calls().empty());
  Call(ctx, base(), sub_824307A0, single, 1);
  EXPECT_EQ(heap_release.calls()[0].u32(4), single);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 8u);

  // The array form: size word, count word, then two 8-byte elements.
  const uint32_t block = JunkBlock(8 + 16);
  PlaceU32(block, 20);
  PlaceU32(block + 4, 2);
  EXPECT_EQ(Call(ctx, base(), sub_824307A0, block + 8, 3).u32(), block + 4);
  EXPECT_EQ(U32(block + 8), pim::kBaseObjectClass);
  EXPECT_EQ(U32(block + 16), pim::kBaseObjectClass);
  EXPECT_EQ(heap_release.calls()[1].u32(4), block);
  EXPECT_EQ(heap_release.calls()[1].u32(5), 24u);
}

TEST_F(BuiltinClassesTest, MemberSetIsReportedToTheHostAndHandled) {
  PlaceBytes(0x82054494, "%d", 3);
  PlaceU32(pim::kMovieHostCallbacks + 0x3C, 0x8212BB98);
  std::string name, text;
  GuestDouble report(0x8212BB98, [&](PPCContext& c, uint8_t*) {
    name = ReadText(c.r3.u32);
    text = ReadText(c.r4.u32);
    SetResult(c, 0);
  });
  const uint32_t value = Value(pim::kIntegerKind, 3);
  const uint32_t target = JunkBlock(32);
  EXPECT_EQ(Call(ctx, base(), sub_824308F0, target, 0, FromText("speed"), value).u32(), 1u);
  EXPECT_EQ(name, "speed");
  EXPECT_EQ(text, "3");
  EXPECT_EQ(U32(target + 8), 0xA5A5A5A5u);  // nothing stored
}

TEST_F(BuiltinClassesTest, StubAnswersTheUndefinedValueWithoutAReference) {
  EXPECT_EQ(Call(ctx, base(), sub_824315D0).u32(), undefined);
  EXPECT_EQ(Call(ctx, base(), sub_8242D778).u32(), undefined);
  EXPECT_EQ(Refs(undefined), 0u);
}

}  // namespace
