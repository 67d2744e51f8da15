// Contact records between players: each player's event record keeps, per other slot, the code
// and time of the last contact and a hit count. Near players, a pending partner and the players a
// contact descriptor names are recorded every frame; a hit between two objects is counted under
// its time windows; two fast players are paired.
#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_events;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kNetworkByte = 0x82AA3381;
constexpr uint32_t kNearDistance = 0x82010DF4;  // squared
constexpr uint32_t kStrengthLimitNet = 0x825E2228, kStrengthLimit = 0x825E2224;
constexpr uint32_t kPartnerWindowNet = 0x825E221C, kPartnerWindow = 0x825E2218;
constexpr uint32_t kHitWindow = 0x820063D4;
constexpr uint32_t kHitCountOffset = 0x8200D5D0;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kMinimumSpeed = 0x8200F998;
constexpr uint32_t kSlotTable = 0x82AFE030;  // signed slot bytes by an object's byte +627

constexpr uint32_t kSlots = 6;  // the per-slot arrays of the event record
constexpr uint32_t kEventRecord = 13696;
constexpr uint32_t kPosition = 64;
constexpr uint32_t kRunState = 13520;
constexpr uint32_t kRunOut = 3;
constexpr uint32_t kTargetedSlot = 14596;
constexpr uint32_t kPartnerOf = 14428;
constexpr uint32_t kPairedWith = 14648, kPaired = 14652;
constexpr uint32_t kSimOwner = 6912;  // a simulation object's player record
constexpr uint32_t kSimSpeed = 188;
constexpr uint32_t kNetworkPlayer = 6920;

// Event record fields of the contact rules.
constexpr uint32_t kClearedByte731 = 731, kClearedWord736 = 736;
constexpr uint32_t kTargetsMe = 904;
constexpr uint32_t kHitTimeA = 644;        // kTime644
constexpr uint32_t kHitTimeB = 660;        // kStampedElsewhere
constexpr uint32_t kPartnerHitTime = 920;  // kContactTime

// Descriptor of a contact.
constexpr uint32_t kDescriptorApplies = 38;
constexpr uint32_t kDescriptorObjectA = 20, kDescriptorObjectB = 24, kDescriptorPlayer = 32;
constexpr uint32_t kObjectASlot = 20362, kObjectBSlotIndex = 627;

enum ContactCode : uint32_t { kReleased = 0, kNear = 1, kObject = 2, kNetPlayer = 3, kPlayer = 4 };

uint32_t EventOf(uint32_t player) { return player + kEventRecord; }
uint32_t OwnerOf(const uint8_t* base, uint32_t event) { return LoadU32(base, event); }
float ClockOf(const uint8_t* base, uint32_t player) {
  return race_world::kRacerClock.Load(base, race_world::PlayerRef(player));
}
bool RunOut(const uint8_t* base, uint32_t player) {
  return LoadU32(base, player + kRunState) == kRunOut;
}
bool Excluded(const uint8_t* base, uint32_t player) {
  return race_world::kStampsSuppressed.Load(base, race_world::PlayerRef(player)) != 0;
}
int8_t SlotOf(const uint8_t* base, uint32_t player) {
  return race_world::kRacerSlot.Load(base, race_world::PlayerRef(player));
}
bool ValidSlot(int32_t b) { return b >= 0 && b < static_cast<int32_t>(kSlots); }

// A player whose contact records may change: its record's owner is in the run and not excluded.
bool Writable(const uint8_t* base, uint32_t q) {
  const uint32_t r = OwnerOf(base, EventOf(q));
  return !RunOut(base, r) && !Excluded(base, r);
}

// Slot b's contact with player q: the owner's clock and the code.
void RecordContact(uint8_t* base, uint32_t q, int32_t b, uint32_t code) {
  if (!ValidSlot(b)) return;  // the arrays hold the six slots only
  const uint32_t qi = EventOf(q);
  StoreF32(base, qi + kCodeTimes + 4 * b, ClockOf(base, OwnerOf(base, qi)));
  StoreU32(base, qi + kCodes + 4 * b, code);
}

