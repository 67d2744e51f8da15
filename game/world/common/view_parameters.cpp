// A player's view parameters: the float pair and the eight-float view block of its
// ViewModeBlock (from the camera's orientation and the racer's body while a camera state needs
// them, fixed values otherwise), and the choice of the viewport's tint colour, strength and mode.
#include <cmath>

#include "game/world/common/meter.h"
#include "game/world/common/vector_copy.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRaceWorld = 0x82AB6F80;  // frame-time object
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kGameFlagsOn = 0x828BA56F;  // MainGameObject +0x73F8F
constexpr uint32_t kHudHolder = 0x828BA538;
constexpr uint32_t kFixedPairOn = 0x826B2130;
constexpr uint32_t kFixedPair = 0x8276F8E0;  // two floats

// ViewModeBlock fields.
constexpr uint32_t kBlockScaleX = 0x70, kBlockScaleY = 0x74;
constexpr uint32_t kViewBlock = 0x1F0;  // the eight-float view block O
constexpr uint32_t kPair = 0x250;
constexpr uint32_t kPairScale = 0x258;
constexpr uint32_t kBlockWord270 = 0x270;
constexpr uint32_t kBlockFloat2C4 = 0x2C4;

// ViewStateMachine fields.
constexpr uint32_t kOrientation = 0xAD0;  // four floats
constexpr uint32_t kOverride = 0x2E8D;

// Constants of the view block.
constexpr uint32_t kBase = 0x820063D4;
constexpr uint32_t kRest = 0x8200D864;
constexpr uint32_t kPairScaleFactor = 0x8200D878;
constexpr uint32_t kTimerRate = 0x8281E410;
constexpr uint32_t kFirstTermScale = 0x8200FA18;
constexpr uint32_t kThirdTermScale = 0x8200FA14;
constexpr uint32_t kViewGroup = 0x825E25D0;  // four floats
constexpr uint32_t kOrientationScale = 0x8200D56C;
constexpr uint32_t kAlignmentScale = 0x8200D098;
constexpr uint32_t kAlignmentHigh = 0x8200FA10, kAlignmentLow = 0x8200FA0C;
constexpr uint32_t kSpreadBodyState = 0x8202C4F4, kSpreadCamera = 0x8200F9A4;
constexpr uint32_t kAspectScale = 0x8200FA08;
constexpr uint32_t kSimVelocity = 0xC0;  // of the simulation object
constexpr uint32_t kSimFrame = 0x204;
constexpr uint32_t kSimStateBits = 0x1110;
constexpr uint16_t kSimFlagBits = 0x2200;

// Tint choice.
constexpr uint32_t kLowCheckKind = 1;
constexpr uint32_t kLeaderRecords[] = {0x82B552D0, 0x82B5E4B0};
constexpr uint32_t kLeaderCount = 0x82CC80C0;
constexpr uint32_t kLeaderValue = 0x1954;
constexpr uint32_t kLowShare = 0x8200D550;
constexpr uint32_t kColourHud = 0x825E2590, kColourPlain = 0x825E25A0, kColourThird = 0x825E25B0,
                   kColourFlag = 0x825E25C0;
constexpr uint32_t kStrengthPlain = 0x8200D778, kStrengthHud = 0x8200D8B4,
                   kStrengthFlag = 0x8200D8B8;
constexpr uint32_t kHudTintByte = 0xB4D;
constexpr uint32_t kSourceStrength = 0x14;
constexpr uint32_t kTintStrength = 0x10, kTintMode = 0x14;

uint32_t MachineOf(uint32_t viewport) {
  return kViewStateMachines + kViewStateMachineSize * viewport;
}

bool MaskBit(const uint8_t* base, uint32_t machine, uint32_t bit) {
  return (LoadU64(base, machine + kViewActiveMask) >> bit & 1) != 0;
}

uint32_t HudObject(const uint8_t* base) { return LoadU32(base, LoadU32(base, kHudHolder) + 4); }

void StorePair(uint8_t* base, uint32_t at, float value) {
  StoreF32(base, at, value);
  StoreF32(base, at + 4, value);
}

}  // namespace

