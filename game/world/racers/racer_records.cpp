// Routines on the racer records and their bodies: the set-up of the 15744-byte records, two
// race-event updates between two racers, the contact bookkeeping between two bodies with its
// network events and pair counters, the walk and allocation of a racer's object table, and one
// copy within the placed-object manager.
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;
using namespace player_events;

namespace {

constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kNetSession = 0x82A66880;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kPlacedObjects = 0x82CCB1B0;
constexpr uint32_t kContactWindow = 0x820063D4;
constexpr uint32_t kCounterLife = 0x8200D5D0;
constexpr uint32_t kEventValue = 0x8200D098;
constexpr uint32_t kOldestAge = 0x8200F9B8;
constexpr uint32_t kBodyRacer = 6912;
constexpr int32_t kSlots = 6;  // per-racer entries of a race-event record
constexpr int32_t kClearedCode = 9;

uint32_t EventRecordOf(uint32_t racer) { return racer + kPlayerEventRecord; }
float OwnerClock(const uint8_t* base, uint32_t record) {
  return kRacerClock.Load(base, PlayerRef(LoadU32(base, record + kEventOwner.offset)));
}
bool InSlots(int32_t i) { return i >= 0 && i < kSlots; }

}  // namespace

// Set-up of a 15744-byte racer record. r3 = record, r4 = its index.
PPC_FUNC_IMPL(__imp__sub_820E2198) {
  const uint32_t record = ctx.r3.u32, index = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820D36A0, record, index);
  const PlayerRef racer(record);
  kOwnIndex.Store(base, racer, index);
  kParticipantKind.Store(base, racer, 2);
  kBodyOwnerRecord.Store(base, racer, 0);
}

// Marks racer B in A's race-event record after turning a cleared code back into 0. r3 = A's
// record, r4 = racer B.
PPC_FUNC_IMPL(__imp__sub_820E2A48) {
  const uint32_t record = ctx.r3.u32, other = ctx.r4.u32;
  const int32_t j = kRacerSlot.Load(base, PlayerRef(other));
  // Only the record's six entries exist.
  if (InSlots(j)) {
    const uint32_t code = record + kCodes + 4 * static_cast<uint32_t>(j);
    if (static_cast<int32_t>(LoadU32(base, code)) == kClearedCode) StoreU32(base, code, 0);
  }
  ppc::Call(ctx, base, sub_820D26F8, record, other);
}

// Pair event between the bodies of A's owner and racer B. r3 = A's record, r4 = racer B,
// r6 = flag, f1 = value.
PPC_FUNC_IMPL(__imp__sub_820E2A70) {
  const uint32_t record = ctx.r3.u32, other = ctx.r4.u32;
  const uint32_t flag = ctx.r6.u32;
  const double value = ctx.f1.f64;
  const PlayerRef owner(LoadU32(base, record + kEventOwner.offset));
  const uint32_t body_a =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kRacerSlot.Load(base, owner)).u32();
  const uint32_t body_b =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kRacerSlot.Load(base, PlayerRef(other)))
          .u32();
  ppc::Call(ctx, base, sub_820D23F8, body_a, body_b, 0u, flag, value);
}