float DistanceSquared(const uint8_t* base, uint32_t p, uint32_t q) {
  const float dx = LoadF32(base, q + kPosition) - LoadF32(base, p + kPosition);
  const float dy = LoadF32(base, q + kPosition + 4) - LoadF32(base, p + kPosition + 4);
  const float dz = LoadF32(base, q + kPosition + 8) - LoadF32(base, p + kPosition + 8);
  return (dy * dy + dz * dz) + dx * dx;
}

bool HasStamp(const uint8_t* base, uint32_t at) {
  return LoadU32(base, at) != LoadU32(base, kNeverTime);
}

// A hit stamp of the record at +o that is still within the hit window.
bool Recent(const uint8_t* base, uint32_t w, uint32_t o) {
  const float stamp = LoadF32(base, w + o);
  return stamp >= LoadF32(base, kZero) &&
         ClockOf(base, OwnerOf(base, w)) <= stamp + LoadF32(base, kHitWindow);
}

float Speed(PPCContext& ctx, uint8_t* base, uint32_t player) {
  const uint32_t e = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                               static_cast<int32_t>(SlotOf(base, player)))
                         .u32();
  return LoadF32(base, e + kSimSpeed) * LoadF32(base, kSpeedScale);
}

}  // namespace

// r3 = a player's event record, r4 = contact descriptor: the frame's contact records.
PPC_FUNC_IMPL(__imp__sub_820D1B78) {
  const uint32_t w = ctx.r3.u32, x = ctx.r4.u32;
  const uint32_t p = OwnerOf(base, w);
  const int32_t b = SlotOf(base, p);
  StoreU32(base, w + kClearedWord736, 0);
  StoreU8(base, w + kByte730.offset, 0);
  StoreU8(base, w + kClearedByte731, 0);
  const bool net = LoadU8(base, kNetworkByte) != 0;
  const float limit = LoadF32(base, net ? kStrengthLimitNet : kStrengthLimit);
  const float window = LoadF32(base, net ? kPartnerWindowNet : kPartnerWindow);
  const float near = LoadF32(base, kNearDistance);

  // The strength array holds one value per slot: at most six players are walked.
  const int32_t count = static_cast<int32_t>(LoadU32(base, kPlayerCount));
  for (int32_t j = 0; j < count && j < static_cast<int32_t>(kSlots); ++j) {
    const uint32_t q = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, j).u32();
    if (DistanceSquared(base, p, q) >= near) continue;
    if (LoadU8(base, w + kTargetsMe) != 0 &&
        static_cast<int32_t>(LoadU32(base, q + kTargetedSlot)) == b && Writable(base, q))
      RecordContact(base, q, b, kNear);
    if (LoadF32(base, w + kTailingTimers + 4 * static_cast<uint32_t>(j)) > limit &&
        Writable(base, q))
      RecordContact(base, q, b, kReleased);
  }

  const uint32_t partner = kNamedPlayer.Load(base, GuestRef<PlayerEventRecord>(w));
  if (HasStamp(base, w + kNamedTime.offset) &&
      LoadF32(base, w + kNamedTime.offset) + window >= ClockOf(base, p) && partner != 0 &&
      DistanceSquared(base, p, partner) < near) {
    StoreU32(base, partner + kPartnerOf, p);
    if (Writable(base, partner)) RecordContact(base, partner, b, kReleased);
  }

  if (LoadU8(base, x + kDescriptorApplies) != 0) {
    const uint32_t a = LoadU32(base, x + kDescriptorObjectA);
    const uint32_t o = LoadU32(base, x + kDescriptorObjectB);
    bool named = true;
    int32_t c = 0;
    if (a != 0)
      c = static_cast<int8_t>(LoadU8(base, a + kObjectASlot));
    else if (o != 0)
      c = static_cast<int8_t>(LoadU8(base, kSlotTable + LoadU8(base, o + kObjectBSlotIndex)));
    else
      named = false;
    if (named) {
      const uint32_t q = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, c).u32();
      if (q != p && !Excluded(base, q) && Writable(base, q)) RecordContact(base, q, b, kObject);
    }
  }

  if (net) return;
  const uint32_t y = LoadU32(base, x + kDescriptorPlayer);
  if (y == 0 || !Excluded(base, y)) return;
  const uint32_t e =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, static_cast<int32_t>(SlotOf(base, y)))
          .u32();
  if (RunOut(base, OwnerOf(base, EventOf(y)))) return;
  RecordContact(base, y, b, LoadU8(base, e + kNetworkPlayer) != 0 ? kNetPlayer : kPlayer);
}

