// Controller vibration of the two player slots: pulse, effect and base-level requests, the
// per-slot state step, the per-frame output to the bound controllers, stop and resume, and the
// release of slots.
#include "game/core/framework/controller_manager.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace framework;
using rex::ppc::Call;

namespace {

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

constexpr uint32_t kFadeFactor = 0x820144A4;
constexpr uint32_t kOutputScale = 0x820133C8;
constexpr uint32_t kBaseLevelScale = 0x820130A4;
constexpr uint32_t kModeWithoutReset = 0x8287C698;
constexpr uint32_t kResetPlayerCount = 0x82CE000C;
constexpr uint32_t kPlayerRecords = 0x82CE0030;
constexpr uint32_t kPlayerRecordSize = 19200;
constexpr uint32_t kResetByte = 0x82D12FE0;

uint32_t Slot(uint64_t reg) { return static_cast<uint32_t>(static_cast<int8_t>(reg & 0xFF)); }

bool Allowed(const uint8_t* base, ManagerRef m, uint32_t s) {
  const int32_t c = kSlotController(s).Load(base, m);
  return LoadU8(base, m + (kVibrationAllowed + static_cast<uint32_t>(c))) != 0;
}

// Requests are refused while vibration is off for the game or the slot's controller, or the
// request's enable bit is clear.
bool Accepted(const uint8_t* base, ManagerRef m, uint32_t s, uint32_t enable) {
  return LoadU8(base, kVibrationOff) == 0 && Allowed(base, m, s) && (enable & 1) != 0;
}

PadRef SlotPad(const uint8_t* base, ManagerRef m, uint32_t s) {
  return Pad(m, static_cast<uint32_t>(kSlotController(s).Load(base, m)));
}

// Sends the slot's effect and pulse levels to its controller when it is connected.
void Send(PPCContext& ctx, uint8_t* base, ManagerRef m, uint32_t s) {
  const PadRef pad = SlotPad(base, m, s);
  if (!Call(ctx, base, sub_82360838, pad).boolean()) return;
  const float scale = F(base, kOutputScale);
  Call(ctx, base, sub_82360950, pad, kEffectLevel(s).Load(base, m) * scale);
  Call(ctx, base, sub_823609C8, pad, kPulseLevel(s).Load(base, m) * scale);
}

// Steps a bound slot and sends its levels when they changed.
void StepAndSend(PPCContext& ctx, uint8_t* base, ManagerRef m, uint32_t s) {
  if (kSlotBound(s).Load(base, m) != 0 && Call(ctx, base, sub_8210F248, m, s).u32() != 0) {
    Send(ctx, base, m, s);
  }
}

float TimeStep(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_8210B3C8, kGameTimer).f32();
}

}  // namespace

// Request: r3 = manager, r4 = mode, r5 = slot, r10 = enable bits, f1 (and f3, f4 for mode 1).
// Mode 0 a pulse of f1 seconds, mode 1 an effect.
PPC_FUNC_IMPL(__imp__sub_8210F560) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t mode = ctx.r4.u32;
  if (mode == 0) {
    const uint32_t s = Slot(ctx.r5.u64);
    if (!Accepted(base, m, s, ctx.r10.u32)) return;
    const float t = static_cast<float>(ctx.f1.f64);
    if (kPulseTime(s).Load(base, m) < t) kPulseTime(s).Store(base, m, t);
  } else if (mode == 1) {
    // The effect request takes the slot in r4 and the enable bits in r9; f1, f3, f4 pass on.
    ctx.r4.u64 = ctx.r5.u64;
    ctx.r9.u64 = ctx.r10.u64;
    sub_82104708(ctx, base);
  }
}

// Base level: r3 = manager, r4 = slot, r6 = enable bits, f1 = level.
PPC_FUNC_IMPL(__imp__sub_8210F5E0) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = Slot(ctx.r4.u64);
  if (!Accepted(base, m, s, ctx.r6.u32)) return;
  const float level = static_cast<float>(ctx.f1.f64);
  if (kBaseLevel(s).Load(base, m) != level) {
    kBaseLevel(s).Store(base, m, level * F(base, kBaseLevelScale));
  }
}

