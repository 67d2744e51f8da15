// Per-frame control sampling of a local player: the pad's channels into the object's control
// frame with the packed view orientation, the hand-over of the frame to the state-image store
// (which records it or replaces it in a playback) and the compact copy of the controls in the
// player's record.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/control_frame.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kNeutral = image::kZeroFloat;  // K0
constexpr uint32_t kCap = image::kOneFloat;       // K1
constexpr uint32_t kLow = 0x8200D098;             // Km
constexpr uint32_t kPress = 0x8200ED80;           // Kp
constexpr uint32_t kWScale = 0x8203CF34;
constexpr uint32_t kShortest = 0x8200FDBC;
constexpr uint32_t kPole = 0x8203BE34;
constexpr uint32_t kArcHigh = 0x8200ED18;  // f64
constexpr uint32_t kArcLow = 0x8200ED30;   // f64
constexpr uint32_t kAngleScale = 0x8203CF30;
constexpr uint32_t kRingScale = 0x82029A60;
constexpr uint32_t kTriggerBits = 0x8203F03C;
constexpr uint32_t kTriggerBBits = 0x8200F974;
constexpr uint32_t kSteeringScale = 0x8200ED68;
constexpr uint32_t kDeadZone = 0x8202C4F0;
constexpr uint32_t kAssistValue = 0x8200F970;

// Globals.
constexpr uint32_t kOrientationHeld = 0x82D12F7B;
constexpr uint32_t kSteeringInverted = 0x82923184;
// Non-zero: the race mode supplies the controls.
constexpr uint32_t kOverrideFlag = 0x828BA56F;
constexpr uint32_t kGroupRecord = 0x82AFE018;
constexpr uint32_t kLocalPlayerCount = 0x82CE000C;
constexpr uint32_t kLocalPlayerWord = 0x82CE0014;
constexpr uint32_t kGameModeHolder = 0x828BA538;
constexpr uint32_t kStateImageStore = 0x82AFE440;
constexpr uint32_t kNetSession = 0x82A66880;
// The view vector of each viewport's state machine (+2768 of the machine).
constexpr uint32_t kViewVectors = 0x82874410;
constexpr uint32_t kViewStateMachineSize = 11920;

constexpr uint32_t kModeFrameRecordOffset = 432;  // the race mode's per-frame record
constexpr uint32_t kModeTriggerOffset = 356;      // the trigger while the race mode steers
constexpr uint32_t kModeSteeringOffset = 360;     // the steering while the race mode steers
// The race mode's per-frame record: its value, and the byte that lets the player's timers pick
// the press threshold instead.
constexpr uint32_t kModeRecordValue = 8;
constexpr uint32_t kModeRecordTimers = 51;
constexpr uint32_t kIncidentCode = 15;
constexpr uint32_t kTransformRow1 = 16;

float F32(const uint8_t* base, uint32_t address) { return LoadF32(base, address); }

float Read(PPCContext& ctx, uint8_t* base, PPCFunc* reader, uint32_t pad) {
  return ppc::Call(ctx, base, reader, pad).f32();
}

// The view orientation packed into one word: the quantised |w| with the four sign bits, and the
// direction of (x, y, z) as a ring index.
uint32_t PackViewOrientation(PPCContext& ctx, uint8_t* base, uint32_t view) {
  const Vec3f v = LoadVec3(base, kViewVectors + kViewStateMachineSize * view);
  const float w = F32(base, kViewVectors + kViewStateMachineSize * view + 12);
  const float k0 = F32(base, kNeutral);
  uint32_t a = static_cast<uint32_t>(ppc::TruncToS32(std::fabs(w) * F32(base, kWScale)));
  if (a >= 1024) a = 1023;
  uint32_t bits = a;
  if (v.x < k0) bits += 0x400;
  if (v.y < k0) bits += 0x800;
  if (v.z < k0) bits += 0x1000;
  if (w < k0) bits += 0x2000;

  const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  const float length = std::sqrt(std::fmaf(ax, ax, std::fmaf(az, az, ay * ay)));
  double p, q;
  if (length < F32(base, kShortest)) {
    p = F32(base, kPole);
    q = k0;
  } else {
    const float s = F32(base, kCap) / length;
    double u = ax * s, v_ = ay * s;
    const float k1 = F32(base, kCap), km = F32(base, kLow);
    for (double* arg : {&u, &v_}) {
      if (!(*arg < k1)) *arg = LoadF64(base, kArcHigh);
      if (*arg < km) *arg = LoadF64(base, kArcLow);
    }
    p = ppc::Call(ctx, base, sub_8259C108, v_).f64();
    q = ppc::Call(ctx, base, sub_8259C100, u).f64();
  }
  const float angle = F32(base, kAngleScale);
  const float ring = static_cast<float>(p * angle) * F32(base, kRingScale);
  const int32_t n = ppc::TruncToS32(ring);
  const float along = static_cast<float>(2 * n) * static_cast<float>(q * angle);
  const int32_t m = ppc::TruncToS32(along);
  const uint32_t index = static_cast<uint32_t>(n * n + m) & 0x3FFFF;
  return (index << 14) | bits;
}

