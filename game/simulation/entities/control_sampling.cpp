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
constexpr uint32_t kTriggerScale = 0x8203F03C;
constexpr uint32_t kTriggerBScale = 0x8200F974;
constexpr uint32_t kSteeringScale = 0x8200ED68;

// Globals.
constexpr uint32_t kOrientationHeld = 0x82D12F7B;
constexpr uint32_t kLocalPlayerCount = 0x82CE000C;
constexpr uint32_t kLocalPlayerWord = 0x82CE0014;
constexpr uint32_t kGameModeHolder = 0x828BA538;
constexpr uint32_t kStateImageStore = 0x82AFE440;
constexpr uint32_t kNetSession = 0x82A66880;
// The view vector of each viewport's state machine (+2768 of the machine).
constexpr uint32_t kViewVectors = 0x82874410;
constexpr uint32_t kViewStateMachineSize = 11920;

constexpr uint32_t kModeFrameRecordOffset = 432;  // the race mode's per-frame record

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
  const int32_t c = ppc::TruncToS32(frame->trigger * F32(base, kTriggerScale));
  uint8_t triggers = race_world::kCompactTriggers.Load(base, player);
  triggers = static_cast<uint8_t>((triggers & 0xE0) + (c & 0xFF));
  race_world::kCompactTriggers.Store(base, player, triggers);
  const int32_t d = ppc::TruncToS32(frame->trigger_b * F32(base, kTriggerBScale));
  triggers = static_cast<uint8_t>(((d & 7) << 5) + (triggers & 0x1F));
  race_world::kCompactTriggers.Store(base, player, triggers);
  const int32_t e = ppc::TruncToS32(frame->steering * F32(base, kSteeringScale));
  race_world::kCompactSteering.Store(base, player, static_cast<int8_t>(e));

  uint8_t flags = race_world::kCompactFlags.Load(base, player);
  flags = (frame->bits & kControlBit04) ? (flags | 0x10) : (flags & ~0x10);
  const bool forced = ppc::Call(ctx, base, sub_82239C08, object).u32() != 0;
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
