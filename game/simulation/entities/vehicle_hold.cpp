// Putting a player's vehicle on hold: the record check that flags a vehicle some player record
// has reached, then the hold itself with its camera request, listener event, cleared motion
// state and controller feedback.
#include "game/camera/view_state_machine.h"
#include "game/simulation/sim_entity.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sim_entity;

namespace {

constexpr uint32_t kZero = 0x82000B30;  // image constant the cleared floats take (C0)
constexpr uint32_t kListenerEventValue = 0x8200D098;
constexpr uint32_t kListeners = 0x82A66880;
constexpr uint32_t kControllerManager = 0x82846670;
constexpr uint32_t kFeedbackMode = 0x825E7F48;
constexpr uint32_t kFeedbackA = 0x825E7F4C;
constexpr uint32_t kFeedbackB = 0x825E7F50;
constexpr uint32_t kFeedbackC = 0x825E7F54;
constexpr uint32_t kViewSetting = 0x825E8B10;

// Per player slot, one f32 in each player record; the check flags the vehicle of a slot whose
// value in any record reaches C0.
constexpr uint32_t kSlotValues = 14372;

constexpr uint32_t kCameraHoldRequest = 19;
constexpr uint32_t kHoldEvent = 4;
constexpr uint32_t kRecordHoldSlot = 3;
constexpr uint32_t kMachineRequestSlot = 3;

// Cleared by the hold.
constexpr uint32_t kHoldClearBytes[] = {6612, 6614};
constexpr uint32_t kMotionVectors[] = {6832, 6848, 6868};
constexpr uint32_t kHoldFloat = 6884;
constexpr uint32_t kPartEffectEmitter = 6960;

bool IsLocalPlayer(const uint8_t* base, race_world::PlayerRef player) {
  return race_world::kParticipantKind.Load(base, player) == 0;
}

}  // namespace

// r3 = the vehicle, r4 = its new group id, r5 = handed on. The record check, then the hold.
PPC_FUNC_IMPL(__imp__sub_8228A6B8) {
  const EntityRef vehicle(ctx.r3.u32);
  const race_world::PlayerRef player(kParticipant.Load(base, vehicle));
  const int32_t records = static_cast<int32_t>(LoadU32(base, race_world::kParticipantCounts));
  if (!IsLocalPlayer(base, player)) {
    const int32_t slot = race_world::kRacerSlot.Load(base, player);
    const float threshold = LoadF32(base, kZero);
    for (int32_t k = 0; k < records; ++k) {
      const uint32_t record = race_world::kPlayerRecords + race_world::kPlayerRecordSize * k;
      if (threshold <= LoadF32(base, record + kSlotValues + 4 * slot)) {
        kStartLatch.Store(base, vehicle, 1);
        break;
      }
    }
  }
  ctx.r6.u64 = 0;
  sub_82283900(ctx, base);
}

// r3 = the vehicle, r4 = its new group id, r5 = handed on to the hold and to the player record.
PPC_FUNC_IMPL(__imp__sub_82283900) {
  const EntityRef vehicle(ctx.r3.u32);
  const uint32_t group = ctx.r4.u32, value = ctx.r5.u32;
  if (kHeld.Load(base, vehicle) != 0) return;
  const float zero = LoadF32(base, kZero);
  race_world::PlayerRef player(kParticipant.Load(base, vehicle));
  kGroupId.Store(base, vehicle, static_cast<uint8_t>(group));
  if (IsLocalPlayer(base, player)) {
    const uint32_t machine =
        camera::ViewStateMachineOf(race_world::kViewIndex.Load(base, player)).address();
    ppc::CallVirtualSlot(ctx, base, machine, kMachineRequestSlot, kCameraHoldRequest,
                         vehicle.address());
    ppc::Call(ctx, base, sub_820A5F88, kListeners, kHoldEvent, -1,
              LoadF32(base, kListenerEventValue));
    StoreF32(base, vehicle + kHoldFloat, LoadF32(base, kZero));
  }
  ppc::Call(ctx, base, sub_82246B98, vehicle + kPartEffectEmitter);
  ppc::Call(ctx, base, sub_82279AC0, vehicle.address(), group, value, 0u);
  race_world::kSimDriveMode.Store(
      base, rex::GuestRef<race_world::SimulationObject>(vehicle.address()), 0);
  for (uint32_t offset : kHoldClearBytes) StoreU8(base, vehicle + offset, 0);
  for (uint32_t offset : kMotionVectors) StoreVec3(base, vehicle + offset, Vec3f{zero, zero, zero});

  player = race_world::PlayerRef(kParticipant.Load(base, vehicle));
  ppc::CallVirtualSlot(ctx, base, player.address(), kRecordHoldSlot, value);
  ppc::Call(ctx, base, sub_8226E7D8, vehicle.address());

  player = race_world::PlayerRef(kParticipant.Load(base, vehicle));
  if (IsLocalPlayer(base, player)) {
    ctx.r3.u64 = kControllerManager;
    ctx.r4.u64 = LoadU32(base, kFeedbackMode);
    ctx.r5.s64 = static_cast<int8_t>(race_world::kViewIndex.Load(base, player));
    ctx.r10.u64 = 0xFFFF;
    ctx.f1.f64 = LoadF32(base, kFeedbackB);
    ctx.f2.f64 = zero;
    ctx.f3.f64 = LoadF32(base, kFeedbackA);
    ctx.f4.f64 = LoadF32(base, kFeedbackC);
    sub_8210F560(ctx, base);
  }
  const uint32_t setting = LoadU32(base, kViewSetting);
  if (setting == 1 || (setting == 2 && kKind.Load(base, vehicle) == 1)) {
    ppc::Call(ctx, base, sub_821020B8);
  }
}