// The compact copy of the controls in the player's record.
void WriteCompactControls(PPCContext& ctx, uint8_t* base, EntityRef object,
                          race_world::PlayerRef player) {
  const ControlFrame* frame = kControlFrame.In(object).get(base);
  const int32_t c = ppc::TruncToS32(frame->trigger * F32(base, kTriggerBits));
  uint8_t triggers = race_world::kCompactTriggers.Load(base, player);
  triggers = static_cast<uint8_t>((triggers & 0xE0) + (c & 0xFF));
  race_world::kCompactTriggers.Store(base, player, triggers);
  const int32_t d = ppc::TruncToS32(frame->trigger_b * F32(base, kTriggerBBits));
  triggers = static_cast<uint8_t>(((d & 7) << 5) + (triggers & 0x1F));
  race_world::kCompactTriggers.Store(base, player, triggers);
  const int32_t e = ppc::TruncToS32(frame->steering * F32(base, kSteeringScale));
  race_world::kCompactSteering.Store(base, player, static_cast<int8_t>(e));

  uint8_t flags = race_world::kCompactFlags.Load(base, player);
  flags = (frame->bits & kControlBit04) ? (flags | 0x10) : (flags & ~0x10);
  const bool forced = ppc::Call(ctx, base, sub_82239C08, object).boolean();
  flags = forced ? (flags | 0x08) : (flags & ~0x08);
  const int32_t index = kControlIndex.Load(base, object);
  flags = static_cast<uint8_t>((flags & ~7) | (index < 0 ? 7 : static_cast<uint8_t>(index)));
  race_world::kCompactFlags.Store(base, player, flags);
}

// The frame goes to the state-image store only with one local player.
void RecordFrame(PPCContext& ctx, uint8_t* base, EntityRef object) {
  if (static_cast<int32_t>(LoadU32(base, kLocalPlayerCount)) <= 1 &&
      static_cast<int32_t>(LoadU32(base, kLocalPlayerWord)) <= 0) {
    ppc::Call(ctx, base, sub_82324458, kStateImageStore, 0u, kControlFrame.In(object));
  }
  ppc::Call(ctx, base, sub_820A5F88, kNetSession, 6u, -1, F32(base, kLow));
}

uint32_t RaceModeObject(const uint8_t* base) {
  return LoadU32(base, LoadU32(base, kGameModeHolder) + 4);
}

}  // namespace

// An empty routine reached through a function pointer of the image.
PPC_FUNC_IMPL(__imp__sub_82277A8C) {}

