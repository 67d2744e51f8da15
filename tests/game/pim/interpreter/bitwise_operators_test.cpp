// The bitwise operator handlers over one table of operands and script versions, with the
// operands' references and the making of result values.
#include <optional>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kNoValue = 0xDEADDEAD;  // the undefined value as an operand

class BitwiseOperatorTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceU32(undefined + 4, pim::kPermanentBit | 3 | pim::WithRefCount(0, 1));
    stack = Alloc(64, 4);
    PlaceU32(pim::kValueStackDepth, 0);
    PlaceU32(pim::kValueStackCapacity, 16);
    PlaceU32(pim::kValueStackEntries, stack);
    PlaceU32(pim::kIntegerValuePool, 0);
    // Integers made from the heap are counted like the test's values.
    for (uint32_t slot = 0; slot < kValueClassSlots; ++slot) {
      PlaceU32(pim::kIntegerValueClass + 4 * slot, U32(value_class + 4 * slot));
    }
  }
  uint32_t Operand(uint32_t n) {
    if (n == kNoValue) return undefined;
    return HeldValue(1, n);
  }
  void Push(uint32_t v) {
    const uint32_t depth = U32(pim::kValueStackDepth);
    PlaceU32(stack + 4 * depth, v);
    PlaceU32(pim::kValueStackDepth, depth + 1);
    Call(ctx, base(), sub_8242E2C8, v);
  }
  uint32_t stack = 0;
  GuestDouble allocate{0x8242BB48, [this](PPCContext& c, uint8_t*) {
                         const uint32_t block = Alloc(16, 4);
                         PlaceU32(block + 4, 0xFFFFFFFF);
                         SetResult(c, block);
                       }};
};

TEST_F(BitwiseOperatorTest, OperatorsCombineTheSecondValueWithTheTop) {
  struct Case {
    PPCFunc* handler;
    uint32_t second, top, version;
    std::optional<int32_t> expected;  // nothing: the shared undefined value
  };
  const Case cases[] = {
      {sub_82449310, 6, 3, 6, 2},
      {sub_824494F8, 6, 3, 6, 7},
      {sub_824496E0, 6, 3, 6, 5},
      {sub_824498C8, 1, 33, 6, 0},
      {sub_824498C8, 1, 0xFFFFFFFF, 6, 0},
      {sub_824498C8, 5, 64, 6, 5},
      {sub_824498C8, 0x40000000, 1, 6, INT32_MIN},
      {sub_82449AB0, static_cast<uint32_t>(-8), 1, 6, -4},
      {sub_82449AB0, static_cast<uint32_t>(-8), 40, 6, -1},
      {sub_82449AB0, 8, 40, 6, 0},
      {sub_82449310, kNoValue, 5, 7, std::nullopt},
      {sub_82449310, 5, kNoValue, 7, std::nullopt},
      {sub_82449310, kNoValue, 5, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.second << " " << c.top << " v" << c.version);
    PlaceU32(pim::kScriptVersion, c.version);
    PlaceU32(pim::kValueStackDepth, 0);
    const uint32_t below = HeldValue(1, 99);
    Push(below);
    const uint32_t second = Operand(c.second), top = Operand(c.top);
    Push(second);
    Push(top);
    Call(ctx, base(), c.handler, pim::kInterpreterContext, 0x40F00000u, 0x60u * 4);
    ASSERT_EQ(U32(pim::kValueStackDepth), 2u);
    EXPECT_EQ(U32(stack), below);
    const uint32_t result = U32(stack + 4);
    if (c.expected) {
      EXPECT_EQ(U32(result + 4) & pim::kKindMask, pim::kIntegerKind);
      EXPECT_EQ(U32(result), pim::kIntegerValueClass);
      EXPECT_EQ(static_cast<int32_t>(U32(result + 8)), *c.expected);
      EXPECT_EQ(Refs(result), 1u);
    } else {
      EXPECT_EQ(result, undefined);
    }
    for (uint32_t operand : {second, top}) {
      if (operand != undefined) {
        EXPECT_EQ(Refs(operand), 1u);  // the stack's reference dropped
      }
    }
  }
}

TEST_F(BitwiseOperatorTest, UnderTheStrictVersionWithoutAnUndefinedValueOperandsAreComputed) {
  PlaceU32(pim::kScriptVersion, 7);
  const uint32_t no_value = undefined;
  PlaceU32(pim::kUndefinedValueWord, 0);
  Push(no_value);
  Push(HeldValue(1, 5));
  Call(ctx, base(), sub_824494F8, pim::kInterpreterContext, 0x40F00000u, 0x61u * 4);
  ASSERT_EQ(U32(pim::kValueStackDepth), 1u);
  EXPECT_EQ(U32(U32(stack) + 8), 5u);
}

TEST_F(BitwiseOperatorTest, ResultsComeFromThePoolBeforeTheHeap) {
  PlaceU32(pim::kScriptVersion, 6);
  const uint32_t pooled = Value(pim::kIntegerKind, 0);
  const uint32_t next = 0x40600000;
  PlaceU32(pooled + 8, next);
  PlaceU32(pim::kIntegerValuePool, pooled);
  PlaceU32(zero_table + 4, 0);
  Push(HeldValue(1, 12));
  Push(HeldValue(1, 10));
  Call(ctx, base(), sub_82449310, pim::kInterpreterContext, 0x40F00000u, 0x60u * 4);
  EXPECT_EQ(U32(stack), pooled);
  EXPECT_EQ(U32(pooled + 8), 8u);
  EXPECT_EQ(U32(pim::kIntegerValuePool), next);
  EXPECT_EQ(allocate.count(), 0u);
  EXPECT_EQ(U32(zero_entries), pooled);
}

TEST_F(BitwiseOperatorTest, AnExhaustedHeapLeavesTheUndefinedValue) {
  PlaceU32(pim::kScriptVersion, 6);
  GuestDouble refuse{0x8242BB48, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  Push(HeldValue(1, 12));
  Push(HeldValue(1, 10));
  Call(ctx, base(), sub_82449310, pim::kInterpreterContext, 0x40F00000u, 0x60u * 4);
  ASSERT_EQ(U32(pim::kValueStackDepth), 1u);
  EXPECT_EQ(U32(stack), undefined);
}

}  // namespace
}  // namespace pim_test
