// The push, register and throw handlers on a small value stack and constant pool.
#include <string>
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kContext = pim::kInterpreterContext;

class PushHandlerTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceU32(undefined + 4, pim::kPermanentBit | 3 | pim::WithRefCount(0, 1));
    stack = Alloc(64, 4);
    PlaceU32(kContext, 0);
    PlaceU32(kContext + 4, 16);
    PlaceU32(kContext + 8, stack);
    pool = Alloc(16, 4);
    constants[0] = HeldValue(1, 100);
    constants[1] = HeldValue(1, 101);
    PlaceU32(pool, constants[0]);
    PlaceU32(pool + 4, constants[1]);
    PlaceU32(kContext + 52, 2);
    PlaceU32(kContext + 56, pool);
    frame = Alloc(28, 4);
  }
  uint32_t Depth() const { return U32(kContext); }
  std::vector<uint32_t> Stack() const {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < Depth(); ++i) values.push_back(U32(stack + 4 * i));
    return values;
  }
  // Runs a handler with the instruction pointer at `ip`; returns the pointer it left.
  uint32_t Handle(PPCFunc* handler, uint32_t ip) {
    PlaceU32(frame, ip);
    Call(ctx, base(), handler, kContext, frame, 0u);
    return U32(frame);
  }
  uint32_t Ref(uint32_t kind, bool defined, uint32_t target) {
    const uint32_t r = Value(kind, target);
    PlaceU32(r + 4, (defined ? pim::kConstructedBit : 0) | kind);
    return r;
  }
  uint32_t stack = 0, pool = 0, frame = 0;
  uint32_t constants[2] = {};
  GuestDouble register_load{0x8245E578, [this](PPCContext& c, uint8_t*) {
                              SetResult(c, c.r3.u32 == 5 ? register_value : 0);
                            }};
  uint32_t register_value = 0;
};

TEST_F(PushHandlerTest, PushListResolvesConstantAndRegisterReferences) {
  register_value = HeldValue(1, 55);
  const uint32_t plain = HeldValue(1, 7);
  const uint32_t undefined_ref = Ref(8, false, 1);
  const uint32_t list = Alloc(16, 4);
  const uint32_t entries[4] = {Ref(8, true, 1), Ref(4, true, 5), undefined_ref, plain};
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(list + 4 * i, entries[i]);
  const uint32_t code = Alloc(16, 16);
  PlaceU32(code + 4, 4);
  PlaceU32(code + 8, list);
  EXPECT_EQ(Handle(sub_8243BA68, code + 1), code + 12);
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{constants[1], register_value, undefined_ref, plain}));
  EXPECT_EQ(Refs(constants[1]), 2u);
  EXPECT_EQ(Refs(plain), 2u);

  PlaceU32(code + 4, 0);
  EXPECT_EQ(Handle(sub_8243BA68, code + 3), code + 12);
  EXPECT_EQ(Depth(), 4u);
}

TEST_F(PushHandlerTest, PushConstantByOneOrTwoByteIndex) {
  struct Case {
    PPCFunc* handler;
    std::vector<uint8_t> operand;
    bool in_pool;
    uint32_t index;
  };
  const Case cases[] = {
      {sub_8243C730, {0x01}, true, 1},
      {sub_8243C780, {0x00, 0x01}, true, 1},
      {sub_8243C780, {0x01, 0x00}, false, 0},  // 256: past the pool
      {sub_8243C730, {0x02}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand.size());
    PlaceU32(kContext, 0);
    const uint32_t code = Alloc(8, 4);
    PlaceBytes(code, c.operand.data(), c.operand.size());
    EXPECT_EQ(Handle(c.handler, code), code + c.operand.size());
    EXPECT_EQ(Stack(), std::vector<uint32_t>{c.in_pool ? constants[c.index] : undefined});
  }
}

TEST_F(PushHandlerTest, ThrowMovesTheTopValueIntoThePendingSlot) {
  const uint32_t thrown = HeldValue(1, 3);
  Call(ctx, base(), sub_8242E2C8, thrown);
  PlaceU32(stack, thrown);
  PlaceU32(kContext, 1);
  PlaceU32(kContext + 84, 0);
  Handle(sub_8243CDB8, 0x40000000);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(U32(kContext + 84), thrown);
  EXPECT_EQ(Refs(thrown), 2u);
}

TEST_F(PushHandlerTest, DuplicateAndStoreRegisterKeepTheTopValue) {
  GuestDouble register_store{0x8245E590};
  const uint32_t top = HeldValue(1, 3);
  Call(ctx, base(), sub_8242E2C8, top);
  PlaceU32(stack, top);
  PlaceU32(kContext, 1);
  Handle(sub_8243B510, 0x40000000);
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{top, top}));
  EXPECT_EQ(Refs(top), 3u);
  const uint32_t code = Alloc(16, 16);
  PlaceU32(code + 4, 9);
  EXPECT_EQ(Handle(sub_8243BA38, code + 2), code + 8);
  ASSERT_EQ(register_store.count(), 1u);
  EXPECT_EQ(register_store.calls()[0].u32(3), 9u);
  EXPECT_EQ(register_store.calls()[0].u32(4), top);
  EXPECT_EQ(Depth(), 2u);
}

TEST_F(PushHandlerTest, EmptyStackLeavesDuplicateThrowAndStoreWithNothingToDo) {
  GuestDouble register_store{0x8245E590};
  PlaceU32(kContext + 84, 0);
  const uint32_t code = Alloc(16, 16);
  for (PPCFunc* handler : {sub_8243B510, sub_8243CDB8, sub_8243BA38}) Handle(handler, code);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(U32(kContext + 84), 0u);
  EXPECT_EQ(register_store.count(), 0u);
}

TEST_F(PushHandlerTest, UndefinedAndGlobalPushes) {
  const uint32_t global = HeldValue(1, 8);
  PlaceU32(pim::kGlobalObject, global);
  Handle(sub_8243C468, 0x40000000);
  Handle(sub_8243C4A0, 0x40000000);
  Handle(sub_8243C550, 0x40000000);
  EXPECT_EQ(Stack(), (std::vector<uint32_t>{undefined, undefined, global}));
  EXPECT_EQ(Refs(global), 2u);
}

TEST_F(PushHandlerTest, FullStackRefusesAPush) {
  PlaceU32(kContext + 4, 1);
  Handle(sub_8243C468, 0x40000000);
  Handle(sub_8243C468, 0x40000000);
  EXPECT_EQ(Depth(), 1u);
  EXPECT_EQ(Refs(undefined), 2u);
}

}  // namespace
}  // namespace pim_test
