// The camera director's shot sequencer: a graph shot held while the car stays in it, the
// state-35 and state-37 views, and a fallback to view 12 that retries after a dwell time.
#include <cmath>

#include "game/camera/camera_director.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/placed_camera.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kGraphShotDuration = 0x8200F9B4;  // also the nearest-car distance offset
constexpr uint32_t kFallbackDwell = 0x82009594;      // also the weight scale
constexpr uint32_t kBreakDistance = 0x82044818;
constexpr uint32_t kFarDistance = 0x8200F9F4;
constexpr uint32_t kNearestCarScale = 0x826955E0;
constexpr uint32_t kWeightAbove = 0x8200ED18;  // doubles
constexpr uint32_t kWeightBelow = 0x8200F9C0;
constexpr uint32_t kCarCount = 0x82CDFFE8;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kLinkMode11 = 11;
constexpr uint32_t kFallbackVariant = 2;

float Clock(const uint8_t* base) { return LoadF32(base, kRaceClock); }
bool Active(const uint8_t* base, MachineRef record, uint32_t state) {
  return (kActiveMask.Load(base, record) >> state) & 1;
}
bool TakeEntered(uint8_t* base, DirectorRef director) {
  const bool entered = kShotPhaseEntered.Load(base, director) != 0;
  kShotPhaseEntered.Store(base, director, 0);
  return entered;
}
uint32_t ViewportSlot(const uint8_t* base, MachineRef record) {
  const race_world::PlayerRef player(race_world::kPlayerRecords +
                                     race_world::kPlayerRecordSize * kViewIndex.Load(base, record));
  return static_cast<uint32_t>(static_cast<int32_t>(race_world::kRacerSlot.Load(base, player)));
}
void FallBack(uint8_t* base, DirectorRef director) {
  kShotPhaseCounter.Store(base, director, 0);
  kShotPhase.Store(base, director, kShotFallbackWait);
  kShotPhaseEntered.Store(base, director, 1);
}
bool StartGraphShot(PPCContext& ctx, uint8_t* base, DirectorRef director, MachineRef record) {
  return ppc::Call(ctx, base, sub_8231F8D8, director, record).u32() != 0;
}
bool TryState37(PPCContext& ctx, uint8_t* base, DirectorRef director, MachineRef record) {
  return ppc::Call(ctx, base, sub_82301070, director, record).u32() != 0;
}
void PrepareState35(uint8_t* base, MachineRef record) {
  StoreU8(base, record + kState35Option0, 0);
  StoreU8(base, record + kState35Option3, 0);
  StoreU8(base, record + kState35Option1, 0);
  StoreU32(base, record + kState35Param, ViewportSlot(base, record));
}

// Enters a state without leaving the others, as the machine's enter operation does.
void EnterAlongside(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t state) {
  ppc::Call(ctx, base, sub_822EF9D0, record, state);
}
}  // namespace

// Shot sequencer step. r3 = director, r4 = view machine.
PPC_FUNC_IMPL(__imp__sub_82321F18) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  switch (kShotPhase.Load(base, director)) {
    case kShotGraph: {
      const bool held = ppc::Call(ctx, base, sub_8231F5A0, director, record).u32() != 0;
      if (kShotBroken.Load(base, director) == 0 && held &&
          LoadU8(base, record + kState7Done) == 0 && LoadU8(base, record + kState30Done) == 0 &&
          !(Clock(base) - kPhaseStartTime.Load(base, director) >
            LoadF32(base, kGraphShotDuration))) {
        return;
      }
      ppc::Call(ctx, base, sub_82300FE8, director, record);
      return;
    }
    case kShotState35:
      if (TakeEntered(base, director)) {
        kPhaseStartTime.Store(base, director, Clock(base));
        PrepareState35(base, record);
        ppc::Call(ctx, base, sub_822EFBC0, record, 35u);
      }
      if (LoadU8(base, record + kState35Done) == 0) return;
      if (LoadU8(base, kAlternateFlow) == 0) {
        if (!TryState37(ctx, base, director, record)) FallBack(base, director);
      } else if (!StartGraphShot(ctx, base, director, record)) {
        FallBack(base, director);
      }
      return;
    case kShotState37:
      if (TakeEntered(base, director) && !TryState37(ctx, base, director, record)) {
        if (!StartGraphShot(ctx, base, director, record)) FallBack(base, director);
        return;
      }
      if (LoadU8(base, record + kPlacedBehaviour + kState37Done.offset) != 0 &&
          !StartGraphShot(ctx, base, director, record)) {
        FallBack(base, director);
      }
      return;
    case kShotFallbackWait:
      if (TakeEntered(base, director)) kPhaseStartTime.Store(base, director, Clock(base));
      if (!Active(base, record, 12)) ppc::Call(ctx, base, sub_822EFBC0, record, 12u);
      if (!(Clock(base) - kPhaseStartTime.Load(base, director) > LoadF32(base, kFallbackDwell))) {
        return;
      }
      StoreU32(base, record + kPlacedBehaviour + kState37Variant.offset, kFallbackVariant);
      StoreU32(base, record + kPlacedBehaviour + kState37Param.offset, ViewportSlot(base, record));
      StoreU8(base, record + kPlacedBehaviour + kState37Armed.offset, 1);
      if (StartGraphShot(ctx, base, director, record)) return;
      if (LoadU8(base, kAlternateFlow) == 0 && TryState37(ctx, base, director, record)) return;
      kPhaseStartTime.Store(base, director, Clock(base));
      return;
    default:
      return;
  }
}

