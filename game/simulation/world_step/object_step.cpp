// The tail of an object's step: the start latch that holds the object back, the motion reset
// while it is inactive, and the owner-driven update, the hook of control mode 5 or the push along
// the object's own motion; and the world-contact step of a player's vehicle.
#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kPushRateHigh = 0x8203BE44;
constexpr uint32_t kPushRateLow = 0x8200ED28;
constexpr uint32_t kLeastMotion = 0x8203BE64;
constexpr uint32_t kOwnerUpdateValue = 0x825F9168;
constexpr uint32_t kOwnerScaleA = 0x82010C1C;
constexpr uint32_t kOwnerScaleB = 0x8202C4E8;
constexpr uint32_t kOwnerTimeScale = 0x8201105C;
constexpr uint32_t kOwnerTimeBase = 0x8200FA08;

// Object fields.
constexpr uint32_t kMotionFields = 352;  // 96 bytes
constexpr EntityField<uint16_t> kSurfaceCode{400};
constexpr EntityField<float> kImpactStrength{404};
constexpr EntityField<uint32_t> kContactResult{408};
constexpr EntityField<uint8_t> kStepCleared{602};
constexpr EntityField<float> kOwnerValueA{6544};
constexpr EntityField<float> kOwnerValueB{6564};
constexpr EntityField<float> kOwnerInputA{6692};
constexpr EntityField<float> kOwnerInputB{6696};
constexpr EntityField<float> kOwnerResult{6708};
constexpr EntityField<uint8_t> kActive{14657};
constexpr EntityField<uint8_t> kWasActive{14658};
constexpr EntityField<float> kOwnerTime{14708};
constexpr EntityField<uint32_t> kContactState{6820};
constexpr uint32_t kContactStateTouching = 3;

// Owner `PlayerRecord` fields and the per-slot start floats of every record.
constexpr race_world::PlayerField<uint32_t> kEventExclusion{13520};
constexpr race_world::PlayerField<uint8_t> kStartRelease{14426};
constexpr race_world::PlayerField<uint32_t> kOwnerMode{14804};
constexpr uint32_t kSlotStartTimes = 14372;  // + 4 * slot

// Control record fields.
constexpr uint32_t kPushEnable = 17544;
constexpr uint32_t kControlMode = 17552;
constexpr uint32_t kPushRate = 18140;

float FrameStep(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_8210B3C8, kWorldData).f32();
}

// Whether the start latch lets the object go: the owner's release, or any participant whose
// start time for the owner's slot is below zero.
bool Released(const uint8_t* base, race_world::PlayerRef owner) {
  if (kStartRelease.Load(base, owner) != 0) return true;
  const int32_t slot = race_world::kRacerSlot.Load(base, owner);
  const int32_t count = static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t record = race_world::kPlayerRecords + race_world::kPlayerRecordSize * i;
    if (LoadF32(base, kZero) > LoadF32(base, record + kSlotStartTimes + 4 * slot)) return true;
  }
  return false;
}

}  // namespace

