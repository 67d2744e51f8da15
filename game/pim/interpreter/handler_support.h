// What the action handlers share: the operands on top of the value stack, the script version,
// the value-defined test and the replacement of operands by a result value.
#pragma once

#include <cstdint>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace pim::interpreter {

// The script version from which operands without the value-defined bit make undefined results.
constexpr uint32_t kStrictScriptVersion = 7;

// The value k entries below the top of the context's value stack (0 the top).
inline uint32_t StackValue(const uint8_t* base, uint32_t context, uint32_t k) {
  const uint32_t depth = rex::LoadU32(base, context + kValueVectorCount);
  return rex::LoadU32(base,
                      rex::LoadU32(base, context + kValueVectorEntries) + 4 * (depth - 1 - k));
}

// Stores a value at the top of a ValueVector; refused (nothing written, false) when it is full.
inline bool PushEntry(uint8_t* base, uint32_t vector, uint32_t value) {
  const uint32_t count = rex::LoadU32(base, vector + kValueVectorCount);
  const uint32_t index = count & kValueVectorIndexMask;
  if (index >= (rex::LoadU32(base, vector + kValueVectorCapacity) & kValueVectorIndexMask)) {
    return false;
  }
  rex::StoreU32(base, rex::LoadU32(base, vector + kValueVectorEntries) + 4 * index, value);
  rex::StoreU32(base, vector + kValueVectorCount, count + 1);
  return true;
}

// Pushes a value on the context's value stack and takes a reference on it.
inline void PushValue(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t value) {
  if (PushEntry(base, context, value)) {
    rex::ppc::CallVirtualSlot(ctx, base, value, kSlotTakeReference);
  }
}

inline bool IsDefinedValue(const uint8_t* base, uint32_t value) {
  return (rex::LoadU32(base, value + 4) & kConstructedBit) != 0;
}

inline uint32_t ScriptVersion(PPCContext& ctx, uint8_t* base) {
  return rex::ppc::Call(ctx, base, sub_82427278).u32();
}

inline uint32_t NewFloat(PPCContext& ctx, uint8_t* base, float value) {
  return builtins::NewValue(ctx, base, kNumberValuePool, kFloatKind, kFloatValueClass,
                            [&](uint32_t at) { rex::StoreF32(base, at, value); });
}
inline uint32_t NewBoolean(PPCContext& ctx, uint8_t* base, bool value) {
  return builtins::NewValue(ctx, base, kBooleanValuePool, kBooleanKind, kBooleanValueClass,
                            [&](uint32_t at) { rex::StoreU8(base, at, value ? 1 : 0); });
}

// Pushes a newly made value; one that could not be made (the heap exhausted) is replaced by the
// shared undefined value.
inline void PushResult(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t value) {
  PushValue(ctx, base, context, value != 0 ? value : rex::LoadU32(base, kUndefinedValueWord));
}

// Replaces the top n values by a result (a reference taken on it); a result that could not be
// made (0, the heap exhausted) is replaced by the shared undefined value.
inline void ReplaceTop(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t n,
                       uint32_t result) {
  if (result == 0) result = rex::LoadU32(base, kUndefinedValueWord);
  rex::ppc::Call(ctx, base, sub_82429248, context, n, result);
}

}  // namespace pim::interpreter
