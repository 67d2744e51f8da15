// Camera mode 1, the vantage camera: its per-frame shot states, the reposition decision, the
// reposition round its anchor entity and its activation.
#include "game/camera/camera_vectors.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageWanted = 0x82AB6FB0;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kCarFlag = 604;
constexpr uint32_t kRaceObjectFlags = 6536;
constexpr uint8_t kRaceObjectFlag = 0x20;
constexpr uint32_t kVantageHold = 0x8202C4D4;
constexpr uint32_t kRetargetTime = 0x8200F9B0;
constexpr uint32_t kAnchoredHold = 0x8200F9A4;
constexpr uint32_t kCutDistance = 0x8200FDF0;
constexpr uint32_t kAnchorDistance = 0x820446F8;
constexpr uint32_t kUp = 0x8268E620;
constexpr uint32_t kSoundVoice = 0x82682420;
constexpr uint32_t kAnchorSound = 27;
constexpr uint32_t kVantageEntrySize = 32;
constexpr uint32_t kPathReady = 10;
constexpr uint32_t kModeLeaveSlot = 1;
constexpr uint8_t kAnchorKind = 4;

using ModeRef = GuestRef<CameraMode>;

uint32_t ViewIndexOf(const uint8_t* base, ModeRef mode) {
  return kModeControllerViewIndex.Load(base, kModeOwner.Load(base, mode));
}
MachineRef MachineOf(const uint8_t* base, ModeRef mode) {
  return ViewStateMachineOf(ViewIndexOf(base, mode));
}
void EnterPathPhase(uint8_t* base, ModeRef mode, uint32_t phase, uint32_t arg) {
  kPathPhase.Store(base, mode, phase);
  kPathPhaseArg.Store(base, mode, arg);
  kPathPhaseEntered.Store(base, mode, 1);
}
bool Anchored(const uint8_t* base, ModeRef mode) {
  const uint32_t entity = kAnchorEntity.Load(base, mode);
  return kAnchorEnabled.Load(base, mode) != 0 && entity != 0 &&
         LoadU8(base, entity + 12) == kAnchorKind && LoadU8(base, entity + 14) == 0;
}
bool CurrentDone(const uint8_t* base, MachineRef record) {
  const uint32_t behaviour =
      LoadU32(base, record + kBehaviourTable + 4 * kCurrentState.Load(base, record));
  return LoadU8(base, behaviour + 9) != 0;
}
void AskForStateImage(PPCContext& ctx, uint8_t* base, uint32_t value) {
  ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, value);
}
}  // namespace

// Reposition decision. r3 = mode 1.
PPC_FUNC_IMPL(__imp__sub_82320A48) {
  const ModeRef mode(ctx.r3.u32);
  if (Anchored(base, mode)) {
    ppc::Call(ctx, base, sub_82320B30, mode);
    return;
  }
  ppc::Call(ctx, base, sub_8231C8F8, mode);
  const uint32_t look = kLookAtPoint.Load(base, mode);
  // Without a look-at point there is no distance to the shot.
  if (look == 0) return;
  const Vec3f d = Sub(LoadVec3(base, mode + kShotPoint), LoadVec3(base, look));
  if (d.x * d.x + d.y * d.y + d.z * d.z > LoadF32(base, kCutDistance) &&
      kPathPhase.Load(base, mode) == kPathReady) {
    ppc::Call(ctx, base, sub_82315938, mode);
  }
}

