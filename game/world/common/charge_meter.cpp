// A player's charge meter: filling from two rates (scaled by the race's factor) up to its cap,
// the level against the row of thresholds, activation with its minimum charge and cool-down, the
// end request, and the viewport effect that an activation starts, ends and blends.
#include "game/world/common/meter.h"
#include "game/world/common/vector_copy.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kFactorHolder = 0x828BA538;  // MainGameObject +0x73F58
constexpr uint32_t kFactorSlot = 108;
constexpr uint32_t kLevelTolerance = 0x8200F990;

// The viewport effect.
constexpr uint32_t kEffectStartValue = 0x82009594;
constexpr uint32_t kPendingScale = 0x82004638;
constexpr uint32_t kModeChangesOff = 0x82D12F7B;
constexpr uint32_t kMeterViewMode = 2;
constexpr uint32_t kInsideLow = 0x8200ED28;
constexpr uint32_t kInsideHigh = 0x8200D574;
constexpr uint32_t kBlendFactor = 0x1D4;  // of a ViewModeBlock
constexpr uint32_t kCaptureTrigger = 0x1D8;
constexpr uint32_t kRestoreRequest = 0x1DC;

// Activation.
constexpr uint32_t kOwnerPlayer = 0x1B00;  // of the owner object
constexpr uint32_t kOwnerViewHook = 0x270;
constexpr uint32_t kViewHookSlot = 3;
constexpr int32_t kAlternateKind = 2;

GuestRef<PlayerRecord> OwnerOf(const uint8_t* base, MeterRef meter) {
  return kMeterOwner.Load(base, meter);
}

uint32_t ViewportOf(const uint8_t* base, GuestRef<PlayerRecord> player) {
  return kViewIndex.Load(base, player);
}

}  // namespace

// r3 = meter, f1 = amount: adds amount x (rate A + rate B), times the race's factor where there
// is one, to the total and to the charge; the charge stops at its maximum.
PPC_FUNC_IMPL(__imp__sub_820AC718) {
  const MeterRef meter(ctx.r3.u32);
  const float amount = static_cast<float>(ctx.f1.f64);
  float add = amount * (kFillRateA.Load(base, meter) + kFillRateB.Load(base, meter));
  const uint32_t holder = LoadU32(base, kFactorHolder);
  if (holder != 0 && LoadU32(base, holder + 4) != 0) {
    const uint32_t object = LoadU32(base, holder + 4);
    const uint32_t factor = ppc::CallVirtualSlot(ctx, base, object, kFactorSlot).u32();
    add = add * LoadF32(base, factor);
  }
  kTotalCharge.Store(base, meter, kTotalCharge.Load(base, meter) + add);
  const float charge = kCharge.Load(base, meter) + add;
  kCharge.Store(base, meter, charge);
  if (charge > kMaxCharge.Load(base, meter))
    kCharge.Store(base, meter, kMaxCharge.Load(base, meter));
}

// r3 = meter, r4 = fill flag: keeps the flag; a set flag fills the meter by its maximum.
PPC_FUNC_IMPL(__imp__sub_820AC8E8) {
  const MeterRef meter(ctx.r3.u32);
  const uint8_t flag = ctx.r4.u8;
  kFillFlag.Store(base, meter, flag);
  if (flag != 0) ppc::Call(ctx, base, sub_820AC718, meter, kMaxCharge.Load(base, meter));
}

