// Handlers that push a fresh number or boolean: the constants 0, 1, true and false, and integers
// and floats read from the operand bytes after the opcode (no alignment). Each receives
// r3 = context, r4 = frame record.
#include <cstring>

#include "game/pim/interpreter/handler_support.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using namespace pim::interpreter;

namespace {

// The operand of `size` bytes at the instruction pointer, big-endian; the pointer moves past it.
uint32_t OperandBytes(uint8_t* base, uint32_t frame, uint32_t size) {
  const uint32_t ip = LoadU32(base, frame + kFrameInstruction);
  StoreU32(base, frame + kFrameInstruction, ip + size);
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) value = (value << 8) | LoadU8(base, ip + i);
  return value;
}

}  // namespace

// Push the integer 0, the integer 1, true, false.
PPC_FUNC_IMPL(__imp__sub_8244A9C8) {
  const uint32_t context = ctx.r3.u32;
  PushResult(ctx, base, context, builtins::NewInteger(ctx, base, 0));
}
PPC_FUNC_IMPL(__imp__sub_8244AB40) {
  const uint32_t context = ctx.r3.u32;
  PushResult(ctx, base, context, builtins::NewInteger(ctx, base, 1));
}
PPC_FUNC_IMPL(__imp__sub_8244ACB8) {
  const uint32_t context = ctx.r3.u32;
  PushResult(ctx, base, context, NewBoolean(ctx, base, true));
}
PPC_FUNC_IMPL(__imp__sub_8244AE30) {
  const uint32_t context = ctx.r3.u32;
  PushResult(ctx, base, context, NewBoolean(ctx, base, false));
}

// Push an integer from a signed byte, a signed big-endian half-word or a big-endian word.
PPC_FUNC_IMPL(__imp__sub_8244B440) {
  const uint32_t context = ctx.r3.u32;
  const auto n = static_cast<int8_t>(OperandBytes(base, ctx.r4.u32, 1));
  PushResult(ctx, base, context, builtins::NewInteger(ctx, base, n));
}
PPC_FUNC_IMPL(__imp__sub_8244B5C8) {
  const uint32_t context = ctx.r3.u32;
  const auto n = static_cast<int16_t>(OperandBytes(base, ctx.r4.u32, 2));
  PushResult(ctx, base, context, builtins::NewInteger(ctx, base, n));
}
PPC_FUNC_IMPL(__imp__sub_8244B768) {
  const uint32_t context = ctx.r3.u32;
  const auto n = static_cast<int32_t>(OperandBytes(base, ctx.r4.u32, 4));
  PushResult(ctx, base, context, builtins::NewInteger(ctx, base, n));
}
// Push a float from a big-endian single.
PPC_FUNC_IMPL(__imp__sub_8244B288) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t bits = OperandBytes(base, ctx.r4.u32, 4);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  PushResult(ctx, base, context, NewFloat(ctx, base, f));
}
