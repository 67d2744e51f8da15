// Action handlers that work on the context or the frame record rather than on values: the
// constant pool, the pop, the exit and the empty handlers. Each receives r3 = context,
// r4 = frame record, r5 = opcode x 4.
#include "game/pim/interpreter/interpreter_context.h"
#include "game/pim/movie_object.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

// Constant pool: the two aligned operand words (entry count, value array) become the context's
// pool; no references are taken, the constants belong to the prepared code.
PPC_FUNC_IMPL(__imp__sub_824380A8) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t frame = ctx.r4.u32;
  const uint32_t operand = (LoadU32(base, frame + kFrameInstruction) + 3) & ~3u;
  StoreU32(base, frame + kFrameInstruction, operand + 8);
  StoreU32(base, context + (kConstantPoolCount - kInterpreterContext), LoadU32(base, operand));
  StoreU32(base, context + (kConstantPoolEntries - kInterpreterContext),
           LoadU32(base, operand + 4));
}

// Pop: drops the top value unless the stack is at the run's floor; a stack left with one value
// flushes the zero-count table.
PPC_FUNC_IMPL(__imp__sub_82439F50) {
  const uint32_t context = ctx.r3.u32;
  const int32_t depth = static_cast<int32_t>(LoadU32(base, context + kValueVectorCount));
  const int32_t floor =
      static_cast<int32_t>(LoadU32(base, context + (kValueStackFloor - kInterpreterContext)));
  if (floor < depth && depth >= 1) {
    const uint32_t top = LoadU32(
        base, LoadU32(base, context + kValueVectorEntries) + 4 * static_cast<uint32_t>(depth - 1));
    CallVirtualSlot(ctx, base, top, kSlotDropReference);
    StoreU32(base, context + kValueVectorCount, static_cast<uint32_t>(depth - 1));
  }
  const uint32_t zero_table = LoadU32(base, kZeroCountTableWord);
  if (depth == 1 && LoadU32(base, zero_table + 4) != 0) Call(ctx, base, sub_824621C0, zero_table);
}

// Exit: the loop ends the run at its next fetch.
PPC_FUNC_IMPL(__imp__sub_82437E90) { StoreU8(base, ctx.r4.u32 + kFrameExitFlag, 1); }

// Empty handlers of opcodes without an action of their own.
PPC_FUNC_IMPL(__imp__sub_82437DD0) {}
PPC_FUNC_IMPL(__imp__sub_82437DD8) {}
PPC_FUNC_IMPL(__imp__sub_82437E60) {}
PPC_FUNC_IMPL(__imp__sub_82437E68) {}
PPC_FUNC_IMPL(__imp__sub_82437E70) {}
PPC_FUNC_IMPL(__imp__sub_82437E78) {}
PPC_FUNC_IMPL(__imp__sub_82437E80) {}
PPC_FUNC_IMPL(__imp__sub_82437E88) {}
PPC_FUNC_IMPL(__imp__sub_82437EA0) {}
PPC_FUNC_IMPL(__imp__sub_824380D8) {}