// r3 = meter: the last level index up to the top level whose threshold (less the tolerance)
// the charge reaches; 0 when none does.
PPC_FUNC_IMPL(__imp__sub_820AC908) {
  const MeterRef meter(ctx.r3.u32);
  const int32_t top = kTopLevel.Load(base, meter);
  const float charge = kCharge.Load(base, meter);
  const float tolerance = LoadF32(base, kLevelTolerance);
  int32_t level = 0;
  for (int32_t i = 0; i <= top; ++i) {
    if (charge >= LoadF32(base, kMeterThresholds + 4 * static_cast<uint32_t>(i)) - tolerance) {
      level = i;
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(level);
}

// r3 = meter, r4 = owner object: activates an idle meter that holds its minimum charge (any
// charge when unlimited) once the cool-down since the previous activation has passed; starts
// the viewport effect. Answers 1 when activated, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_820AC7C0) {
  const MeterRef meter(ctx.r3.u32);
  const uint32_t owner = ctx.r4.u32;
  const GuestRef<PlayerRecord> player(LoadU32(base, owner + kOwnerPlayer));
  const float now = kRacerClock.Load(base, player);
  ctx.r3.u64 = 0;
  if (kMeterActive.Load(base, meter) != 0) return;
  if (kUnlimited.Load(base, meter) == 0 &&
      !(kCharge.Load(base, meter) >= kMinCharge.Load(base, meter))) {
    return;
  }
  const float previous = kPreviousActivation.Load(base, meter);
  if (previous >= LoadF32(base, kZero) && !(now >= previous + LoadF32(base, kMeterCoolDown))) {
    return;
  }
  kMeterActive.Store(base, meter, 1);
  kEndRequest.Store(base, meter, 0);
  ppc::Call(ctx, base, sub_820AB968, meter, 0u);
  if (LoadU8(base, owner + kOwnerViewHook) == 1) {
    const uint32_t machine = kViewStateMachines + kViewStateMachineSize * ViewportOf(base, player);
    ppc::CallVirtualSlot(ctx, base, machine, kViewHookSlot, 0u, 0u);
  }
  kActivationTime.Store(base, meter, now);
  kActivationTimeCopy.Store(base, meter, now);
  kActivationWord.Store(base, meter, 0);
  ctx.r3.u64 = 1;
}

// r3 = meter: the active flag (the alternate one while the owner's kind word is 2).
PPC_FUNC_IMPL(__imp__sub_820ACC20) {
  const MeterRef meter(ctx.r3.u32);
  const bool alternate = kParticipantKind.Load(base, OwnerOf(base, meter)) == kAlternateKind;
  ctx.r3.u64 = alternate ? kMeterActiveAlt.Load(base, meter) : kMeterActive.Load(base, meter);
}

// r3 = meter: asks a limited meter to end and runs the end check of its viewport effect.
PPC_FUNC_IMPL(__imp__sub_820AC8C8) {
  const MeterRef meter(ctx.r3.u32);
  if (kUnlimited.Load(base, meter) != 0) return;
  kEndRequest.Store(base, meter, 1);
  ppc::Call(ctx, base, sub_820ABA98, meter);
}

// Empty routines of the meter's class tables.
PPC_FUNC_IMPL(__imp__sub_820ABA7C) {}
PPC_FUNC_IMPL(__imp__sub_820AC8E0) {}
PPC_FUNC_IMPL(__imp__sub_820AC900) {}

// r3 = meter, r4 = flag (0 also sets the effect float): the effect's strength from the charge
// and the pending amount; for a player in play, the meter view mode of its viewport is
// selected when one of the states 12, 9 or 10 is active.
PPC_FUNC_IMPL(__imp__sub_820AB968) {
  const MeterRef record(ctx.r3.u32);
  const MeterRef source = kChargeSource.Load(base, record);
  const GuestRef<PlayerRecord> player = OwnerOf(base, source);
  if (ctx.r4.u32 == 0) kEffectFloat.Store(base, record, LoadF32(base, kEffectStartValue));
  const float share = kCharge.Load(base, source) / LoadF32(base, kMeterChargeScale);
  const float pending = kPendingEffect.Load(base, record) * LoadF32(base, kPendingScale);
  const float zero = LoadF32(base, kZero);
  kPendingEffect.Store(base, record, zero);
  kEffectStrength.Store(base, record, pending - share >= 0 ? share : pending);
  if (kParticipantKind.Load(base, player) != 0) return;
  kEffectTime.Store(base, record, zero);
  if (LoadU8(base, kModeChangesOff) != 0) return;
  const uint32_t viewport = ViewportOf(base, player);
  if (ViewStateActive(base, viewport, 12) || ViewStateActive(base, viewport, 9) ||
      ViewStateActive(base, viewport, 10)) {
    ppc::Call(ctx, base, sub_82173A78, kViewModeObject, kMeterViewMode, viewport,
              LoadF32(base, kRaceClock));
  }
}

// r3 = meter: notes the end time; for a player in play, marks the meter view mode finished when
// one of the states 12, 9, 10 or 11 is active.
PPC_FUNC_IMPL(__imp__sub_820ABA98) {
  const MeterRef record(ctx.r3.u32);
  const GuestRef<PlayerRecord> player = OwnerOf(base, kChargeSource.Load(base, record));
  kEndTime.Store(base, record, LoadF32(base, kRaceClock));
  if (LoadU8(base, kModeChangesOff) != 0) return;
  if (kParticipantKind.Load(base, player) != 0) return;
  const uint32_t viewport = ViewportOf(base, player);
  if (ViewStateActive(base, viewport, 12) || ViewStateActive(base, viewport, 9) ||
      ViewStateActive(base, viewport, 10) || ViewStateActive(base, viewport, 11)) {
    ppc::Call(ctx, base, sub_82173AC0, kViewModeObject, kMeterViewMode, viewport,
              LoadF32(base, kRaceClock));
  }
}

// r3 = meter, r4 = PlayerRecord: the viewport tint. A capture trigger in range keeps the
// viewport's tint as the start tint; else a restore request puts the target tint back; else a
// blend factor out of range blends from the start tint towards the target.
PPC_FUNC_IMPL(__imp__sub_820AB790) {
  const MeterRef record(ctx.r3.u32);
  const GuestRef<PlayerRecord> player(ctx.r4.u32);
  if (kParticipantKind.Load(base, player) != 0) return;
  const uint32_t viewport = ViewportOf(base, player);
  const uint32_t block = kViewModeBlocks + kViewModeBlockSize * viewport;
  const uint32_t tint = kViewTintRecords + kViewTintRecordSize * viewport + kViewTint;
  const float low = LoadF32(base, kInsideLow), high = LoadF32(base, kInsideHigh);
  auto inside = [&](float x) { return low <= x && x <= high; };
  const float zero = LoadF32(base, kZero);
  if (inside(LoadF32(base, block + kCaptureTrigger))) {
    world_common::CopyVector(base, record + kStartTint, tint);
    StoreF32(base, block + kCaptureTrigger, zero);
    return;
  }
  if (LoadU8(base, block + kRestoreRequest) != 0) {
    world_common::CopyVector(base, tint, record + kTargetTint);
    StoreU8(base, block + kRestoreRequest, 0);
    return;
  }
  const float y = LoadF32(base, block + kBlendFactor);
  if (inside(y)) return;
  StoreF32(base, block + kBlendFactor, zero);
  for (uint32_t k = 0; k < 16; k += 4) {
    const float start = LoadF32(base, record + kStartTint + k);
    const float target = LoadF32(base, record + kTargetTint + k);
    StoreF32(base, tint + k, start + (target - start) * y);
  }
}
