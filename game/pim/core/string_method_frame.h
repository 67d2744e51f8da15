// The string method frame: the receiver and the argument count in registers, argument i at
// entry depth - 1 - i of the value stack (the first on top), and the result boxed as a
// StringValue or an integer value with count 0.
#pragma once

#include <cstdint>

#include "game/pim/builtins/builtin_records.h"
#include "game/pim/core/string_core.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace pim::string_methods {

inline uint32_t Argument(const uint8_t* base, uint32_t i) {
  const uint32_t depth = rex::LoadU32(base, kValueStackDepth);
  return rex::LoadU32(base, rex::LoadU32(base, kValueStackEntries) + 4 * (depth - 1 - i));
}

inline int32_t IntegerArgument(PPCContext& ctx, uint8_t* base, uint32_t i) {
  return rex::ppc::Call(ctx, base, sub_8242C678, Argument(base, i)).s32();
}

inline uint32_t Undefined(const uint8_t* base) { return rex::LoadU32(base, kUndefinedValueWord); }

// String result boxing: a StringValue (recycled first) takes the word's string; the word keeps
// its own reference for its owner to release. 0 when no object could be had.
inline uint32_t BoxString(PPCContext& ctx, uint8_t* base, uint32_t word) {
  const uint32_t object = builtins::TakeStringValue(ctx, base);
  if (object != 0) rex::ppc::Call(ctx, base, sub_82433DA0, object, word);
  return object;
}

}  // namespace pim::string_methods
