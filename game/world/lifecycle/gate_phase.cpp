// Gate phases: a gate lets slots 0 and 1 run in phase 0 and gives the way to slot 2 (phase 1) or
// slot 3 (phase 2) once a stopped record has waited there long enough or the way is clear, and
// returns to phase 0 when the others are in demand or its slot is free.
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using ppc::Call;

namespace {

constexpr uint32_t kRoutes = 0x82ABBF70 + 0x32DD0, kRouteSize = 80;
constexpr uint32_t kRouteStopDistance = 16, kRouteLevel = 40, kRouteHold = 66;
constexpr uint32_t kRouteFlags = 71, kRouteByte72 = 72;
constexpr uint8_t kRouteFlagPriority = 0x04, kHeld = 2, kReleased = 1;
constexpr uint32_t kWait2Start = 4, kWait3Start = 8, kPhaseTime = 12, kHeldRecords = 16;
constexpr uint32_t kPhase = 20, kWaiting2 = 21, kWaiting3 = 22, kCause = 23, kTracked = 24;
constexpr uint32_t kWait2On = 25, kWait3On = 26, kLeftPhase0 = 27, kHasSlot1 = 28;
constexpr uint8_t kNone = 0xFF;
constexpr uint32_t kNoDistance = 0x8200D098, kStopped = 0x8200ED80;
constexpr uint32_t kWait2Limit = 0x82044FC8, kWait3Limit = 0x82045000, kMinPhase = 0x820450C4;
constexpr uint32_t kScanOnly = 0xFFFFFFFF;

struct Gate {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t at;
  float clock;

  uint8_t U8(uint32_t o) const { return LoadU8(base, at + o); }
  void Set(uint32_t o, uint8_t v) { StoreU8(base, at + o, v); }
  float F(uint32_t o) const { return LoadF32(base, at + o); }
  static uint32_t Route(uint8_t n) { return kRoutes + kRouteSize * n; }
  bool Stopped(uint8_t n) const {
    return LoadF32(base, Route(n) + kRouteLevel) < LoadF32(base, kStopped);
  }
  bool Clear(uint32_t mode) { return Call(ctx, base, sub_82326848, at, mode).u32() == 1; }
  bool NotWaiting(uint32_t slot) { return Call(ctx, base, sub_82326670, at, slot).u32() == 1; }
  void Hold(uint32_t slot) { Call(ctx, base, sub_82330238, at, slot); }
  void Release(uint32_t slot) {
    if (slot == 1 && U8(kHasSlot1) == 0) return;
    const uint8_t n = U8(kHeldRecords + slot);
    if (n != kNone && LoadU8(base, Route(n) + kRouteHold) == kHeld) {
      StoreF32(base, Route(n) + kRouteStopDistance, LoadF32(base, kNoDistance));
      StoreU8(base, Route(n) + kRouteHold, kReleased);
    }
    Set(kHeldRecords + slot, kNone);
  }
  void LeavePhase0(uint32_t slot) {
    const uint32_t waiting = slot == 2 ? kWaiting2 : kWaiting3;
    const uint8_t cause = U8(waiting);
    Set(waiting, kNone);
    Set(slot == 2 ? kWait2On : kWait3On, 0);
    Set(kPhase, uint8_t(slot - 1));
    StoreF32(base, at + kPhaseTime, clock);
    Set(kCause, cause);
    Set(kLeftPhase0, 1);
  }
  void BackToPhase0() {
    Set(kCause, kNone);
    Set(kLeftPhase0, 0);
    Set(kPhase, 0);
  }
  bool Demand() { return !NotWaiting(0) || (U8(kHasSlot1) != 0 && !NotWaiting(1)); }
  bool SlotFree(uint32_t slot) {
    const uint32_t r = Call(ctx, base, sub_82326728, at, slot).u32();
    if (r != 0 && (LoadU8(base, r + kRouteFlags) & kRouteFlagPriority) != 0) return false;
    return NotWaiting(slot) && Clear(kScanOnly);
  }
  // Phases 1 and 2 end when the others are in demand after the minimum time or the slot is free.
  void RunOrReturn(uint32_t slot) {
    const bool due = clock - F(kPhaseTime) > LoadF32(base, kMinPhase) && Demand();
    if (!due && !SlotFree(slot)) return;
    if (Clear(kScanOnly)) {
      if (slot == 3) Set(kTracked, kNone);
      BackToPhase0();
    } else {
      Hold(2);
    }
  }
};

}  // namespace

// r3 = gate, r4 = argument byte, f1 = module clock.
PPC_FUNC_IMPL(__imp__sub_8233EDD0) {
  Gate g{ctx, base, ctx.r3.u32, float(ctx.f1.f64)};
  const uint32_t argument = ctx.r4.u32 & 0xFF;
  switch (g.U8(kPhase)) {
    case 0: {
      g.Release(0);
      g.Release(1);
      Call(ctx, base, sub_82336CA0, g.at, 2u, argument);
      Call(ctx, base, sub_82336CA0, g.at, 3u, argument);
      if (g.U8(kWaiting2) != kNone) {
        if (g.Stopped(g.U8(kWaiting2))) {
          if (g.U8(kWait2On) == 0) {
            StoreF32(base, g.at + kWait2Start, g.clock);
            g.Set(kWait2On, 1);
          } else if (g.clock - g.F(kWait2Start) > LoadF32(base, kWait2Limit)) {
            return g.LeavePhase0(2);
          }
        }
        if (g.Clear(0)) return g.LeavePhase0(2);
      }
      const uint8_t e = g.U8(kWaiting3);
      if (e == kNone || !g.Stopped(e)) return;
      if (g.U8(kWait3On) == 0) {
        StoreF32(base, g.at + kWait3Start, g.clock);
        g.Set(kWait3On, 1);
      } else if (g.clock - g.F(kWait3Start) > LoadF32(base, kWait3Limit)) {
        return g.LeavePhase0(3);
      }
      if (g.Clear(0) && g.NotWaiting(2) && g.Clear(kScanOnly)) g.LeavePhase0(3);
      return;
    }
    case 1:
      g.Hold(0);
      g.Hold(1);
      g.Release(2);
      g.RunOrReturn(2);
      return;
    case 2: {
      if (g.U8(kTracked) == kNone) {
        const uint32_t r = Call(ctx, base, sub_82326728, g.at, 0u).u32();
        if (r != 0 && (LoadU8(base, r + kRouteFlags) & kRouteFlagPriority) != 0) {
          g.Set(kTracked, uint8_t(Call(ctx, base, sub_82336B10, g.at, 0u, argument).u32()));
        }
      }
      const uint8_t e = g.U8(kWaiting3);
      if (g.U8(kTracked) != kNone && e != kNone &&
          (LoadU8(base, Gate::Route(e) + kRouteFlags) & kRouteFlagPriority) != 0) {
        if (LoadU8(base, Gate::Route(e) + kRouteByte72) == 0) {
          StoreF32(base, Gate::Route(e) + kRouteStopDistance, LoadF32(base, kNoDistance));
          StoreU8(base, Gate::Route(e) + kRouteHold, kReleased);
        } else {
          g.Set(kTracked, kNone);
        }
      }
      g.Hold(0);
      g.Hold(1);
      g.Hold(2);
      g.Release(3);
      g.RunOrReturn(3);
      return;
    }
    default:
      return;
  }
}
