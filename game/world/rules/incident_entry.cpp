// A player's incident entry: the meter mark, the incident block copied or reset, the incident
// step of the event record, the counters and the re-arming of the linked record from the racer's
// entry.
#include <cstring>

#include "game/world/common/meter.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kDeadlineOffset = 0x8200ED80;

// Event record fields.
constexpr uint32_t kIncidentBlock = 976, kIncidentSize = 48;
constexpr uint32_t kIncidentFloats[] = {976, 980, 984};
constexpr uint32_t kIncidentWords[] = {992, 1000, 1004, 1008};
constexpr uint32_t kIncidentBytes[] = {1012, 1013, 1014};
constexpr uint32_t kIncidentCountA = 1056, kIncidentCountB = 1068;
constexpr uint32_t kIncidentTime = 1060;
constexpr uint32_t kLinkedRecord = 1072;
constexpr uint32_t kClearedWord = 1088;
// Player record fields.
constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kExclusion = 13520;
constexpr uint32_t kExcluded = 3;
constexpr uint32_t kClearedBytes[] = {13654, 13652};
// Description fields.
constexpr uint32_t kSecondKindRequest = 37, kValueRecord = 28, kValueByte = 487;
// Linked record fields.
constexpr uint32_t kLinkedPlayer = 560, kLinkedEntry = 564;
constexpr uint32_t kRacerFrame = 516, kNetworkRacer = 6904;

}  // namespace

// r3 = a player's event record, r4 = an incident description or 0.
PPC_FUNC_IMPL(__imp__sub_820D2028) {
  const uint32_t w = ctx.r3.u32, description = ctx.r4.u32;
  const uint32_t pr = LoadU32(base, w);
  const race_world::MeterRef m(pr + kSegmentTimer);
  const race_world::PlayerRef z = race_world::kMeterOwner.Load(base, m);
  const auto pending = race_world::kParticipantKind.Load(base, z) == 2 ? race_world::kMeterActiveAlt
                                                                       : race_world::kMeterActive;
  if (pending.Load(base, m) != 0 && race_world::kUnlimited.Load(base, m) == 0) {
    race_world::kEndRequest.Store(base, m, 1);
    ppc::Call(ctx, base, sub_820ABA98, m);
  }
  if (LoadU32(base, pr + kExclusion) == kExcluded) return;
  if (description != 0) {
    std::memmove(base + w + kIncidentBlock, base + description, kIncidentSize);
  } else {
    for (uint32_t f : kIncidentFloats) StoreU32(base, w + f, LoadU32(base, kZero));
    for (uint32_t f : kIncidentWords) StoreU32(base, w + f, 0);
    for (uint32_t f : kIncidentBytes) StoreU8(base, w + f, 0);
  }
  ppc::Call(ctx, base, sub_820D1B78, w, w + kIncidentBlock);
  StoreU32(base, w + kIncidentCountA, LoadU32(base, w + kIncidentCountA) + 1);
  StoreU32(base, w + kIncidentCountB, LoadU32(base, w + kIncidentCountB) + 1);
  StoreF32(base, w + kIncidentTime, race_world::kRacerClock.Load(base, race_world::PlayerRef(pr)));
  for (uint32_t b : kClearedBytes) StoreU8(base, pr + b, 0);
  StoreU32(base, w + kClearedWord, 0);
  const uint32_t linked = LoadU32(base, w + kLinkedRecord);
  if (linked != 0) ppc::Call(ctx, base, sub_820C75A0, linked, description);
}

// r3 = the linked record, r4 = the incident description or 0: a new follow phase at the racer's
// position and its first entry.
PPC_FUNC_IMPL(__imp__sub_820C75A0) {
  const uint32_t l = ctx.r3.u32, description = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820ADAF8, l, description);
  const race_world::PlayerRef p(LoadU32(base, l + kLinkedPlayer));
  const uint32_t entry = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState,
                                   static_cast<int32_t>(race_world::kRacerSlot.Load(base, p)))
                             .u32();
  StoreU32(base, l + kLinkedEntry, entry);
  StoreU8(base, l + 281, 0);
  StoreU8(base, l + 282, 1);
  StoreU32(base, l + 284, LoadU32(base, kWorldClock));
  const uint32_t position = LoadU32(base, entry + kRacerFrame) + 48;
  for (uint32_t copy : {304u, 320u, 480u}) std::memmove(base + l + copy, base + position, 16);
  StoreU32(base, l + 544, 1);
  StoreU8(base, l + 283, 0);
  StoreU32(base, l + 296, 0);
  auto first_entry = [&](uint32_t second_word) {
    const uint32_t e = ppc::Call(ctx, base, sub_820ADEA0, l).u32();
    StoreU32(base, e, 0);
    StoreU32(base, e + 4, second_word);
    StoreU32(base, e + 8, 0);
    StoreU32(base, e + 12, LoadU32(base, kZero));
  };
  if (LoadU8(base, entry + kNetworkRacer) != 0) {
    first_entry(2);
    StoreU32(base, l + 552, 2);
    StoreU8(base, l + 556, 1);
    StoreF32(base, l + 292, LoadF32(base, kWorldClock) + LoadF32(base, kDeadlineOffset));
    return;
  }
  if (description == 0) return;
  if (LoadU8(base, description + kSecondKindRequest) != 0) {
    StoreU8(base, l + 283, 1);
    first_entry(0);
    StoreU32(base, l + 552, 0);
    StoreU8(base, l + 556, 1);
  }
  const uint32_t value_record = LoadU32(base, description + kValueRecord);
  if (value_record != 0)
    StoreU32(base, l + 296,
             static_cast<uint32_t>(static_cast<int32_t>(
                 static_cast<int8_t>(LoadU8(base, value_record + kValueByte)))));
}
