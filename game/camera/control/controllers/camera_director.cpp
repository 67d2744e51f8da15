// The camera director's message handler: fixed views 12 and 9, the repeated view of state 35,
// or automatic shots strung together by the shot sequencer; event 50 steps through the four view
// modes.
#include "game/camera/camera_director.h"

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
constexpr uint32_t kRepeatDwell = 0x82009594;
constexpr uint32_t kViewModeCount = 4;

constexpr uint64_t kEvent9Key = 0xBA38E873F7DDDE52;
constexpr uint64_t kEvent12Key = 0xBA38E8555C509F10;
constexpr uint64_t kEvent13Key = 0xBA38E82BC05AEFD0;
constexpr uint64_t kEvent19Key = 0xBA38E687F15C922C;
constexpr uint64_t kEvent19AlternateKey = 0xBA38E5FB73BF9888;
constexpr uint64_t kEvent51Key = 0xAC61A9EFC4C57F1E;

void SetShotPhase(uint8_t* base, DirectorRef director, uint32_t phase) {
  kShotPhase.Store(base, director, phase);
  kShotPhaseCounter.Store(base, director, 0);
  kShotPhaseEntered.Store(base, director, 1);
}
void SetViewMode(uint8_t* base, DirectorRef director, uint32_t mode) {
  kViewMode.Store(base, director, mode);
  kViewModeCounter.Store(base, director, 0);
  kViewModeEntered.Store(base, director, 1);
}
void SwitchController(PPCContext& ctx, uint8_t* base, MachineRef record, uint64_t key,
                      uint32_t arg) {
  ppc::Call(ctx, base, sub_820A38E8, record, key, arg, 0u);
}

void Frame(PPCContext& ctx, uint8_t* base, DirectorRef director, MachineRef record) {
  ppc::Call(ctx, base, sub_82300E20, director, record);
  ppc::Call(ctx, base, sub_82321F18, director, record);
  const uint32_t mode = kViewMode.Load(base, director);
  if (mode >= kViewModeCount) return;
  const bool entered = kViewModeEntered.Load(base, director) != 0;
  kViewModeEntered.Store(base, director, 0);
  switch (mode) {
    case kViewFixed12:
    case kViewFixed9: {
      if (!entered) return;
      const uint32_t state = mode == kViewFixed12 ? 12 : 9;
      SetShotPhase(base, director, kShotIdle);
      kFixedViewState.Store(base, record, state);
      ppc::Call(ctx, base, sub_822EFBC0, record, state);
      return;
    }
    case kViewRepeated35: {
      if (entered) {
        kPhaseStartTime.Store(base, director, LoadF32(base, image::kZeroFloat));
        SetShotPhase(base, director, kShotIdle);
        StoreU8(base, record + kState35Option0, 0);
        StoreU8(base, record + kState35Option3, 0);
        StoreU8(base, record + kState35Option1, 0);
        const race_world::PlayerRef player(race_world::kPlayerRecords +
                                           race_world::kPlayerRecordSize *
                                               kViewIndex.Load(base, record));
        StoreU32(
            base, record + kState35Param,
            static_cast<uint32_t>(static_cast<int32_t>(race_world::kRacerSlot.Load(base, player))));
        ppc::Call(ctx, base, sub_822EFBC0, record, 35u);
      }
      if (LoadU8(base, record + kState35Done) != 0) {
        kPhaseStartTime.Store(base, director, LoadF32(base, kRaceClock));
        ppc::Call(ctx, base, sub_822EFBC0, record, 12u);
      }
      if (((kActiveMask.Load(base, record) >> 12) & 1) &&
          LoadF32(base, kRaceClock) - kPhaseStartTime.Load(base, director) >
              LoadF32(base, kRepeatDwell)) {
        SetViewMode(base, director, kViewRepeated35);
      }
      return;
    }
    case kViewAutomatic:
      if (!entered) return;
      kShotPhaseCounter.Store(base, director, 0);
      kShotPhase.Store(base, director,
                       LoadU8(base, kAlternateFlow) == 0 ? kShotState37 : kShotGraph);
      kShotPhaseEntered.Store(base, director, 1);
      return;
    default:
      return;
  }
}

void Event(PPCContext& ctx, uint8_t* base, DirectorRef director, MachineRef record, uint32_t event,
           uint32_t arg) {
  switch (event) {
    case 9:
      SwitchController(ctx, base, record, kEvent9Key, arg);
      return;
    case 12:
      SwitchController(ctx, base, record, kEvent12Key, arg);
      return;
    case 13:
    case 14:
      SwitchController(ctx, base, record, kEvent13Key, arg);
      return;
    case 19:
      SwitchController(ctx, base, record,
                       LoadU8(base, kAlternateFlow) == 0 ? kEvent19Key : kEvent19AlternateKey, arg);
      return;
    case 50: {
      const uint32_t next = (kViewMode.Load(base, director) + 1) % kViewModeCount;
      SetViewMode(base, director, next);
      if (arg != 0) StoreU32(base, arg, next);
      return;
    }
    case 51:
      SwitchController(ctx, base, record, kEvent51Key, 0);
      return;
    case 52:
      // The mode goes to the caller's word; without one there is nowhere to put it.
      if (arg != 0) StoreU32(base, arg, kViewMode.Load(base, director));
      return;
    default:
      return;
  }
}
}  // namespace

// Message handler. r3 = director, r4 = message code, r5 = view machine, r6 = event number,
// r7 = event argument (the address of a word, or 0).
PPC_FUNC_IMPL(__imp__sub_823227C8) {
  const DirectorRef director(ctx.r3.u32);
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  switch (code) {
    case kMessageInitialise: {
      SetViewMode(base, director, kViewAutomatic);
      kPhaseStartTime.Store(base, director, LoadF32(base, image::kZeroFloat));
      kZoneIndex.Store(base, director, -1);
      kZoneChanged.Store(base, director, 0);
      SetShotPhase(base, director, kShotIdle);
      kShotBroken.Store(base, director, 0);
      containers::RandomWordPair& random = *kDirectorRandom.In(director).get(base);
      random.s1 = kDirectorSeed1;
      random.s0 = kDirectorSeed0;
      break;
    }
    case kMessageLeave:
      ppc::Call(ctx, base, sub_822EFB38, record);
      SetShotPhase(base, director, kShotIdle);
      kZoneIndex.Store(base, director, -1);
      kZoneChanged.Store(base, director, 0);
      break;
    case kMessageEnter:
      kViewModeCounter.Store(base, director, 0);
      kViewModeEntered.Store(base, director, 1);
      SetShotPhase(base, director, kShotIdle);
      kZoneIndex.Store(base, director, -1);
      kShotBroken.Store(base, director, 0);
      kZoneChanged.Store(base, director, 0);
      break;
    case kMessageFrame:
      Frame(ctx, base, director, record);
      break;
    case kMessageEvent:
      Event(ctx, base, director, record, ctx.r6.u32, ctx.r7.u32);
      break;
    default:
      break;
  }
}
