// The number and boolean push handlers: the operand read and the value pushed for each.
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = pim::kInterpreterContext;

class NumberPushTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stack = Alloc(64, 4);
    PlaceU32(kContext, 0);
    PlaceU32(kContext + 4, 16);
    PlaceU32(kContext + 8, stack);
    for (uint32_t pool : {pim::kIntegerValuePool, pim::kNumberValuePool, pim::kBooleanValuePool}) {
      PlaceU32(pool, 0);
    }
    for (uint32_t cls : {pim::kIntegerValueClass, pim::kFloatValueClass, pim::kBooleanValueClass}) {
      // The image's class tables overlap: place only the reference slots.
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

TEST_F(NumberPushTest, EachHandlerPushesItsValueAndSkipsItsOperand) {
  struct Case {
    PPCFunc* handler;
    std::vector<uint8_t> operand;
    uint32_t kind, class_table;
    uint32_t payload;  // the word at +8 (a boolean's byte in its high byte)
  };
  const Case cases[] = {
      {sub_8244A9C8, {}, pim::kIntegerKind, pim::kIntegerValueClass, 0},
      {sub_8244AB40, {}, pim::kIntegerKind, pim::kIntegerValueClass, 1},
      {sub_8244ACB8, {}, pim::kBooleanKind, pim::kBooleanValueClass, 0x01000000},
      {sub_8244AE30, {}, pim::kBooleanKind, pim::kBooleanValueClass, 0},
      {sub_8244B440, {0xFE}, pim::kIntegerKind, pim::kIntegerValueClass, 0xFFFFFFFE},
      {sub_8244B5C8, {0x80, 0x01}, pim::kIntegerKind, pim::kIntegerValueClass, 0xFFFF8001},
      {sub_8244B768, {0x80, 0, 0, 0}, pim::kIntegerKind, pim::kIntegerValueClass, 0x80000000},
      {sub_8244B288, {0x3F, 0xC0, 0, 0}, pim::kFloatKind, pim::kFloatValueClass, 0x3FC00000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    PlaceU32(kContext, 0);
    const uint32_t frame = Alloc(28, 4);
    const uint32_t code = Alloc(8, 4) + 1;  // operands need no alignment
    PlaceU32(code - 1, 0);
    PlaceU32(code + 3, 0);
    PlaceBytes(code, c.operand.data(), c.operand.size());
    PlaceU32(frame, code);
    Call(ctx, base(), c.handler, kContext, frame, 0u);
    EXPECT_EQ(U32(frame), code + c.operand.size());
    ASSERT_EQ(U32(kContext), 1u);
    const uint32_t value = U32(stack);
    EXPECT_EQ(U32(value + 4) & pim::kKindMask, c.kind);
    EXPECT_EQ(U32(value), c.class_table);
    if (c.kind == pim::kBooleanKind) {
      EXPECT_EQ(U8(value + 8), c.payload >> 24);
    } else {
      EXPECT_EQ(U32(value + 8), c.payload);
    }
    EXPECT_EQ(Refs(value), 1u);
  }
}

}  // namespace
}  // namespace pim_test