// Step of a slot: r3 = manager, r4 = slot. r3 = 1 when an output level changed.
PPC_FUNC_IMPL(__imp__sub_8210F248) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = Slot(ctx.r4.u64);
  if (!Allowed(base, m, s)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t mode = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
  if (mode != 0 && mode != kModeWithoutReset) {
    const uint32_t player = kPlayerRecords + kPlayerRecordSize * s;
    if (static_cast<int32_t>(LoadU32(base, kResetPlayerCount)) <= static_cast<int32_t>(s) ||
        LoadU8(base, player + 19176) != 0 || LoadU32(base, player + 13520) == 3 ||
        LoadU8(base, kResetByte) != 0) {
      kVibrationReset(s).Store(base, m, 1);
    }
  }
  const float released = F(base, kReleasedValue);
  if (kVibrationReset(s).Load(base, m) != 0) {
    for (auto field : kVibrationState) field(s).Store(base, m, released);
    kVibrationReset(s).Store(base, m, 0);
    ctx.r3.u64 = 1;
    return;
  }
  bool changed = false;
  float pulse = kPulseTime(s).Load(base, m);
  if (pulse > released) {
    pulse = pulse - TimeStep(ctx, base);
    kPulseTime(s).Store(base, m, pulse);
    if (pulse <= released) {
      kPulseLevel(s).Store(base, m, released);
      changed = true;
    } else if (kPulseLevel(s).Load(base, m) != F(base, kFullyPressed)) {
      kPulseLevel(s).Store(base, m, F(base, kFullyPressed));
      changed = true;
    }
  }
  float effect = kEffectTime(s).Load(base, m);
  const float base_level = kBaseLevel(s).Load(base, m);
  if (effect > released) {
    effect = effect - TimeStep(ctx, base);
    kEffectTime(s).Store(base, m, effect);
    if (effect <= released) {
      if (kEffectLevel(s).Load(base, m) != base_level) {
        kEffectLevel(s).Store(base, m, base_level);
        changed = true;
      }
      kPeak(s).Store(base, m, released);
      ctx.r3.u64 = changed ? 1 : 0;
      return;
    }
    if (effect > kFadeTime(s).Load(base, m)) {
      if (kEffectLevel(s).Load(base, m) != kPeak(s).Load(base, m)) {
        kEffectLevel(s).Store(base, m, kPeak(s).Load(base, m));
        changed = true;
      }
    } else {
      const float p = kPeak(s).Load(base, m) * F(base, kFadeFactor);
      const float target = p <= base_level ? base_level : p;
      if (kEffectLevel(s).Load(base, m) != target) {
        kEffectLevel(s).Store(base, m, target);
        kPeak(s).Store(base, m, target);
        changed = true;
      }
    }
  } else if (kEffectLevel(s).Load(base, m) != base_level) {
    kEffectLevel(s).Store(base, m, base_level);
    changed = true;
  }
  ctx.r3.u64 = changed ? 1 : 0;
}

// Per-frame output: r3 = manager. Stopped: the motors are held at rest.
PPC_FUNC_IMPL(__imp__sub_821145B8) {
  const ManagerRef m(ctx.r3.u32);
  if (kVibrationStopped.Load(base, m) == 0) {
    for (uint32_t s = 0; s < 2; ++s) StepAndSend(ctx, base, m, s);
    return;
  }
  const float released = F(base, kReleasedValue);
  for (uint32_t s = 0; s < 2; ++s) {
    const PadRef pad = SlotPad(base, m, s);
    if (!Call(ctx, base, sub_82360838, pad).boolean()) continue;
    if (Call(ctx, base, sub_82360900, pad).f32() != released) {
      Call(ctx, base, sub_82360950, pad, released);
    }
    if (Call(ctx, base, sub_82360928, pad).f32() != released) {
      Call(ctx, base, sub_823609C8, pad, released);
    }
  }
}

// Stop (r4 non-zero) or resume (0): r3 = manager.
PPC_FUNC_IMPL(__imp__sub_82114700) {
  const ManagerRef m(ctx.r3.u32);
  const uint8_t stop = ctx.r4.u8;
  if (stop != 0) {
    kVibrationReset(0).Store(base, kGameControllers, 1);
    kVibrationReset(1).Store(base, kGameControllers, 1);
    Call(ctx, base, sub_821145B8, kGameControllers);
  }
  Call(ctx, base, sub_82360C10, m, static_cast<uint32_t>(stop));
  kVibrationStopped.Store(base, m, stop);
}

// Release of a slot: r3 = manager, r4 = slot. Its state is cleared and sent, then unbound.
PPC_FUNC_IMPL(__imp__sub_82114500) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t s = Slot(ctx.r4.u64);
  kVibrationReset(s).Store(base, m, 1);
  StepAndSend(ctx, base, m, s);
  kSlotController(s).Store(base, m, static_cast<int8_t>(s));
  kSlotBound(s).Store(base, m, 0);
}

// Release of both slots: r3 = manager.
PPC_FUNC_IMPL(__imp__sub_821143F8) {
  const ManagerRef m(ctx.r3.u32);
  kVibrationReset(0).Store(base, m, 1);
  kVibrationReset(1).Store(base, m, 1);
  for (uint32_t s = 0; s < 2; ++s) StepAndSend(ctx, base, m, s);
  for (uint32_t s = 0; s < 2; ++s) {
    kSlotBound(s).Store(base, m, 0);
    kSlotController(s).Store(base, m, static_cast<int8_t>(s));
  }
  kSlotsReleasedMark.Store(base, m, 0xFF);
}
