// Condition tests of race objects against the racer records they refer to, and the reset of a
// race object's block for its racer.
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using race_world::PlayerField;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kWindow = 0x8200ED80;
constexpr uint32_t kScale = 0x8200D550;
constexpr uint32_t kThreshold = 0x8200D6A4;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

constexpr PlayerField<float> kStampB{13360};
constexpr PlayerField<float> kStampA{13364};
constexpr PlayerField<uint32_t> kRelatedPlayer{13460};
constexpr PlayerField<uint8_t> kFlagOther{13466};
constexpr PlayerField<uint8_t> kFlagState2{13467};
constexpr PlayerField<float> kTimeValue{14356};
constexpr PlayerField<int32_t> kNamedSlot{14552};
constexpr PlayerField<uint32_t> kWord18256{18256};
constexpr uint32_t kSimFollowOffset = 14657;

// The flag of a racer chosen by its related racer's state: +13467 for state 2, else +13466.
uint8_t RelatedFlag(const uint8_t* base, PlayerRef p) {
  const PlayerRef related(kRelatedPlayer.Load(base, p));
  return race_world::kParticipantKind.Load(base, related) == 2 ? kFlagState2.Load(base, p)
                                                               : kFlagOther.Load(base, p);
}
int32_t SlotOf(const uint8_t* base, PlayerRef p) { return race_world::kRacerSlot.Load(base, p); }

}  // namespace

// 1 while the racer's simulation follows and its time value is unset or passed by more than
// one unit. r3 = race object.
PPC_FUNC_IMPL(__imp__sub_820C0C80) {
  const PlayerRef p(LoadU32(base, ctx.r3.u32 + 68));
  const uint32_t sim = race_world::kSimulationObject.Load(base, p).address();
  if (sim == 0 || LoadU8(base, sim + kSimFollowOffset) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const float t = kTimeValue.Load(base, p);
  if (t < LoadF32(base, kZero)) {
    ctx.r3.u64 = 1;
    return;
  }
  const PlayerRef owner(LoadU32(base, p.address() + race_world::kPlayerEventRecord));
  const float now = race_world::kRacerClock.Load(base, owner);
  ctx.r3.u64 = !(now <= t + LoadF32(base, kOne)) ? 1 : 0;
}

// Result byte +38: in states 2 to 4, whether the race clock is within (or past) a window of the
// racer's stamps. r3 = race object.
PPC_FUNC_IMPL(__imp__sub_820C0D10) {
  const uint32_t object = ctx.r3.u32;
  StoreU8(base, object + 38, 0);
  const int32_t state = static_cast<int32_t>(LoadU32(base, object));
  if (state < 2 || state > 4) return;
  const PlayerRef f(LoadU32(base, object + 72));
  const float clock = LoadF32(base, kRaceClock), window = LoadF32(base, kWindow);
  const bool result = RelatedFlag(base, f) == 0 ? clock - kStampA.Load(base, f) < window
                                                : clock - kStampB.Load(base, f) > window;
  StoreU8(base, object + 38, result ? 1 : 0);
}

// Event detector between the object's two racers: words +2000 (4 or 5) and +2004 (the racer).
// r3 = race object.
PPC_FUNC_IMPL(__imp__sub_820C0DC0) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object + 2000, 0);
  const PlayerRef p(LoadU32(base, object + 440));
  if (LoadU32(base, kGameState) == 0 || LoadU8(base, object + 401) == 0 || !p) return;
  ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, SlotOf(base, p));
  const PlayerRef q(LoadU32(base, object + 1952));
  const uint32_t t = kWord18256.Load(base, q);
  if (t == 0 && RelatedFlag(base, p) != 0) return;
  const bool event =
      kNamedSlot.Load(base, q) == SlotOf(base, p) || kNamedSlot.Load(base, p) == SlotOf(base, q) ||
      t != 0 || !(LoadF32(base, object + 188) * LoadF32(base, kScale) < LoadF32(base, kThreshold));
  if (!event) return;
  StoreU32(base, object + 2004, p.address());
  StoreU32(base, object + 2000, LoadU8(base, object + 402) != 0 ? 5 : 4);
}

// Reset of the object's block for its racer. r3 = race object.
PPC_FUNC_IMPL(__imp__sub_820C0EF0) {
  const uint32_t object = ctx.r3.u32;
  const PlayerRef p(LoadU32(base, object + 1188));
  ppc::Call(ctx, base, sub_820A75D0, object, p);
  const uint32_t zero = LoadU32(base, kZero);
  for (uint32_t at : {1120u, 1124u, 1128u, 1136u, 1140u, 1144u, 1152u, 1160u, 1164u, 1168u, 1172u,
                      1176u, 1180u}) {
    StoreU32(base, object + at, zero);
  }
  StoreU32(base, object + 1156, LoadU32(base, kOne));
  StoreU8(base, object + 1196, 16);
  StoreU8(base, object + 1197, 0);
  StoreU8(base, object + 1198, 0);
  StoreU8(base, object + 1199, static_cast<uint8_t>(SlotOf(base, p) % 3));
}