// Short form of the sampling, run by the per-player frame step.
PPC_FUNC_IMPL(__imp__sub_82277A90) {
  const EntityRef object(ctx.r3.u32);
  const race_world::PlayerRef player(kPlayerRecordRef.Load(base, object));
  if (race_world::kSpecialMode.Load(base, player) != 0) {
    if (race_world::kControlHandOver.Load(base, player) != 0) {
      ppc::Call(ctx, base, sub_822417E8, object);
    }
    return;
  }
  const uint32_t pad = LoadU32(base, race_world::kPadLink.Load(base, player));
  const uint32_t view = static_cast<uint32_t>(race_world::kViewIndex.Load(base, player));
  const GuestRef<ControlFrame> frame = kControlFrame.In(object);

  frame.get(base)->trigger = Read(ctx, base, sub_8210B728, pad);
  frame.get(base)->trigger_b = Read(ctx, base, sub_8210B768, pad);
  frame.get(base)->steering = Read(ctx, base, sub_8210B7A8, pad);
  uint8_t bits = 0;
  frame.get(base)->bits = bits;
  if (LoadU8(base, kOrientationHeld) == 0) {
    frame.get(base)->view_orientation = PackViewOrientation(ctx, base, view);
  }
  if (Read(ctx, base, sub_8210BB70, pad) > F32(base, kPress)) bits |= kControlAction;
  if (Read(ctx, base, sub_8210BB30, pad) != F32(base, kNeutral)) bits |= kControlBoost;
  if (Read(ctx, base, sub_8210BBF8, pad) > F32(base, kNeutral)) bits |= kControlBit20;
  frame.get(base)->bits = bits;
  frame.get(base)->steering_read = Read(ctx, base, sub_8210B7A8, pad);
  frame.get(base)->axis_b = Read(ctx, base, sub_8210B840, pad);

  RecordFrame(ctx, base, object);
  WriteCompactControls(ctx, base, object, player);
  const uint32_t mode = RaceModeObject(base);
  const uint32_t record = ppc::CallVirtualOffset(ctx, base, mode, kModeFrameRecordOffset).u32();
  ppc::Call(ctx, base, sub_82277A18, object, record,
            static_cast<uint32_t>(frame.get(base)->bits & kControlAction));
  ppc::Call(ctx, base, sub_8225E930, object, record);
}

namespace {

bool ActionRunning(PPCContext& ctx, uint8_t* base, race_world::PlayerRef player) {
  return ppc::Call(ctx, base, sub_820ACC20, race_world::kMeter.In(player)).u32() != 0;
}

void StoreNeutralTriggers(uint8_t* base, GuestRef<ControlFrame> frame) {
  const float k0 = F32(base, kNeutral);
  frame.get(base)->trigger_b = k0;
  frame.get(base)->trigger_effective = k0;
  frame.get(base)->trigger = k0;
}

}  // namespace