// Reposition round the anchor entity. r3 = mode 1; returns 1 when a vantage point was found
// and the shot started.
PPC_FUNC_IMPL(__imp__sub_82320B30) {
  const ModeRef mode(ctx.r3.u32);
  const uint32_t entity = kAnchorEntity.Load(base, mode);
  if (entity == 0 || LoadU8(base, entity + 14) != 0) {
    kAnchorEnabled.Store(base, mode, 0);
    ppc::Call(ctx, base, sub_82320A48, mode);
    // No anchor to reposition round.
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t view_index = ViewIndexOf(base, mode);
  const uint32_t body_position = LoadU32(base, entity) + 48;
  ppc::GuestStackFrame frame(ctx, base, 48, 1);
  const uint32_t p = frame.local(0), point = frame.local(16), index = frame.local(32);
  StoreVec3(base, p, Add(LoadVec3(base, body_position), LoadVec3(base, kUp)));
  StoreU32(base, p + 12, LoadU32(base, body_position + 12));
  StoreU64(base, frame.outgoing_arg(9), view_index);
  ctx.r3.u64 = kVantageList;
  ctx.r4.u64 = view_index;
  ctx.r5.u64 = p;
  ctx.r8.u64 = static_cast<uint64_t>(static_cast<int64_t>(kPointIndex.Load(base, mode)));
  ctx.r9.u64 = point;
  ctx.r10.u64 = index;
  ctx.f2.f64 = LoadF32(base, kAnchorDistance);
  sub_82314900(ctx, base);
  if (ctx.r3.u32 == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::Call(ctx, base, sub_82302CC0, mode, point, body_position, LoadU32(base, index), 0u, 0u, 1u);
  kModeStateArg.Store(base, mode, 0);
  kModeState.Store(base, mode, 5);
  kModeStateEntered.Store(base, mode, 1);
  ppc::Call(ctx, base, sub_822C9A28, kSoundVoice, kAnchorSound);
  ctx.r3.u64 = 1;
}

// Activation method. r3 = mode 1; returns 1.
PPC_FUNC_IMPL(__imp__sub_823209D8) {
  const ModeRef mode(ctx.r3.u32);
  StoreU32(base, kActivationTime.at(mode), LoadU32(base, kRaceClock));
  kMode1Word172.Store(base, mode, 0);
  if (kModeState.Load(base, mode) == 3) {
    ppc::Call(ctx, base, sub_8231C8F8, mode);
    EnterPathPhase(base, mode, 0, 0);
  }
  ctx.r3.u64 = 1;
}

// Per-frame update. r3 = mode 1, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82322388) {
  const ModeRef mode(ctx.r3.u32);
  const double dt_double = ctx.f1.f64;
  const float dt = static_cast<float>(dt_double);
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  const uint32_t view_index = ViewIndexOf(base, mode);
  const MachineRef record = MachineOf(base, mode);
  const float zero = LoadF32(base, image::kZeroFloat);

  const race_world::PlayerRef player(race_world::kPlayerRecords +
                                     race_world::kPlayerRecordSize * view_index);
  const uint32_t race_object = race_world::kSimulationObject.Load(base, player).address();
  const bool has_car =
      static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount));
  // Without a car for the viewport there is no car flag to hold the mode.
  if (race_object != 0 && (LoadU8(base, race_object + kRaceObjectFlags) & kRaceObjectFlag) &&
      (!has_car ||
       LoadU8(base, kLocalPlayerRecords + kLocalPlayerRecordSize * view_index + kCarFlag) == 0)) {
    ppc::CallVirtualSlot(ctx, base, mode.address(), kModeLeaveSlot);
    const ModeRef mode0(controller + kModeOffsets[0]);
    kCurrentMode.Store(base, controller, mode0);
    ppc::CallVirtualSlot(ctx, base, mode0.address(), kModeActivateSlot, 0u);
  }
  ppc::Call(ctx, base, sub_82315F10, mode, dt_double);

  switch (kModeState.Load(base, mode)) {
    case 0:
      ppc::Call(ctx, base, sub_82320A48, mode);
      break;
    case 1: {
      if (kModeStateEntered.Load(base, mode) != 0) {
        kModeStateEntered.Store(base, mode, 0);
        kModeTimer.Store(base, mode, LoadF32(base, kVantageHold));
        kRetargetTimer.Store(base, mode, LoadF32(base, kRetargetTime));
      }
      if (LoadU8(base, kStateImageLocked) == 0) AskForStateImage(ctx, base, 1);
      if (kCurrentState.Load(base, record) == 7 && CurrentDone(base, record)) {
        const uint32_t list = LoadU32(base, kVantageList);
        const uint32_t entries = LoadU32(base, list + 8);
        ppc::Call(ctx, base, sub_822D49C0,
                  entries + kVantageEntrySize * static_cast<uint32_t>(kPointIndex.Load(base, mode)),
                  1u);
        ppc::Call(ctx, base, sub_82320A48, mode);
        break;
      }
      if (kModeTimer.Load(base, mode) < zero || Anchored(base, mode)) {
        ppc::Call(ctx, base, sub_82320A48, mode);
        break;
      }
      if (kRetargetTimer.Load(base, mode) < zero && kCurrentState.Load(base, record) == 7 &&
          ((kActiveMask.Load(base, record) >> kBlendState) & 1) == 0) {
        ppc::Call(ctx, base, sub_823156A0, mode);
      }
      break;
    }
    case 2:
      if (kModeStateEntered.Load(base, mode) != 0) {
        kModeStateEntered.Store(base, mode, 0);
        if (LoadU8(base, kStateImageLocked) == 0) AskForStateImage(ctx, base, 1);
      }
      if (kModeTimer.Load(base, mode) < zero || CurrentDone(base, record)) {
        ppc::Call(ctx, base, sub_82320A48, mode);
      }
      break;
    case 3:
      if (CurrentDone(base, record) || Anchored(base, mode)) {
        EnterPathPhase(base, mode, 0, 0);
        ppc::Call(ctx, base, sub_82320A48, mode);
      }
      break;
    case 5:
      if (kModeStateEntered.Load(base, mode) != 0) {
        kModeStateEntered.Store(base, mode, 0);
        EnterPathPhase(base, mode, 1, 0);
        kModeTimer.Store(base, mode, LoadF32(base, kAnchoredHold));
      }
      if (LoadU8(base, kStateImageLocked) == 0 && LoadU8(base, kStateImageWanted) != 0) {
        AskForStateImage(ctx, base, 2);
      }
      if (kPathPhase.Load(base, mode) == kPathReady && kModeTimer.Load(base, mode) < zero) {
        ppc::Call(ctx, base, sub_82315938, mode);
        kAnchorEnabled.Store(base, mode, 0);
      }
      break;
    default:
      break;
  }
  kModeTimer.Store(base, mode, kModeTimer.Load(base, mode) - dt);
  kRetargetTimer.Store(base, mode, kRetargetTimer.Load(base, mode) - dt);
}
