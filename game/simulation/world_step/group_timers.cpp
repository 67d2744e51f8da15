// The group timers step of the world step: the group timer routine, two record-wide countdowns
// that end every active group when they run out, each player's group rules and group update,
// and the tracking step of every listed kind-4 body.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kSpent = 0x8200D098;
constexpr uint32_t kSlowLimit = 0x820063D4;
constexpr uint32_t kSpeedFactor = 0x8203BE20;
constexpr uint32_t kFastSpeed = 0x8203C544;
constexpr uint32_t kGroupGrace = 0x8203C460;
// Globals.
constexpr uint32_t kPlayerCount = 0x82CDFFE8;

// `RaceGroupState` fields.
constexpr uint32_t kGroupLatch = 0;   // + g
constexpr uint32_t kGroupTimer = 40;  // + 4g
constexpr uint32_t kRecordLatch = 317;
constexpr uint32_t kPlayerDue = 608;  // + 72i
constexpr uint32_t kPlayerEntrySize = 72;
constexpr uint32_t kCountdowns = 1044;  // two
constexpr uint8_t kNoGroup = 15;

constexpr EntityField<uint8_t> kSpecialLatch{604};
constexpr EntityField<float> kStateTimer{37312};

}  // namespace

// r3 = RaceGroupState, f1 = the time step.
PPC_FUNC_IMPL(__imp__sub_82291A48) {
  const uint32_t record = ctx.r3.u32;
  const double dt_arg = ctx.f1.f64;
  const float dt = static_cast<float>(dt_arg);

  ppc::Call(ctx, base, sub_8228F7A0, record, dt_arg);

  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t timer = record + kCountdowns + 4 * k;
    const float t = LoadF32(base, timer);
    if (!(t >= LoadF32(base, kZero))) continue;
    const float left = t - dt;
    StoreF32(base, timer, left);
    if (left < LoadF32(base, kZero)) {
      StoreU32(base, timer, LoadU32(base, kSpent));
      ppc::Call(ctx, base, sub_8228DB38, record);
    }
  }

  // Players: the slot table has room for six; a group id outside the fifteen groups is none.
  const int32_t players = std::min<int32_t>(static_cast<int32_t>(LoadU32(base, kPlayerCount)),
                                            static_cast<int32_t>(kSlotCount));
  for (int32_t i = 0; i < players; ++i) {
    const race_world::PlayerRef player(ppc::Call(ctx, base, sub_8232DA90, kWorldData, i).u32());
    const EntityRef object(LoadU32(base, kRaceWorldState + kSlotTable + 4 * i));
    const uint8_t group = kGroupId.Load(base, object);
    if (group >= kNoGroup) continue;
    const uint32_t group_timer = record + kGroupTimer + 4 * group;
    const float x = LoadF32(base, group_timer);
    if (!(x > LoadF32(base, kZero))) continue;

    if (x > LoadF32(base, kOne) && kKind.Load(base, object) == 1 &&
        kSpecialLatch.Load(base, object) != 0 && LoadU8(base, record + kRecordLatch) == 0) {
      StoreU32(base, group_timer, LoadU32(base, kOne));
      StoreU8(base, record + kRecordLatch, 1);
    }

    if (LoadU8(base, kModeByte) == 0 && !(x > LoadF32(base, kSlowLimit)) &&
        LoadU8(base, record + kRecordLatch) == 0) {
      const bool held =
          kKind.Load(base, object) == 1 && kStateTimer.Load(base, object) != LoadF32(base, kZero);
      const bool rule = ppc::Call(ctx, base, sub_82257C98, record, i).u8() != 0;
      bool fast =
          kSpeed.Load(base, object) * LoadF32(base, kSpeedFactor) > LoadF32(base, kFastSpeed);
      if (!fast) {
        const float vx = LoadF32(base, object + 208);
        const float vy = LoadF32(base, object + 212);
        const float vz = LoadF32(base, object + 216);
        const float length = std::sqrt(std::fmaf(vz, vz, std::fmaf(vx, vx, vy * vy)));
        fast = length > LoadF32(base, kSlowLimit);
      }
      const float now = ppc::Call(ctx, base, sub_82238028, record).f32();
      const uint32_t due = record + kPlayerDue + kPlayerEntrySize * static_cast<uint32_t>(i);
      const float e = LoadF32(base, due);
      const bool own_state = race_world::kParticipantKind.Load(base, player) == 0;
      if ((now > e && (fast || rule)) || held) {
        const float later = ppc::Call(ctx, base, sub_82238028, record).f32();
        const float limit = later - LoadF32(base, kGroupGrace);
        if (e < limit && !held) {
          StoreF32(base, due, e + LoadF32(base, kOne));
          ppc::Call(ctx, base, sub_8224E5F8, record, uint32_t{group},
                    static_cast<double>(LoadF32(base, kOne)));
        } else if (own_state && held && LoadU8(base, record + kGroupLatch + group) == 0) {
          StoreU8(base, record + kGroupLatch + group, 1);
          StoreU32(base, group_timer, LoadU32(base, kGroupGrace));
        }
      } else if (own_state) {
        StoreU8(base, record + kRecordLatch, 1);
      }
    }
    ppc::Call(ctx, base, sub_82270AC8, record, i, dt_arg);
  }

  // The listed kind-4 bodies track their targets; the list has room for 48.
  for (int32_t j = 0; j < kKind4ListCount.Load(base, kRaceWorldState) &&
                      j < static_cast<int32_t>(kKind4Bodies.count);
       ++j) {
    const uint32_t object = LoadU32(base, kRaceWorldState + kKind4List + 4 * j);
    ppc::Call(ctx, base, sub_8227EF88, record, object + kTrackingA.offset, object, dt_arg);
  }
}
