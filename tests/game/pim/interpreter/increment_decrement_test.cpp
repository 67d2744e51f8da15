// The increment and decrement handlers over a table of operands and script versions.
#include <optional>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = pim::kInterpreterContext;

class IncrementTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceU32(undefined + 4, pim::kPermanentBit | 3 | pim::WithRefCount(0, 1));
    stack = Alloc(64, 4);
    PlaceU32(kContext, 0);
    PlaceU32(kContext + 4, 16);
    PlaceU32(kContext + 8, stack);
    PlaceF32(0x82000B34, 1.0f);
    for (uint32_t pool : {pim::kIntegerValuePool, pim::kNumberValuePool}) PlaceU32(pool, 0);
    for (uint32_t cls : {pim::kIntegerValueClass, pim::kFloatValueClass}) {
      PlaceU32(cls, U32(value_class));
      PlaceU32(cls + 4, U32(value_class + 4));
    }
  }
  uint32_t stack = 0;
  GuestDouble allocate{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                         const uint32_t block = Alloc(16, 4);
                         PlaceU32(block + 4, 0xFFFFFFFF);
                         SetResult(c, block);
                       }};
};

TEST_F(IncrementTest, IntegersWrapAndOtherOperandsBecomeSingles) {
  struct Case {
    PPCFunc* handler;
    uint32_t kind;
    uint32_t payload;  // an integer's word, a float's bits
    uint32_t version;
    std::optional<uint32_t> result_kind;  // nothing: the undefined value
    uint32_t result_payload;
  };
  const Case cases[] = {
      {sub_82447F30, pim::kIntegerKind, 0x7FFFFFFF, 6, pim::kIntegerKind, 0x80000000},
      {sub_824482A0, pim::kIntegerKind, 0x80000000, 6, pim::kIntegerKind, 0x7FFFFFFF},
      {sub_82447F30, pim::kFloatKind, 0x3FC00000, 6, pim::kFloatKind, 0x40200000},  // 1.5 -> 2.5
      {sub_82447F30, pim::kFloatKind, 0x4B800000, 6, pim::kFloatKind, 0x4B800000},  // 2^24 + 1
      {sub_824482A0, pim::kFloatKind, 0x3F800000, 6, pim::kFloatKind, 0x00000000},
      {sub_82447F30, 3, 0, 7, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.payload);
    PlaceU32(pim::kScriptVersion, c.version);
    const uint32_t operand = c.kind == 3 ? undefined : Value(c.kind, c.payload);
    if (operand != undefined) PlaceU32(operand + 4, pim::WithRefCount(U32(operand + 4), 1));
    PlaceU32(stack, operand);
    PlaceU32(kContext, 1);
    Call(ctx, base(), sub_8242E2C8, operand);
    Call(ctx, base(), c.handler, kContext, 0x40F00000u, 0u);
    ASSERT_EQ(U32(kContext), 1u);
    const uint32_t result = U32(stack);
    if (!c.result_kind) {
      EXPECT_EQ(result, undefined);
      continue;
    }
    EXPECT_EQ(U32(result + 4) & pim::kKindMask, *c.result_kind);
    EXPECT_EQ(U32(result + 8), c.result_payload);
    EXPECT_EQ(Refs(result), 1u);
    EXPECT_EQ(Refs(operand), 1u);
  }
}

}  // namespace
}  // namespace pim_test