// Contact bookkeeping between two bodies. r3 = body 1, r4 = body 2, r6 = flag byte, f1 = value.
// Answers 1 when the contact was recorded, 0 when it was blocked.
PPC_FUNC_IMPL(__imp__sub_820E2AE8) {
  const uint32_t body_a = ctx.r3.u32, body_b = ctx.r4.u32;
  const uint8_t flag = ctx.r6.u8;
  const double value = ctx.f1.f64;
  const uint32_t pa = LoadU32(base, body_a + kBodyRacer), pb = LoadU32(base, body_b + kBodyRacer);
  const uint32_t sa = EventRecordOf(pa), sb = EventRecordOf(pb);
  const float c0 = LoadF32(base, image::kZeroFloat), k = LoadF32(base, kContactWindow);
  const auto blocked = [&] {
    if (kEventExclusion.Load(base, PlayerRef(pa)) == 3 ||
        kEventExclusion.Load(base, PlayerRef(pb)) == 3) {
      return true;
    }
    const float stamp_b = LoadF32(base, sb + kStampedElsewhere.offset);
    if (!(stamp_b < c0) && !(stamp_b + k < OwnerClock(base, sb))) return true;
    const float stamp_a = LoadF32(base, sa + kTime644.offset);
    return !(stamp_a < c0) && OwnerClock(base, sa) <= stamp_a + k;
  };
  if (blocked()) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::Call(ctx, base, sub_820D23F8, body_a, body_b, 0u, flag, value);
  const int32_t state_a = kParticipantKind.Load(base, PlayerRef(pa));
  const int32_t state_b = kParticipantKind.Load(base, PlayerRef(pb));
  const int32_t ia = kRacerSlot.Load(base, PlayerRef(pa));
  const int32_t ib = kRacerSlot.Load(base, PlayerRef(pb));
  const float event_value = LoadF32(base, kEventValue);
  if (state_a == 2 && state_b == 0) {
    ppc::Call(ctx, base, sub_820A5F88, kNetSession, flag ? 11u : 9u, ia, event_value);
  } else if (state_a == 0 && state_b == 2) {
    ppc::Call(ctx, base, sub_820A5F88, kNetSession, flag ? 12u : 10u, ib, event_value);
  }
  const float expiry = LoadF32(base, kWorldClock) + LoadF32(base, kCounterLife);
  if (InSlots(ib)) {
    const uint32_t counter = sa + kPlayerValues + 4 * static_cast<uint32_t>(ib);
    const int32_t n = static_cast<int32_t>(LoadU32(base, counter));
    if (n <= 1) {
      StoreU32(base, counter, static_cast<uint32_t>(n + 1));
      StoreF32(base, sa + kPlayerTimes + 4 * static_cast<uint32_t>(ib), expiry);
    }
  }
  if (InSlots(ia)) {
    const uint32_t counter = sb + kPlayerValues + 4 * static_cast<uint32_t>(ia);
    const int32_t n = static_cast<int32_t>(LoadU32(base, counter));
    if (n >= 1) {
      StoreU32(base, counter, static_cast<uint32_t>(n - 1));
      if (n - 1 >= 1) StoreF32(base, sb + kPlayerTimes + 4 * static_cast<uint32_t>(ia), expiry);
    }
  }
  ctx.r3.u64 = 1;
}

// Releases every entry in use of a racer's object table. r3 = the racer record.
PPC_FUNC_IMPL(__imp__sub_820E3358) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t set = record + kObjectTableInUse;
  int32_t k = ppc::Call(ctx, base, sub_820D6210, set).s32();
  for (uint32_t round = 0; round < kObjectEntries && k >= 0; ++round) {
    ppc::Call(ctx, base, sub_820D35F8, record, k);
    k = ppc::Call(ctx, base, sub_820D62E8, set, k).s32();
  }
}

// A free entry of a racer's object table, or the oldest one (its object released) when none is
// free; -1 when every entry is younger than the image's age. r3 = the racer record.
PPC_FUNC_IMPL(__imp__sub_820E3498) {
  const uint32_t record = ctx.r3.u32;
  const int32_t free_entry = ppc::Call(ctx, base, sub_820D6280, record + kObjectTableInUse).s32();
  if (static_cast<uint32_t>(free_entry) < kObjectEntries) {
    ctx.r3.s64 = free_entry;
    return;
  }
  const float now = LoadF32(base, kWorldClock);
  float best = LoadF32(base, kOldestAge);
  int32_t oldest = -1;
  for (uint32_t k = 0; k < kObjectEntries; ++k) {
    const float age =
        now - LoadF32(base, record + kObjectTable + kObjectEntrySize * k + kObjectEntryStamp);
    if (age > best) {
      best = age;
      oldest = static_cast<int32_t>(k);
    }
  }
  if (oldest >= 0) {
    const uint32_t entry = record + kObjectTable + kObjectEntrySize * static_cast<uint32_t>(oldest);
    ppc::Call(ctx, base, sub_820BC6D0, kPlacedObjects, LoadU32(base, entry + kObjectEntryRef));
  }
  ctx.r3.s64 = oldest;
}

// Copies the placed-object manager's counts into its kind-0 handler. r3 = the manager.
PPC_FUNC_IMPL(__imp__sub_820E31F0) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t handler = LoadU32(base, manager + 612);
  const uint32_t source = LoadU32(base, manager + 44);
  const bool present = source != 0;
  StoreU32(base, handler + 4, present ? LoadU32(base, source + 8) : 0);
  StoreU32(base, handler + 8, present ? LoadU32(base, source + 12) : 0);
  StoreU32(base, handler + 12, present ? LoadU16(base, source + 28) : 0);
}