// r3 = attacking object, r4 = hit object, r5, r6 and f1 passed on to the hit report: r3 := 1
// when the hit is counted.
PPC_FUNC_IMPL(__imp__sub_820D2158) {
  const uint32_t a = ctx.r3.u32, bo = ctx.r4.u32;
  const uint64_t r5 = ctx.r5.u64, r6 = ctx.r6.u64;
  const double f1 = ctx.f1.f64;
  const uint32_t pa = LoadU32(base, a + kSimOwner), pb = LoadU32(base, bo + kSimOwner);
  auto done = [&](uint32_t v) { ctx.r3.u64 = v; };
  if (RunOut(base, pa) || RunOut(base, pb)) return done(0);
  const uint32_t wa = EventOf(pa), wb = EventOf(pb);
  const float window = LoadF32(base, kHitWindow);
  uint32_t m = 0;
  if (HasStamp(base, wb + kNamedTime.offset) &&
      LoadF32(base, wb + kNamedTime.offset) + window >= ClockOf(base, OwnerOf(base, wb)))
    m = LoadU32(base, wb + kNamedPlayer.offset);
  if (m == pa && (Recent(base, wa, kPartnerHitTime) || Recent(base, wb, kPartnerHitTime)))
    return done(0);
  if (Recent(base, wa, kHitTimeA) || Recent(base, wb, kHitTimeB)) return done(0);

  ctx.r3.u64 = a;
  ctx.r4.u64 = bo;
  ctx.r5.u64 = r5;
  ctx.r6.u64 = r6;
  ctx.f1.f64 = f1;
  sub_820BA760(ctx, base);

  const float stamp = LoadF32(base, kWorldClock) + LoadF32(base, kHitCountOffset);
  const int32_t slot_b = SlotOf(base, pb), slot_a = SlotOf(base, pa);
  if (ValidSlot(slot_b)) {
    const uint32_t count = wa + kPlayerValues + 4 * static_cast<uint32_t>(slot_b);
    if (static_cast<int32_t>(LoadU32(base, count)) <= 1) {
      StoreU32(base, count, LoadU32(base, count) + 1);
      StoreF32(base, wa + kPlayerTimes + 4 * static_cast<uint32_t>(slot_b), stamp);
    }
  }
  if (ValidSlot(slot_a)) {
    const uint32_t count = wb + kPlayerValues + 4 * static_cast<uint32_t>(slot_a);
    if (static_cast<int32_t>(LoadU32(base, count)) >= 1) {
      StoreU32(base, count, LoadU32(base, count) - 1);
      if (static_cast<int32_t>(LoadU32(base, count)) >= 1)
        StoreF32(base, wb + kPlayerTimes + 4 * static_cast<uint32_t>(slot_a), stamp);
    }
  }
  done(1);
}

// r3 = player, r4 = other player: pairs them when both are in the run and fast enough; r3 := 1
// when paired.
PPC_FUNC_IMPL(__imp__sub_820D2340) {
  const uint32_t p = ctx.r3.u32, q = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (RunOut(base, p) || RunOut(base, q)) return;
  const float minimum = LoadF32(base, kMinimumSpeed);
  if (Speed(ctx, base, p) < minimum || Speed(ctx, base, q) < minimum) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, p + kPairedWith, q);
  StoreU8(base, p + kPaired, 1);
  ctx.r3.u64 = 1;
}
