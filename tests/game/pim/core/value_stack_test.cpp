// The value stack: pops that drop references, the replacement of the top by a result, pushes
// that take, adopt or resolve, and a full stack that takes nothing more.
#include <vector>

#include "../builtins/builtins_fixture.h"

namespace {

using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kCapacity = 4;

class ValueStackTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    stack = JunkBlock(64);
    entries = JunkBlock(4 * kCapacity);
    PlaceU32(stack, 0);
    PlaceU32(stack + 4, kCapacity);
    PlaceU32(stack + 8, entries);
  }
  uint32_t Depth() { return U32(stack); }
  uint32_t Top(uint32_t i = 0) { return U32(entries + 4 * (Depth() - 1 - i)); }
  uint32_t stack = 0, entries = 0;
};

TEST_F(ValueStackTest, PushesPopsAndReplacement) {
  const uint32_t a = HeldValue(1), b = HeldValue(1), c = HeldValue(1), r = HeldValue(1);
  Call(ctx, base(), sub_82429798, stack, a);
  Call(ctx, base(), sub_824297D0, stack, b);  // adopts: no reference taken
  Call(ctx, base(), sub_82429798, stack, c);
  EXPECT_EQ(Depth(), 3u);
  EXPECT_EQ(Refs(a), 2u);
  EXPECT_EQ(Refs(b), 1u);
  // Replace the top two by r: r taken first, then c and b dropped.
  Call(ctx, base(), sub_82429248, stack, 2, r);
  EXPECT_EQ(Depth(), 2u);
  EXPECT_EQ(Top(), r);
  EXPECT_EQ(Refs(r), 2u);
  EXPECT_EQ(Refs(c), 1u);
  EXPECT_EQ(Refs(b), 0u);
  // Too shallow: nothing changes, no reference taken.
  Call(ctx, base(), sub_82429248, stack, 3, a);
  EXPECT_EQ(Depth(), 2u);
  EXPECT_EQ(Refs(a), 2u);
  // Pop n with n below 1 on the positive-only form leaves the stack.
  Call(ctx, base(), sub_824292E8, stack, -1);
  EXPECT_EQ(Depth(), 2u);
  Call(ctx, base(), sub_824291D8, stack, 2);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(Refs(a), 1u);
  EXPECT_EQ(Refs(r), 1u);
  Call(ctx, base(), sub_82429178, stack);  // empty: ignored
  EXPECT_EQ(Depth(), 0u);

  // Hand over: the reference passes to the caller.
  Call(ctx, base(), sub_82429798, stack, a);
  EXPECT_EQ(Call(ctx, base(), sub_82429668, stack).u32(), a);
  EXPECT_EQ(Refs(a), 2u);
  EXPECT_EQ(Depth(), 0u);
}

TEST_F(ValueStackTest, ResolutionAndAFullStack) {
  const uint32_t registered = HeldValue(0), temporary = HeldValue(0);
  const uint32_t registers = JunkBlock(16);
  PlaceU32(stack + 56, registers);
  PlaceU32(registers + 8, registered);
  GuestDouble scope_temporary(0x8245E578, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 5u);
    SetResult(c, temporary);
  });
  const uint32_t register_value = Value(8, 2);
  const uint32_t temporary_value = Value(4, 5);
  const uint32_t plain = Value(8, 2);
  PlaceU32(plain + 4, 8);  // not constructed: pushed as it is
  for (const uint32_t v : {register_value, temporary_value, plain}) {
    Call(ctx, base(), sub_82429688, stack, v);
  }
  EXPECT_EQ(Top(2), registered);
  EXPECT_EQ(Top(1), temporary);
  EXPECT_EQ(Top(0), plain);
  EXPECT_EQ(Refs(registered), 1u);
  const uint32_t last = HeldValue(0), extra = HeldValue(0);
  Call(ctx, base(), sub_82429798, stack, last);
  Call(ctx, base(), sub_82429798, stack, extra);  // the stack is full
  EXPECT_EQ(Depth(), kCapacity);
  EXPECT_EQ(Top(), last);
  EXPECT_EQ(Refs(extra), 0u);
  EXPECT_EQ(U32(entries + 4 * kCapacity), 0xA5A5A5A5u);  // nothing past the array
}

}  // namespace
