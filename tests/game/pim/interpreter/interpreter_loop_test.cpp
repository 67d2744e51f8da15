// The action interpreter loop over a handler table of recording handlers: how runs of each kind
// start, stop and end, what they leave on the value stack and the target stack, and when the
// zero-count table is flushed.
#include <functional>
#include <memory>
#include <vector>

#include "../builtins/builtins_fixture.h"
#include "game/pim/interpreter/interpreter_context.h"

namespace pim_test {
namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kHandlerBase = 0x82490100;  // handler of opcode k at kHandlerBase + 16k
constexpr uint32_t kStackCapacity = 32;
constexpr uint32_t kStartValue = 0x40AB0000;

class InterpreterLoopTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceU32(undefined + 4, pim::WithRefCount(U32(undefined + 4), 1));
    const uint32_t values = Alloc(4 * kStackCapacity, 4);
    const uint32_t targets = Alloc(4 * kStackCapacity, 4);
    PlaceU32(pim::kValueStackDepth, 0);
    PlaceU32(pim::kValueStackCapacity, kStackCapacity);
    PlaceU32(pim::kValueStackEntries, values);
    PlaceU32(pim::kTargetStackDepth, 0);
    PlaceU32(pim::kTargetStack + 4, kStackCapacity);
    PlaceU32(pim::kTargetStackEntries, targets);
    PlaceU32(pim::kPendingValueSlot, 0);
    PlaceU32(pim::kValueStackFloor, 0x1234);
    for (uint32_t op = 0; op < 256; ++op) {
      PlaceU32(pim::kActionHandlerTable + 4 * op, kHandlerBase + 16 * op);
    }
    scope = HeldValue(1);
  }

  uint32_t Depth() const { return U32(pim::kValueStackDepth); }
  uint32_t StackEntry(uint32_t i) const { return U32(U32(pim::kValueStackEntries) + 4 * i); }
  void Push(uint32_t v) {
    PlaceU32(U32(pim::kValueStackEntries) + 4 * Depth(), v);
    PlaceU32(pim::kValueStackDepth, Depth() + 1);
    Call(ctx, base(), sub_8242E2C8, v);
  }
  uint32_t Code(const std::vector<uint8_t>& bytes) {
    const uint32_t code = Alloc(static_cast<uint32_t>(bytes.size()) + 4);
    PlaceBytes(code, bytes.data(), bytes.size());
    return code;
  }
  uint32_t Run(uint32_t code, int32_t budget) {
    return Call(ctx, base(), sub_82439768, pim::kInterpreterContext, code, scope, budget,
                0x40DD0000u)
        .u32();
  }
  // A handler for an opcode that records its calls in `ran` and then does `then`.
  std::unique_ptr<GuestDouble> Handler(uint8_t op,
                                       std::function<void(PPCContext&, uint8_t*)> then = nullptr) {
    return std::make_unique<GuestDouble>(kHandlerBase + 16 * op,
                                         [this, op, then](PPCContext& c, uint8_t* b) {
                                           ran.push_back(op);
                                           if (then) then(c, b);
                                         });
  }

  uint32_t scope = 0;
  std::vector<uint8_t> ran;
  GuestDouble start_lookup{0x82438B68, [this](PPCContext& c, uint8_t*) {
                             looked_up_with_target = U32(pim::kTargetStackDepth);
                             scope_refs_at_lookup = Refs(scope);
                             SetResult(c, kStartValue);
                           }};
  GuestDouble flush{0x824621C0};
  uint32_t looked_up_with_target = 0, scope_refs_at_lookup = 0;
};

