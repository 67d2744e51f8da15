// The action interpreter loop: one block of action code run opcode by opcode through the handler
// table, an unlimited run for timeline code (the target pushed for its duration) or a budgeted
// run for a script body or a try block (one result left above the run's floor), the value stack
// trimmed back to its floor and the zero-count table flushed once no outer run holds values.
#include "game/pim/interpreter/handler_support.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::interpreter;
using rex::ppc::Call;
using rex::ppc::CallAddress;
using rex::ppc::CallVirtualSlot;
using rex::ppc::GuestStackFrame;

namespace {

constexpr int32_t kUnlimitedRun = -1;

}  // namespace

// Runs action code: r3 = context, r4 = start, r5 = scope A, r6 = budget (-1 unlimited, else the
// number of code bytes from the start that may run), r7 = display state. Result: the instruction
// pointer at the end of the run.
PPC_FUNC_IMPL(__imp__sub_82439768) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t start = ctx.r4.u32;
  const uint32_t scope_a = ctx.r5.u32;
  const int32_t budget = static_cast<int32_t>(ctx.r6.u32);
  const uint32_t display_state = ctx.r7.u32;
  const uint32_t value_stack = context;
  const uint32_t target_stack = context + (kTargetStack - kInterpreterContext);
  const uint32_t pending = context + (kPendingValueSlot - kInterpreterContext);
  const uint32_t floor_word = context + (kValueStackFloor - kInterpreterContext);

  GuestStackFrame guest_frame(ctx, base, kInterpreterFrameSize);
  const uint32_t frame = guest_frame.local();

  // A full target stack refuses the push; the pop at the end then leaves it alone too.
  bool target_pushed = false;
  if (budget == kUnlimitedRun) {
    target_pushed = PushEntry(base, target_stack, scope_a);
    if (target_pushed) CallVirtualSlot(ctx, base, scope_a, kSlotTakeReference);
  }
  StoreU32(base, frame + kFrameInstruction, start);
  StoreU32(base, frame + kFrameScopeA, scope_a);
  StoreU32(base, frame + kFrameScopeB, 0);
  StoreU32(base, frame + kFrameEndAddress, 0);
  const uint32_t start_value =
      Call(ctx, base, sub_82438B68, context, scope_a, 0u, kRunStartNameSlot, 1u, 1u, 0u).r3;
  StoreU32(base, frame + kFrameStartValue, start_value);
  StoreU8(base, frame + kFrameExitFlag, 0);
  StoreU32(base, frame + kFrameDisplayState, display_state);
  const uint32_t saved_floor = LoadU32(base, floor_word);
  StoreU32(base, floor_word, LoadU32(base, value_stack + kValueVectorCount));

  bool running = (Call(ctx, base, sub_824369E0, context).r3 & 0xFF) == 0;
  while (running) {
    uint32_t ip = LoadU32(base, frame + kFrameInstruction);
    const uint32_t end_address = LoadU32(base, frame + kFrameEndAddress);
    if (end_address != 0 && end_address == ip) {
      const uint32_t scope_b = LoadU32(base, frame + kFrameScopeB);
      if (scope_b != 0) CallVirtualSlot(ctx, base, scope_b, kSlotDropReference);
      StoreU32(base, frame + kFrameScopeB, 0);
      StoreU32(base, frame + kFrameEndAddress, 0);
    }
    const uint32_t opcode = LoadU8(base, ip);
    ++ip;
    StoreU32(base, frame + kFrameInstruction, ip);
    if (LoadU8(base, frame + kFrameExitFlag) != 0) break;
    if (budget >= 0 && static_cast<int32_t>(ip - start) > budget) {
      PushValue(ctx, base, value_stack, LoadU32(base, kUndefinedValueWord));
      break;
    }
    if (opcode == 0) {
      if (budget >= 0) PushValue(ctx, base, value_stack, LoadU32(base, kUndefinedValueWord));
      break;
    }
    CallAddress(ctx, base, LoadU32(base, kActionHandlerTable + 4 * opcode), context, frame,
                opcode * 4);
    running = LoadU32(base, pending) == 0;
  }

  const int32_t depth = static_cast<int32_t>(LoadU32(base, value_stack + kValueVectorCount));
  const int32_t run_floor = static_cast<int32_t>(LoadU32(base, floor_word));
  if (depth > run_floor) {
    const int32_t extra = budget < 0 ? depth - run_floor : depth - run_floor - 1;
    Call(ctx, base, sub_824291D8, value_stack, extra);
  }
  StoreU32(base, floor_word, saved_floor);
  if (target_pushed) {
    const uint32_t count = LoadU32(base, target_stack + kValueVectorCount);
    const uint32_t top = LoadU32(base, LoadU32(base, target_stack + kValueVectorEntries) +
                                           4 * ((count & kValueVectorIndexMask) - 1));
    CallVirtualSlot(ctx, base, top, kSlotDropReference);
    StoreU32(base, target_stack + kValueVectorCount, LoadU32(base, target_stack) - 1);
  }
  const uint32_t final_depth = LoadU32(base, value_stack + kValueVectorCount);
  const bool idle =
      final_depth == 0 ||
      (final_depth == 1 && LoadU32(base, LoadU32(base, value_stack + kValueVectorEntries)) ==
                               LoadU32(base, kUndefinedValueWord));
  const uint32_t zero_table = LoadU32(base, kZeroCountTableWord);
  if (idle && LoadU32(base, zero_table + 4) != 0) Call(ctx, base, sub_824621C0, zero_table);
  ctx.r3.u64 = LoadU32(base, frame + kFrameInstruction);
}