// r3 = ViewModeBlock, r5 = PlayerRecord: the block's float pair, and its view block from the
// camera while one of the camera states 9, 11 or 12 (or the override) is on, fixed otherwise.
PPC_FUNC_IMPL(__imp__sub_820AC2B0) {
  const uint32_t block = ctx.r3.u32;
  const GuestRef<PlayerRecord> player(ctx.r5.u32);
  const int32_t viewport = static_cast<int32_t>(kViewIndex.Load(base, player));
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  float a = one, b = zero;
  if (viewport == 0 || viewport == 1) {
    const uint32_t tint =
        kViewTintRecords + kViewTintRecordSize * static_cast<uint32_t>(viewport) + kViewTint;
    a = LoadF32(base, tint);
    b = LoadF32(base, tint + 4);
  }
  if (LoadU8(base, kGameFlagsOn) != 0) {
    const uint32_t hud = HudObject(base);
    if (ppc::Call(ctx, base, sub_82128C08, hud).boolean() &&
        !ppc::Call(ctx, base, sub_821041A8).boolean()) {
      ppc::Call(ctx, base, sub_82128C10, hud);
    }
  }
  if (LoadU8(base, kFixedPairOn) != 0) {
    StoreF32(base, block + kPair, LoadF32(base, kFixedPair));
    StoreF32(base, block + kPair + 4, LoadF32(base, kFixedPair + 4));
  } else {
    StoreF32(base, block + kPair, a);
    StoreF32(base, block + kPair + 4, b);
  }
  StoreU32(base, block + kBlockWord270, 0);
  const uint32_t machine = MachineOf(static_cast<uint32_t>(viewport));
  const uint32_t view = block + kViewBlock;
  if (MaskBit(base, machine, 9) || MaskBit(base, machine, 11) ||
      LoadU8(base, machine + kOverride) != 0 || MaskBit(base, machine, 12)) {
    StoreF32(base, block + kPairScale,
             kViewFactor.Load(base, kMeter.In(player)) * LoadF32(base, kPairScaleFactor));
    ppc::Call(ctx, base, sub_820ABB88, kMeter.In(player), view, block, player, machine);
    StoreF32(base, block + kBlockFloat2C4, zero);
    return;
  }
  StoreF32(base, block + kPairScale, zero);
  StorePair(base, view + 0x00, LoadF32(base, kBase));
  StorePair(base, view + 0x08, one);
  StorePair(base, view + 0x10, LoadF32(base, kRest));
  StoreF32(base, view + 0x18, one);
  StoreF32(base, view + 0x1C, zero);
  StoreF32(base, block + kBlockFloat2C4, zero);
}

// r3 = meter record of the player, r4 = view block, r5 = ViewModeBlock, r6 = PlayerRecord,
// r7 = ViewStateMachine: the view block from the meter's amount and the alignment of the
// racer's motion (or of the body's forward row) with the camera's axis.
PPC_FUNC_IMPL(__imp__sub_820ABB88) {
  const MeterRef meter(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32, block = ctx.r5.u32;
  const GuestRef<PlayerRecord> player(ctx.r6.u32);
  const uint32_t machine = ctx.r7.u32;
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  if (kViewTimer.Load(base, meter) > zero) {
    const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
    kViewTimer.Store(base, meter, kViewTimer.Load(base, meter) - dt * LoadF32(base, kTimerRate));
  } else {
    kViewTimer.Store(base, meter, zero);
  }
  const float u = kEffectAmount.Load(base, meter);
  const float n = LoadF32(base, kBase), r = LoadF32(base, kRest);
  StorePair(base, view + 0x00, n);
  StorePair(base, view + 0x08, one + u * LoadF32(base, kFirstTermScale));
  StorePair(base, view + 0x10, r + u * LoadF32(base, kThirdTermScale));
  StoreF32(base, view + 0x18, one);
  StoreF32(base, view + 0x1C, u);
  world_common::CopyVector(base, view + 0x30, kViewGroup);
  StoreF32(base, view + 0x3C, kViewTimer.Load(base, meter));

  const float s = LoadF32(base, kOrientationScale);
  const float x = s * LoadF32(base, machine + kOrientation);
  const float y = s * LoadF32(base, machine + kOrientation + 4);
  const float z = s * LoadF32(base, machine + kOrientation + 8);
  const float w = s * LoadF32(base, machine + kOrientation + 12);
  const Vec3f axis{one - y * y - z * z, x * y + w * z, x * z - w * y};

  const int32_t slot = kRacerSlot.Load(base, player);
  const uint32_t sim = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, slot).u32();
  const bool body_state = MaskBit(base, machine, 12);
  uint32_t source;
  float e;
  if (body_state) {
    source = sim + kSimVelocity;
    const Vec3f old = LoadVec3(base, view + 0x20);
    e = old.x * axis.x + old.y * axis.y + old.z * axis.z;
  } else {
    source = LoadU32(base, sim + kSimFrame) + 0x20;
    const Vec3f d = LoadVec3(base, source);
    e = (d.x * axis.x + d.y * axis.y + d.z * axis.z) * LoadF32(base, kAlignmentScale);
  }
  StoreU8(base, view + 0x40, (LoadU16(base, sim + kSimStateBits) & kSimFlagBits) != 0 ? 1 : 0);
  if (e > LoadF32(base, kAlignmentHigh)) e = LoadF32(base, kAlignmentHigh);
  if (e < LoadF32(base, kAlignmentLow)) e = LoadF32(base, kAlignmentLow);
  StoreF32(base, view + 0x00, e + n);
  const float spread = LoadF32(base, body_state ? kSpreadBodyState : kSpreadCamera);
  StoreF32(base, view + 0x08, LoadF32(base, view + 0x08) + std::fabs(e) * spread);
  world_common::CopyVector(base, view + 0x20, source);
  const float q = one / LoadF32(base, block + kBlockScaleX);
  StoreF32(base, view + 0x08, LoadF32(base, view + 0x08) * q);
  StoreF32(base, view + 0x0C,
           LoadF32(base, view + 0x0C) * (LoadF32(base, block + kBlockScaleY) * q) *
               LoadF32(base, kAspectScale));
}