// Start of a graph shot. r3 = director, r4 = view machine; returns 1 when a shot was chosen.
PPC_FUNC_IMPL(__imp__sub_8231F8D8) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  if (ppc::Call(ctx, base, sub_8231C4C0, director, record).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kPhaseStartTime.Store(base, director, Clock(base));
  kShotPhase.Store(base, director, kShotGraph);
  kShotPhaseCounter.Store(base, director, 0);
  kShotPhaseEntered.Store(base, director, 1);
  ppc::Call(ctx, base, sub_8231F5A0, director, record);
  ctx.r3.u64 = 1;
}

// Hold and check of a graph shot. r3 = director, r4 = view machine; returns 0 only when a new
// shot had to be chosen and none could be.
PPC_FUNC_IMPL(__imp__sub_8231F5A0) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  if (TakeEntered(base, director)) {
    kShotBroken.Store(base, director, 0);
    if (ppc::Call(ctx, base, sub_8231C4C0, director, record).u32() == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  const uint32_t camera = record + kView + kViewPosition;
  const Vec3f c = LoadVec3(base, camera);
  const uint32_t view_index = kViewIndex.Load(base, record);
  // The shot is checked against the viewport's car; a viewport without one has nothing to break
  // the shot.
  if (static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))) {
    const TargetRef car(kLocalPlayerRecords + kLocalPlayerRecordSize * view_index);
    const uint32_t car_position = kTargetBody.Load(base, car) + kFramePosition;
    const Vec3f p = LoadVec3(base, car_position);
    const Vec3f dir = LoadVec3(base, car + kTargetTravelDirection);
    const Vec3f d{c.x - p.x, c.y - p.y, c.z - p.z};
    float s = d.y * dir.y;
    s = std::fmaf(d.z, dir.z, s);
    s = std::fmaf(d.x, dir.x, s);
    float l2 = d.y * d.y;
    l2 = std::fmaf(d.z, d.z, l2);
    l2 = std::fmaf(d.x, d.x, l2);
    const float length = std::sqrt(l2);
    if (s < LoadF32(base, image::kZeroFloat)) {
      if (length > LoadF32(base, kBreakDistance)) {
        kShotBroken.Store(base, director, 1);
      } else {
        ppc::GuestStackFrame frame(ctx, base, 32);
        const uint32_t a = frame.local(0), b = frame.local(16);
        for (uint32_t i = 0; i < 16; i += 4) {
          StoreU32(base, a + i, LoadU32(base, camera + i));
          StoreU32(base, b + i, LoadU32(base, car_position + i));
        }
        if (ppc::Call(ctx, base, sub_82303500, a, b, view_index).u8() != 0) {
          kShotBroken.Store(base, director, 1);
        }
      }
    }
  }

  if (Active(base, record, 30)) {
    float nearest = LoadF32(base, kFarDistance);
    for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kCarCount)); ++i) {
      const TargetRef other(ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32());
      const Vec3f q = LoadVec3(base, kTargetBody.Load(base, other) + kFramePosition);
      const float dy = q.y - c.y, dz = q.z - c.z, dx = q.x - c.x;
      const float distance = dy * dy + dz * dz + dx * dx;
      if (!(nearest - distance < 0)) nearest = distance;
    }
    if (!Active(base, record, 32)) {
      StoreU32(base, record + kLinkFlag, 1);
      StoreU32(base, record + kLinkMode, kLinkMode11);
      EnterAlongside(ctx, base, MachineRef(LoadU32(base, record + kLinkedMachine)),
                     LoadU32(base, record + kLinkedState));
      EnterAlongside(ctx, base, record, 32);
    }
    const float n = std::sqrt(nearest);
    const float a = (n - LoadF32(base, kGraphShotDuration)) * LoadF32(base, kNearestCarScale);
    double w = a;
    if (!(a - LoadF32(base, image::kOneFloat) < 0)) w = LoadF64(base, kWeightAbove);
    if (w < 0) w = LoadF64(base, kWeightBelow);
    StoreF32(
        base, record + kNearestCarWeight,
        (LoadF32(base, image::kOneFloat) - static_cast<float>(w)) * LoadF32(base, kFallbackDwell));
  }
  ctx.r3.u64 = 1;
}
