// Start methods of two behaviour classes: each resets the class's fields and runs its update
// body once; the second also pulls its camera out of the scenery between it and the car and
// hands its camera matrix to the local player record.
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kStartFieldOfView = 0x82010C4C;
constexpr uint32_t kFarDistance = 0x8200F9F4;
constexpr uint32_t kPullIn = 0x820063D4;
constexpr uint32_t kPoseScaleSide = 0x8203E584;
constexpr uint32_t kPoseScaleDepth = 0x82044D9C;
constexpr uint32_t kPoseOffsetSide = 0x8202C4E8;
constexpr uint32_t kPoseOffsetDepth = 0x8202C4F4;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;
constexpr uint32_t kPosePlayerRecord = 1300;
constexpr uint32_t kPoseBehaviour = 1304;

struct CarShotBehaviour;  // the class started by sub_823187B0
constexpr rex::Field<CarShotBehaviour, uint8_t> kCarShotStarted{28};
constexpr rex::Field<CarShotBehaviour, uint32_t> kCarShotObject{56};
constexpr rex::Field<CarShotBehaviour, uint32_t> kCarShotBody{64};
constexpr rex::Field<CarShotBehaviour, float> kCarShotValue72{72};
constexpr rex::Field<CarShotBehaviour, uint32_t> kCarShotWord88{88};

struct PosedBehaviour;  // the class started by sub_8231A1D8
constexpr rex::Field<PosedBehaviour, rex::GuestRef<ViewStateMachine>> kPosedOwner{4};
constexpr uint32_t kPosedMatrix = 32;
constexpr uint32_t kPosedEye = 80;
constexpr rex::Field<PosedBehaviour, float> kPosedValue212{212};
constexpr rex::Field<PosedBehaviour, float> kPosedValue240{240};
constexpr rex::Field<PosedBehaviour, uint32_t> kPosedWord248{248};
constexpr rex::Field<PosedBehaviour, uint8_t> kPosedByte256{256};
constexpr rex::Field<PosedBehaviour, uint8_t> kPosedSightBlocked{257};
constexpr rex::Field<PosedBehaviour, uint8_t> kPosedByte258{258};
constexpr rex::Field<PosedBehaviour, uint8_t> kPosedByte259{259};

void StoreTriple(uint8_t* base, uint32_t at, uint32_t a, uint32_t b, uint32_t c) {
  StoreF32(base, at, LoadF32(base, a));
  StoreF32(base, at + 4, LoadF32(base, b));
  StoreF32(base, at + 8, LoadF32(base, c));
}
}  // namespace

// Start of the car-shot class. r3 = behaviour, r4 = view, f1 = time step (handed on); returns 1.
PPC_FUNC_IMPL(__imp__sub_823187B0) {
  const GuestRef<CarShotBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double time_step = ctx.f1.f64;
  kViewFieldOfView.Store(base, GuestRef<ViewObject>(view), LoadF32(base, kStartFieldOfView));
  const TargetRef car(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kCarShotObject.Load(base, behaviour))
          .u32());
  kCarShotStarted.Store(base, behaviour, 1);
  kCarShotBody.Store(base, behaviour, kTargetBody.Load(base, car).address());
  ppc::Call(ctx, base, sub_8230C2A0, behaviour, view, time_step);
  kCarShotValue72.Store(base, behaviour, LoadF32(base, image::kZeroFloat));
  kCarShotWord88.Store(base, behaviour, 0);
  ctx.r3.u64 = 1;
}

// Start of the posed class. r3 = behaviour, r4 = view; returns 1.
PPC_FUNC_IMPL(__imp__sub_8231A1D8) {
  const GuestRef<PosedBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const MachineRef owner = kPosedOwner.Load(base, behaviour);
  const uint32_t view_index = kViewIndex.Load(base, owner);
  const float zero = LoadF32(base, image::kZeroFloat);
  kPosedValue212.Store(base, behaviour, zero);
  kPosedByte256.Store(base, behaviour, 0);
  kPosedWord248.Store(base, behaviour, 2);
  kPosedByte258.Store(base, behaviour, 0);
  kPosedByte259.Store(base, behaviour, 0);
  kPosedValue240.Store(base, behaviour, LoadF32(base, kFarDistance));
  ppc::Call(ctx, base, sub_8230F1B8, behaviour, view, static_cast<double>(zero), 1u);

  ppc::GuestStackFrame frame(ctx, base, 96);
  const uint32_t segment = frame.local(0), result = frame.local(32);
  const uint32_t scale = frame.local(64), offset = frame.local(80);
  const uint32_t eye = behaviour + kPosedEye;
  // Without the viewport's car there is nothing to look from: the sight stays unblocked.
  if (static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))) {
    const TargetRef car(kLocalPlayerRecords + kLocalPlayerRecordSize * view_index);
    Copy16(base, segment, kTargetBody.Load(base, car) + kFramePosition);
    Copy16(base, segment + 16, eye);
    const uint8_t blocked =
        ppc::Call(ctx, base, sub_82331990, kFirstWorldQuery + kWorldQuerySize * view_index, segment,
                  result)
            .u8();
    kPosedSightBlocked.Store(base, behaviour, blocked);
    if (blocked != 0) {
      const float pull = LoadF32(base, kPullIn);
      for (uint32_t i = 0; i < 12; i += 4) {
        StoreF32(base, eye + i, LoadF32(base, result + i) + pull * LoadF32(base, result + 16 + i));
      }
    }
  }
  StoreTriple(base, scale, kPoseScaleSide, kPoseScaleSide, kPoseScaleDepth);
  StoreTriple(base, offset, kPoseOffsetSide, kPoseOffsetSide, kPoseOffsetDepth);
  StoreU32(base, owner + kPoseBehaviour, behaviour.address());
  StoreU32(base, owner + kPosePlayerRecord,
           ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, view_index, behaviour + kPosedMatrix,
                     scale, offset)
               .u32());
  ctx.r3.u64 = 1;
}