// Full form of the sampling, reached through a function pointer of the image: adds the idle path,
// the race mode's controls while the override flag is set, the steering gate and inversion, the
// forced control bit, the incident request and the per-frame value.
PPC_FUNC_IMPL(__imp__sub_822817C0) {
  const EntityRef object(ctx.r3.u32);
  const race_world::PlayerRef player(kPlayerRecordRef.Load(base, object));
  const race_world::PlayerRef owner(kParticipant.Load(base, object));
  const GuestRef<ControlFrame> frame = kControlFrame.In(object);
  const auto hand_over = [&] {
    if (race_world::kControlHandOver.Load(base, player) != 0) {
      ppc::Call(ctx, base, sub_822417E8, object);
    }
  };

  if (race_world::kControlsLive.Load(base, player) == 0) {
    hand_over();
    StoreNeutralTriggers(base, frame);
    ppc::Call(ctx, base, sub_8225F458, object);
    return;
  }
  const uint32_t view = static_cast<uint32_t>(race_world::kViewIndex.Load(base, player));
  if (LoadU8(base, kOrientationHeld) == 0) {
    frame.get(base)->view_orientation = PackViewOrientation(ctx, base, view);
  }
  if (race_world::kSpecialMode.Load(base, player) != 0) {
    hand_over();
    if (ppc::Call(ctx, base, sub_820BB4C8).u32() == 0) {
      ppc::Call(ctx, base, sub_8226B7C8, object);
    } else {
      StoreNeutralTriggers(base, frame);
      ppc::Call(ctx, base, sub_8225F458, object);
    }
    return;
  }

  const uint32_t pad = LoadU32(base, race_world::kPadLink.Load(base, player));
  const float kp = F32(base, kPress);
  frame.get(base)->trigger = Read(ctx, base, sub_8210B728, pad);
  if (ActionRunning(ctx, base, owner)) frame.get(base)->trigger = F32(base, kCap);
  frame.get(base)->trigger_b = Read(ctx, base, sub_8210B768, pad);
  frame.get(base)->steering = kSteeringLive.Load(base, object) != 0
                                  ? Read(ctx, base, sub_8210B7A8, pad)
                                  : F32(base, kNeutral);
  frame.get(base)->steering_read = Read(ctx, base, sub_8210B7A8, pad);
  frame.get(base)->axis_b = Read(ctx, base, sub_8210B840, pad);

  uint8_t bits = 0;
  frame.get(base)->bits = bits;
  if (Read(ctx, base, sub_8210BAF0, pad) > kp) bits |= kControlBit08;
  if (LoadU8(base, kSteeringInverted) != 0) {
    frame.get(base)->steering = -static_cast<float>(frame.get(base)->steering);
  }
  bool force = kForceBoost.Load(base, object) != 0;
  if (race_world::kActionForces.Load(base, owner) != 0 && ActionRunning(ctx, base, owner)) {
    force = true;
  }
  if ((Read(ctx, base, sub_8210BB30, pad) > kp && kControlIndex.Load(base, object) > 0) || force) {
    bits |= kControlBoost;
  }
  if (Read(ctx, base, sub_8210BBF8, pad) > F32(base, kNeutral)) bits |= kControlBit20;
  if (Read(ctx, base, sub_8210B8D8, pad) > kp) bits |= kControlBit04;
  if (ppc::Call(ctx, base, sub_821118D0, pad + 12, 7u).u32() != 0) bits |= kControlBit10;
  frame.get(base)->bits = bits;

  RecordFrame(ctx, base, object);
  WriteCompactControls(ctx, base, object, player);

  const uint32_t meter = race_world::kMeter.In(player).address();
  const bool wanted = ppc::Call(ctx, base, sub_82239C08, object).boolean();
  if (wanted && !ActionRunning(ctx, base, player)) {
    ppc::Call(ctx, base, sub_820AC7C0, meter, object);
  } else if (!wanted && ActionRunning(ctx, base, player)) {
    ppc::Call(ctx, base, sub_820AC8C8, meter);
  }
  if ((frame.get(base)->bits & kControlBit04) == 0) kBit04Latch.Store(base, object, 0);
  const bool override = LoadU8(base, kOverrideFlag) != 0;
  if (!ActionRunning(ctx, base, player) && !override) {
    frame.get(base)->bits = frame.get(base)->bits & ~kControlBoost;
  }

  const uint32_t mode = RaceModeObject(base);
  if (!override) {
    float effective = kTriggerScale.Load(base, object) * frame.get(base)->trigger;
    if (effective > F32(base, kCap)) effective = F32(base, kCap);
    frame.get(base)->trigger_effective = effective;
  } else {
    frame.get(base)->trigger_effective =
        ppc::CallVirtualOffset(ctx, base, mode, kModeTriggerOffset, view).f32();
    if (std::fabs(static_cast<float>(frame.get(base)->steering)) < F32(base, kDeadZone)) {
      frame.get(base)->steering =
          ppc::CallVirtualOffset(ctx, base, mode, kModeSteeringOffset, view).f32();
    }
  }

  if (kIncidentRequest.Load(base, object) != 0) {
    const uint8_t now = frame.get(base)->bits;
    const uint32_t mask = (now & kControlBoost) ? 9 : (now & kControlBit08) ? 5 : 0;
    if (mask != 0) {
      ppc::Call(ctx, base, sub_8227FB28, kGroupRecord, object, kIncidentCode, 0u, 0u, 0u, 0u, 0u);
      const uint32_t row1 = kMatrix.Load(base, object).address() + kTransformRow1;
      // r5 is not an argument of the effect routine.
      ppc::Call(ctx, base, sub_82261D70, object, mask, 0u, row1, 1u, F32(base, kCap));
    }
  }
  race_world::kPulseOutput.Store(base, player, (frame.get(base)->bits & kControlBit04) ? 1 : 0);

  const uint32_t record = ppc::CallVirtualOffset(ctx, base, mode, kModeFrameRecordOffset).u32();
  const uint32_t timers = owner + race_world::kPlayerEventRecord;
  float value;
  if (LoadU8(base, record + kModeRecordTimers) != 0 &&
      ppc::Call(ctx, base, sub_820BA8F8, timers, F32(base, kCap)).u32() != 0 &&
      ppc::Call(ctx, base, sub_820BA978, timers, F32(base, kCap)).u32() == 0) {
    value = kp;
  } else if (race_world::kActionForces.Load(base, owner) != 0 && ActionRunning(ctx, base, owner)) {
    value = F32(base, kAssistValue);
  } else {
    value = F32(base, record + kModeRecordValue);
  }
  kModeFrameValue.Store(base, object, value);
  ppc::Call(ctx, base, sub_8225F458, object);
  ppc::Call(ctx, base, sub_8225E930, object, record);
}