// r3 = source (strength at +0x14), r4 = tint output, r5 = PlayerRecord, r6 = flag: the tint.
// A player in play whose leaders' value is low gets the low-value tint; otherwise a source
// strength above zero picks the colour by the flag, the HUD's request or the player's third-tint
// byte.
PPC_FUNC_IMPL(__imp__sub_820ABFC8) {
  const uint32_t source = ctx.r3.u32, tint = ctx.r4.u32;
  const GuestRef<PlayerRecord> player(ctx.r5.u32);
  const bool flag = ctx.r6.u32 != 0;
  const bool third = kThirdTint.Load(base, player) != 0;
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);

  if (kParticipantKind.Load(base, player) == static_cast<int32_t>(kLowCheckKind)) {
    // Leader records exist only up to the leader count: a missing one gives no value.
    const int32_t leaders = static_cast<int32_t>(LoadU32(base, kLeaderCount));
    bool have = false;
    float lowest = 0;
    if (leaders >= 1) {
      lowest = LoadF32(base, kLeaderRecords[0] + kLeaderValue);
      have = true;
    }
    if (ppc::Call(ctx, base, sub_821041A8).boolean() && leaders >= 2) {
      const float second = LoadF32(base, kLeaderRecords[1] + kLeaderValue);
      if (!have || second < lowest) lowest = second;
      have = true;
    }
    if (have && lowest <= kReferenceValue.Load(base, player) * LoadF32(base, kLowShare)) {
      world_common::CopyVector(base, tint, third ? kColourThird : kColourPlain);
      StoreF32(base, tint + kTintStrength, LoadF32(base, kStrengthPlain));
      StoreU32(base, tint + kTintMode, third ? 3 : 1);
      return;
    }
  }
  const float strength = LoadF32(base, source + kSourceStrength);
  if (!(strength > zero)) {
    StoreF32(base, tint + kTintStrength, zero);
    return;
  }
  uint32_t mode, colour, g;
  if (flag) {
    mode = 2, colour = kColourFlag, g = kStrengthFlag;
  } else if (LoadU8(base, kGameFlagsOn) != 0 && LoadU8(base, HudObject(base) + kHudTintByte) != 0) {
    mode = 1, colour = kColourHud, g = kStrengthHud;
  } else if (third) {
    mode = 3, colour = kColourThird, g = kStrengthPlain;
  } else {
    mode = 1, colour = kColourPlain, g = kStrengthPlain;
  }
  StoreU32(base, tint + kTintMode, mode);
  const float base_strength = LoadF32(base, g);
  if (strength >= one) {
    StoreF32(base, tint + kTintStrength, base_strength * strength);
    world_common::CopyVector(base, tint, colour);
  } else {
    StoreF32(base, tint + kTintStrength, base_strength);
    for (uint32_t k = 0; k < 12; k += 4) {
      StoreF32(base, tint + k, LoadF32(base, colour + k) * strength);
    }
    StoreU32(base, tint + 12, LoadU32(base, colour + 12));
  }
}
