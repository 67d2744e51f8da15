// Publishing camera tuning values in the named-variable registry, and the bounded text copies
// that build the names they are registered under.
#pragma once

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace camera::tuning {

constexpr uint32_t kRegistryWord = 0x82D14EC0;  // the registry is at this word + 4
constexpr uint32_t kZero = 0x82000B30;

inline uint32_t Registry(const uint8_t* base) { return rex::LoadU32(base, kRegistryWord) + 4; }

// A three-float variable.
inline void RegisterVector(PPCContext& ctx, uint8_t* base, uint32_t variable, uint32_t name1,
                           uint32_t name2, uint32_t name3) {
  rex::ppc::Call(ctx, base, sub_82351848, Registry(base), variable, name1, name2, name3);
}

// A float without a range: both limits the image zero, flag byte and count 0.
inline void RegisterScalar(PPCContext& ctx, uint8_t* base, uint32_t variable, uint32_t name1,
                           uint32_t name2, uint32_t name3) {
  const float zero = rex::LoadF32(base, kZero);
  rex::ppc::Call(ctx, base, sub_82351720, Registry(base), variable, name1, name2, name3, 0u, zero,
                 zero, 0u);
}

inline void Unregister(PPCContext& ctx, uint8_t* base, uint32_t variable) {
  rex::ppc::Call(ctx, base, sub_82350C88, Registry(base), variable);
}

// Appends the zero-terminated text at `from` to the text at `to`, never writing at or past
// `end`: a text that does not fit is cut and still terminated.
inline void AppendText(uint8_t* base, uint32_t to, uint32_t end, uint32_t from) {
  uint32_t at = to;
  while (at + 1 < end && rex::LoadU8(base, at) != 0) ++at;
  for (uint8_t c = rex::LoadU8(base, from); c != 0 && at + 1 < end; c = rex::LoadU8(base, ++from))
    rex::StoreU8(base, at++, c);
  if (at < end) rex::StoreU8(base, at, 0);
}

inline void CopyText(uint8_t* base, uint32_t to, uint32_t end, uint32_t from) {
  rex::StoreU8(base, to, 0);
  AppendText(base, to, end, from);
}

}  // namespace camera::tuning
