// The simulation object's timed toggle: two clocks advanced by the time increment, the toggle
// flipped once whenever the period clock reaches its period, the toggle's state marked in the
// object's flags, the record placed against the object's frame and its linked record marked.
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kPeriod = 0x8200DAFC;

constexpr uint32_t kClock = 4, kPeriodClock = 8, kToggle = 52;
constexpr uint32_t kObjectFlags = 7064;
constexpr uint8_t kToggleOffBits = 0x12, kToggleOnBits = 0x60;
constexpr uint32_t kLinkedFlags = 0, kLinkedA = 8, kLinkedB = 28;
constexpr uint8_t kLinkedMark = 0x02;

}  // namespace

// r3 = the toggle record A, r5 = the simulation object S, r6 = the linked record E, f1 = the
// time increment.
PPC_FUNC_IMPL(__imp__sub_820E9938) {
  const uint32_t a = ctx.r3.u32, s = ctx.r5.u32, e = ctx.r6.u32;
  const float d = static_cast<float>(ctx.f1.f64);
  StoreF32(base, a + kClock, LoadF32(base, a + kClock) + d);
  StoreF32(base, a + kPeriodClock, LoadF32(base, a + kPeriodClock) + d);
  Call(ctx, base, sub_820DD0B0, a, s);
  if (LoadF32(base, a + kPeriodClock) >= LoadF32(base, kPeriod)) {
    StoreU32(base, a + kPeriodClock, LoadU32(base, kZero));
    StoreU8(base, a + kToggle, LoadU8(base, a + kToggle) == 0 ? 1 : 0);
  }
  const uint8_t bits = LoadU8(base, a + kToggle) == 0 ? kToggleOffBits : kToggleOnBits;
  StoreU8(base, s + kObjectFlags, LoadU8(base, s + kObjectFlags) | bits);
  Call(ctx, base, sub_820DCE40, a, s, e);
  StoreU8(base, e + kLinkedFlags, LoadU8(base, e + kLinkedFlags) | kLinkedMark);
  StoreU32(base, e + kLinkedB, LoadU32(base, kOne));
  StoreU32(base, e + kLinkedA, LoadU32(base, kOne));
}
