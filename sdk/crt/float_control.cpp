// The C runtime's floating-point control word (`_controlfp`): the game asks for 24-bit precision
// and for denormals flushed to zero. Host code computes in float where the guest stores float,
// so precision needs no host action; the denormal request sets flush-to-zero on this thread.
#include "rex/ppc/arith.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

namespace {
constexpr uint32_t kDenormalMask = 0x03000000;
constexpr uint32_t kDenormalFlush = 0x01000000;
// The control word as the guest last set it; the runtime's default is full precision with
// denormals kept.
thread_local uint32_t g_control_word = 0;
}  // namespace

// r3 = new bits, r4 = mask; returns the resulting control word.
PPC_FUNC_IMPL(__imp__sub_8259BC88) {
  const uint32_t bits = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  g_control_word = (g_control_word & ~mask) | (bits & mask);
  if ((mask & kDenormalMask) != 0 && (g_control_word & kDenormalMask) == kDenormalFlush) {
    rex::ppc::SetGuestFloatMode();
  }
  ctx.r3.u64 = g_control_word;
}