TEST_F(InterpreterLoopTest, EndOpcodeAloneInAnUnlimitedRunPushesAndPopsTheTargetAndFlushes) {
  PlaceU32(zero_table + 4, 2);
  const uint32_t code = Code({0x00});
  EXPECT_EQ(Run(code, -1), code + 1);
  ASSERT_EQ(start_lookup.count(), 1u);
  const auto& call = start_lookup.calls()[0];
  EXPECT_EQ(call.u32(3), pim::kInterpreterContext);
  EXPECT_EQ(call.u32(4), scope);
  EXPECT_EQ(call.u32(5), 0u);
  EXPECT_EQ(call.u32(6), pim::kBuiltinNameSlots + 640);
  EXPECT_EQ(call.u32(7), 1u);
  EXPECT_EQ(call.u32(8), 1u);
  EXPECT_EQ(call.u32(9), 0u);
  EXPECT_EQ(looked_up_with_target, 1u);
  EXPECT_EQ(scope_refs_at_lookup, 2u);
  EXPECT_EQ(U32(pim::kTargetStackDepth), 0u);
  EXPECT_EQ(Refs(scope), 1u);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(U32(pim::kValueStackFloor), 0x1234u);
  ASSERT_EQ(flush.count(), 1u);
  EXPECT_EQ(flush.calls()[0].u32(3), zero_table);
}

TEST_F(InterpreterLoopTest, EmptyZeroCountTableIsNotFlushed) {
  Run(Code({0x00}), -1);
  EXPECT_EQ(flush.count(), 0u);
}

