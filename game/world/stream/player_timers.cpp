// Per-racer timers on a racer record: the message countdown, the decaying sway with its reset,
// the spread of four samples of a vector's length and the hand-over of a remaining fraction to
// the racer's simulation entry.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using race_world::PlayerField;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kPhaseScale = 0x8200D558;
constexpr uint32_t kSwayDuration = 0x825E23E0;
constexpr uint32_t kSwayAmplitude = 0x825E23E4;
constexpr uint32_t kSwayFrequency = 0x825E23E8;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;

constexpr PlayerField<float> kFirstSine{148};
constexpr PlayerField<float> kFirstCosine{152};
constexpr PlayerField<float> kSwaySine{156};
constexpr PlayerField<float> kSwayCosine{160};
constexpr PlayerField<float> kSwayStart{14340};
constexpr PlayerField<uint8_t> kSwayEnabled{14360};
constexpr PlayerField<uint8_t> kMessageConditionB{14426};
constexpr PlayerField<uint8_t> kMessageConditionA{14613};
constexpr PlayerField<float> kHandedFraction{14776};
constexpr PlayerField<int32_t> kLengthIndex{15240};
constexpr PlayerField<float> kLengthSpread{15244};
constexpr uint32_t kLengthRing = 15248;  // four floats
constexpr PlayerField<uint8_t> kByte15459{15459};
constexpr PlayerField<float> kMessageCountdown{15472};

// Per-viewport interface records.
constexpr uint32_t kInterfaceRecords = 0x82A51300;
constexpr uint32_t kInterfaceRecordSize = 1104;
constexpr uint32_t kInterfaceMessage = 540;
constexpr uint32_t kInterfaceSwitch = 240;
constexpr uint32_t kMessageSet = 123, kMessageClear = 122;

constexpr uint32_t kEntryHandOverOff = 599;

}  // namespace

// Message countdown: runs down by the frame time and shows the racer's message when it runs
// out. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BCDD0) {
  const PlayerRef p(ctx.r3.u32);
  const float zero = LoadF32(base, kZero);
  if (!(kMessageCountdown.Load(base, p) > zero) ||
      race_world::kParticipantKind.Load(base, p) != 0) {
    return;
  }
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
  const float left = kMessageCountdown.Load(base, p) - dt;
  kMessageCountdown.Store(base, p, left);
  if (left > zero) return;
  kMessageCountdown.Store(base, p, zero);
  const uint32_t view =
      kInterfaceRecords + kInterfaceRecordSize * race_world::kViewIndex.Load(base, p);
  uint32_t message;
  if (kMessageConditionA.Load(base, p) != 0) {
    message = LoadU32(base, view + kInterfaceMessage);
  } else if (kMessageConditionB.Load(base, p) != 0) {
    message = LoadU8(base, view + kInterfaceSwitch) != 0 ? kMessageSet : kMessageClear;
  } else {
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 0, 2);
  ppc::Call(ctx, base, sub_8219C750, view, message, 0u, 1u, 0u, 0u, -1, 1u, zero, 0u);
}

// Sway: a decaying swing written as its sine and cosine while its time lasts.
// r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BCF10) {
  const PlayerRef p(ctx.r3.u32);
  if (kSwayEnabled.Load(base, p) == 0) return;
  const float start = kSwayStart.Load(base, p);
  const float duration = LoadF32(base, kSwayDuration);
  const PlayerRef owner(LoadU32(base, p.address() + race_world::kPlayerEventRecord));
  const float now = race_world::kRacerClock.Load(base, owner);
  if (start < LoadF32(base, kZero) || start + duration < now) return;
  const float elapsed = race_world::kRacerClock.Load(base, p) - start;
  const float left = LoadF32(base, kOne) - elapsed / duration;
  const float phase = elapsed * LoadF32(base, kSwayFrequency) * LoadF32(base, kPhaseScale);
  const float angle = left * (math::Sin(phase) * LoadF32(base, kSwayAmplitude));
  kSwaySine.Store(base, p, math::Sin(angle));
  kSwayCosine.Store(base, p, math::Cos(angle));
}

// Sway reset. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BD110) {
  const PlayerRef p(ctx.r3.u32);
  kFirstSine.Store(base, p, LoadF32(base, kZero));
  kByte15459.Store(base, p, 0);
  kSwaySine.Store(base, p, LoadF32(base, kZero));
  race_world::kStampsSuppressed.Store(base, p, 1);
  kFirstCosine.Store(base, p, LoadF32(base, kOne));
  kSwayCosine.Store(base, p, LoadF32(base, kOne));
}

// Spread of the last four lengths of the vector at +64. r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BD848) {
  const PlayerRef p(ctx.r3.u32);
  // An index outside the ring (a record not set up) is brought into it.
  int32_t i = kLengthIndex.Load(base, p) % 4;
  if (i < 0) i += 4;
  const Vec3f v = LoadVec3(base, p.address() + 64);
  const float xx = v.x * v.x, yy = v.y * v.y, zz = v.z * v.z;
  StoreF32(base, p.address() + kLengthRing + 4 * static_cast<uint32_t>(i), std::sqrt(xx + yy + zz));
  kLengthIndex.Store(base, p, (i + 1) % 4);
  float smallest = LoadF32(base, p.address() + kLengthRing);
  float largest = smallest;
  for (uint32_t k = 1; k < 4; ++k) {
    const float sample = LoadF32(base, p.address() + kLengthRing + 4 * k);
    if (sample < smallest) {
      smallest = sample;
    } else if (sample > largest) {
      largest = sample;
    }
  }
  kLengthSpread.Store(base, p, largest - smallest);
}

// Hands the remaining fraction to the racer's simulation entry unless it refuses.
// r3 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BDA30) {
  const PlayerRef p(ctx.r3.u32);
  const uint32_t entry = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                                   static_cast<int32_t>(race_world::kRacerSlot.Load(base, p)))
                             .u32();
  if (LoadU8(base, entry + kEntryHandOverOff) != 0) return;
  ppc::Call(ctx, base, sub_8228E708, entry, LoadF32(base, kOne) - kHandedFraction.Load(base, p));
}