// r3 = the object, f1 = the time step.
PPC_FUNC_IMPL(__imp__sub_8229CD40) {
  const EntityRef object(ctx.r3.u32);
  const double dt = ctx.f1.f64;
  const race_world::PlayerRef owner(kParticipant.Load(base, object));
  const uint32_t control = LoadU32(base, object + kControlRecord);

  if (kStartLatch.Load(base, object) != 0) {
    if (Released(base, owner)) kStartLatch.Store(base, object, 0);
    if (kStartLatch.Load(base, object) != 0) return;
  }
  ppc::Call(ctx, base, sub_8229AE58, object);
  ppc::Call(ctx, base, sub_82233810, object);

  if (kActive.Load(base, object) == 0) {
    kMarkRequest.Store(base, object, 0);
    kResponseFlags.Store(base, object, kResponseFlags.Load(base, object) | 0x3F);
    for (uint32_t k = 0; k < 96; k += 8) StoreU64(base, object + kMotionFields + k, 0);
    const uint32_t zero = LoadU32(base, kZero);
    for (uint32_t offset : {352u, 356u, 360u, 368u, 372u, 376u, kImpactStrength.offset}) {
      StoreU32(base, object + offset, zero);
    }
    kSurfaceCode.Store(base, object, 0);
    kContactResult.Store(base, object, 0);
  }

  const uint32_t mode = kOwnerMode.Load(base, owner);
  const int8_t slot = race_world::kRacerSlot.Load(base, owner);
  if (kEventExclusion.Load(base, owner) == 0 && mode != 0 && mode != 3) {
    const uint32_t slot_object =
        LoadU32(base, kRaceWorldState + kSlotTable + 4 * static_cast<uint32_t>(slot));
    ppc::Call(ctx, base, sub_822589B0, slot_object, int32_t{slot}, 0,
              static_cast<double>(LoadF32(base, kOwnerUpdateValue)));
    const float t = FrameStep(ctx, base);
    StoreU32(base, kOwnerValueA.at(object), LoadU32(base, kOne));
    StoreU32(base, kOwnerValueB.at(object), LoadU32(base, kOne));
    const float u = std::fmaf(kOwnerInputA.Load(base, object), LoadF32(base, kOwnerScaleA),
                              kOwnerInputB.Load(base, object));
    const float w = u * LoadF32(base, kOwnerScaleB);
    kOwnerTime.Store(base, object, kOwnerTime.Load(base, object) + t);
    kOwnerResult.Store(base, object,
                       w * std::fmaf(kOwnerTime.Load(base, object), LoadF32(base, kOwnerTimeScale),
                                     LoadF32(base, kOwnerTimeBase)));
  } else if (kActive.Load(base, object) != 0 && kHeld.Load(base, object) == 0) {
    const float g = LoadF32(base, control + kPushRate);
    if (LoadU32(base, control + kControlMode) == 5) {
      ppc::Call(ctx, base, sub_8226B968, object);
    } else if (LoadU8(base, control + kPushEnable) != 0 &&
               !(LoadF32(base, kPushRateLow) <= g && g <= LoadF32(base, kPushRateHigh))) {
      // Push along the object's own motion, or along its frame's third row when it hardly moves.
      const float x = kVelocity.x(base, object);
      const float y = kVelocity.y(base, object);
      const float z = kVelocity.z(base, object);
      const float length2 = y * y + (z * z + x * x);
      float dx, dy, dz;
      if (LoadF32(base, kLeastMotion) > length2) {
        const uint32_t row = kMatrix.Load(base, object).address() + 32;
        dx = LoadF32(base, row);
        dy = LoadF32(base, row + 4);
        dz = LoadF32(base, row + 8);
      } else {
        const float e =
            ppc::ReciprocalSqrt(length2, 2, LoadF64(base, kOneDouble), LoadF64(base, kHalfDouble));
        dx = x * e;
        dy = y * e;
        dz = z * e;
      }
      const float k = FrameStep(ctx, base) * g;
      ppc::GuestStackFrame frame(ctx, base, 16);
      const uint32_t pushed = frame.local();
      StoreF32(base, pushed, x + dx * k);
      StoreF32(base, pushed + 4, y + dy * k);
      StoreF32(base, pushed + 8, z + dz * k);
      ppc::Call(ctx, base, sub_822588F0, object, pushed);
    }
  }

  if (kActive.Load(base, object) != 0) ppc::Call(ctx, base, sub_8229C730, object, dt);
  kWasActive.Store(base, object, kActive.Load(base, object));
}

// The world contact of a player's vehicle in one step. r3 = the vehicle.
PPC_FUNC_IMPL(__imp__sub_822968B8) {
  const EntityRef vehicle(ctx.r3.u32);
  if (kHeld.Load(base, vehicle) != 0) {
    ppc::Call(ctx, base, sub_82293548, vehicle, ctx.r4.u32);
    return;
  }
  kStepCleared.Store(base, vehicle, 0);
  kMarkRequest.Store(base, vehicle, 0);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t walls = ppc::Call(ctx, base, sub_82282808, vehicle, frame.local()).u32();
  if (walls != 0) {
    kContactState.Store(base, vehicle, kContactStateTouching);
    kMarkRequest.Store(base, vehicle, 1);
  } else if (kContactState.Load(base, vehicle) == kContactStateTouching) {
    kContactState.Store(base, vehicle, 0);
  }
  if (kMarkRequest.Load(base, vehicle) != 0) {
    ppc::Call(ctx, base, sub_822870F8, vehicle + kContactEvents, vehicle + kMotionFields);
  }
}

// An empty operation of the vehicle's class.
PPC_FUNC_IMPL(__imp__sub_822989E0) {}