TEST_F(InterpreterLoopTest, BudgetedRunsEndWithTheUndefinedValueAboveTheFloor) {
  struct Case {
    std::vector<uint8_t> code;
    int32_t budget;
    std::vector<uint8_t> ran;
    uint32_t end_offset;
  };
  const Case cases[] = {
      {{0x00}, 10, {}, 1},
      {{0x01, 0x00}, 0, {}, 1},
      {{0x01, 0x02, 0x03, 0x04}, 3, {1, 2, 3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.budget);
    ran.clear();
    auto h1 = Handler(1), h2 = Handler(2), h3 = Handler(3), h4 = Handler(4);
    const uint32_t held = HeldValue(1);
    Push(held);
    PlaceU32(undefined + 4, pim::WithRefCount(U32(undefined + 4), 1));
    const uint32_t code = Code(c.code);
    EXPECT_EQ(Run(code, c.budget), code + c.end_offset);
    EXPECT_EQ(ran, c.ran);
    ASSERT_EQ(Depth(), 2u);
    EXPECT_EQ(StackEntry(0), held);
    EXPECT_EQ(StackEntry(1), undefined);
    EXPECT_EQ(Refs(undefined), 2u);
    EXPECT_EQ(U32(pim::kTargetStackDepth), 0u);  // budgeted runs leave the target stack alone
    PlaceU32(pim::kValueStackDepth, 0);
  }
}

TEST_F(InterpreterLoopTest, HandlersReceiveTheContextTheFrameAndTheOpcodeTimesFour) {
  uint32_t frame = 0;
  auto h = Handler(0x96, [&](PPCContext& c, uint8_t*) {
    frame = c.r4.u32;
    EXPECT_EQ(c.r3.u32, pim::kInterpreterContext);
    EXPECT_EQ(c.r5.u32, 0x96u * 4);
    EXPECT_EQ(U32(frame + pim::kFrameScopeA), scope);
    EXPECT_EQ(U32(frame + pim::kFrameScopeB), 0u);
    EXPECT_EQ(U32(frame + pim::kFrameEndAddress), 0u);
    EXPECT_EQ(U32(frame + pim::kFrameStartValue), kStartValue);
    EXPECT_EQ(U8(frame + pim::kFrameExitFlag), 0u);
    EXPECT_EQ(U32(frame + pim::kFrameDisplayState), 0x40DD0000u);
    EXPECT_EQ(U32(pim::kValueStackFloor), 0u);
    // Skip the two operand bytes.
    PlaceU32(frame, U32(frame) + 2);
  });
  const uint32_t code = Code({0x96, 0xEE, 0xEE, 0x00});
  EXPECT_EQ(Run(code, -1), code + 4);
  EXPECT_EQ(ran, std::vector<uint8_t>{0x96});
}

TEST_F(InterpreterLoopTest, ExitFlagEndsTheRunBeforeTheNextOpcode) {
  auto h1 = Handler(1, [&](PPCContext& c, uint8_t*) { PlaceU8(c.r4.u32 + 20, 1); });
  auto h2 = Handler(2);
  const uint32_t code = Code({0x01, 0x02, 0x00});
  EXPECT_EQ(Run(code, -1), code + 2);
  EXPECT_EQ(ran, std::vector<uint8_t>{1});
}

TEST_F(InterpreterLoopTest, PendingValueAtEntryRunsNothingButStillTrimsPopsAndFlushes) {
  PlaceU32(pim::kPendingValueSlot, HeldValue(1));
  PlaceU32(zero_table + 4, 1);
  auto h1 = Handler(1);
  Run(Code({0x01, 0x00}), -1);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(U32(pim::kTargetStackDepth), 0u);
  EXPECT_EQ(Refs(scope), 1u);
  EXPECT_EQ(flush.count(), 1u);
}

TEST_F(InterpreterLoopTest, ThrownValueStopsTheRunAfterItsHandler) {
  auto h1 = Handler(1, [&](PPCContext&, uint8_t*) { PlaceU32(pim::kPendingValueSlot, scope); });
  auto h2 = Handler(2);
  const uint32_t code = Code({0x01, 0x02, 0x00});
  EXPECT_EQ(Run(code, 8), code + 1);
  EXPECT_EQ(ran, std::vector<uint8_t>{1});
  EXPECT_EQ(Depth(), 0u);  // nothing left: no result pushed
}

TEST_F(InterpreterLoopTest, ValuesLeftAboveTheFloorAreTrimmed) {
  // Unlimited runs pop all of them; budgeted runs keep the lowest as their result.
  for (int32_t budget : {-1, 20}) {
    SCOPED_TRACE(budget);
    const uint32_t below = HeldValue(1);
    Push(below);
    uint32_t left[3] = {HeldValue(1), HeldValue(1), HeldValue(1)};
    auto h1 = Handler(1, [&](PPCContext&, uint8_t*) {
      for (uint32_t v : left) Push(v);
    });
    Run(Code({0x01, 0x00}), budget);
    const uint32_t expected_depth = budget < 0 ? 1 : 2;
    ASSERT_EQ(Depth(), expected_depth);
    EXPECT_EQ(StackEntry(0), below);
    EXPECT_EQ(Refs(below), 2u);
    EXPECT_EQ(Refs(left[0]), budget < 0 ? 1u : 2u);
    EXPECT_EQ(Refs(left[1]), 1u);
    EXPECT_EQ(Refs(left[2]), 1u);
    if (budget >= 0) {
      EXPECT_EQ(StackEntry(1), left[0]);
    }
    EXPECT_EQ(U32(pim::kValueStackFloor), 0x1234u);
    PlaceU32(pim::kValueStackDepth, 0);
  }
}

TEST_F(InterpreterLoopTest, ScopeOverrideIsDroppedWhenTheEndAddressIsReached) {
  const uint32_t override_target = HeldValue(1);
  const uint32_t code = Code({0x01, 0x02, 0x03, 0x00});
  std::vector<uint32_t> seen;
  auto h1 = Handler(1, [&](PPCContext& c, uint8_t* b) {
    Call(c, b, sub_8242E2C8, override_target);
    PlaceU32(c.r4.u32 + 8, override_target);
    PlaceU32(c.r4.u32 + 12, code + 2);
  });
  auto record = [&](PPCContext& c, uint8_t*) {
    seen.push_back(U32(c.r4.u32 + 8));
    seen.push_back(U32(c.r4.u32 + 12));
    seen.push_back(Refs(override_target));
  };
  auto h2 = Handler(2, record), h3 = Handler(3, record);
  Run(code, -1);
  EXPECT_EQ(seen, (std::vector<uint32_t>{override_target, code + 2, 2, 0, 0, 1}));
}

TEST_F(InterpreterLoopTest, FlushWaitsUntilNoOuterRunHoldsValues) {
  struct Case {
    bool outer_value;  // a value of an outer run below
    bool real_result;  // the inner run's result is a real value, else the undefined value
    bool flushed;
  };
  const Case cases[] = {{true, true, false}, {false, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outer_value << c.real_result);
    PlaceU32(pim::kValueStackDepth, 0);
    PlaceU32(zero_table + 4, 3);
    const size_t flushes = flush.count();
    if (c.outer_value) Push(HeldValue(1));
    const uint32_t result = HeldValue(1);
    auto h1 = Handler(1, [&](PPCContext&, uint8_t*) {
      if (c.real_result) Push(result);
    });
    Run(Code({0x01, 0x00}), 10);
    EXPECT_EQ(flush.count() - flushes, c.flushed ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pim_test
