// Slot proximity of a racer's race-event record: which slots of the other racers and of the
// objects near the racer are in range, their height difference and type, the start of a slot's
// time out of range, and one event for a slot once that time exceeds a limit.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kSlots = 15;  // slot 15 is none
constexpr uint32_t kEventCount = 268;
constexpr uint32_t kInRange = 272;     // byte per slot
constexpr uint32_t kOutSince = 288;    // float per slot
constexpr uint32_t kLastEvent = 348;   // float per slot
constexpr uint32_t kSlotType = 408;    // word per slot
constexpr uint32_t kSlotHeight = 468;  // float per slot
constexpr uint32_t kSlotDistance = 528;

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kNearCounts = 0x82B552C0;  // byte per racer
constexpr uint32_t kNearLists = 0x82B55260;   // 16 bytes per racer
constexpr uint32_t kBodyList = 0x82CC7FB8;    // word per entry
constexpr uint32_t kSlotOwners = 0x82AFE030;  // byte per slot
constexpr uint32_t kActiveSlots = 0x82AFE103;
constexpr uint32_t kActiveCount = 0x82AFE112;
constexpr uint32_t kEventDelay = 0x825E21EC, kRecheckDelay = 0x825E21F0, kMinSpeed = 0x825E21F4,
                   kEventAmount = 0x825E21F8;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr uint32_t kMarker = 0x8200D098;
constexpr uint32_t kGameHolder = 0x828BA538;

constexpr uint32_t kBodySlot = 627;
constexpr uint32_t kBodyFrame = 516;
constexpr uint32_t kBodyData = 6496;
constexpr uint32_t kBodyType = 19632;
constexpr uint32_t kDataShape = 7472;
constexpr uint32_t kLinkedRacer = 14432;
constexpr uint32_t kRacerData = 144;
constexpr uint32_t kOwnerHeightLimit = 128, kOwnerSpeed = 164, kOwnerRange = 408;

}  // namespace

// r3 = race-event record, f1 = time.
PPC_FUNC_IMPL(__imp__sub_820E23D8) {
  const uint32_t x = ctx.r3.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const uint32_t owner = LoadU32(base, x + player_events::kEventOwner.offset);
  const PlayerRef o(owner);
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat),
              c2 = LoadF32(base, kMarker);
  uint8_t near[kSlots] = {}, linked[kSlots] = {};
  const auto slot_float = [&](uint32_t field, uint32_t s) { return x + field + 4 * s; };

  if (LoadF32(base, owner + kOwnerSpeed) * LoadF32(base, kSpeedScale) < LoadF32(base, kMinSpeed)) {
    for (uint32_t s = 0; s < kSlots; ++s) {
      StoreU8(base, x + kInRange + s, 0);
      StoreF32(base, slot_float(kOutSince, s), c2);
    }
    return;
  }

  const Vec3f own_position = LoadVec3(base, owner + kPosition.offset);
  const float range = LoadF32(base, owner + kOwnerRange);
  const float height_limit = LoadF32(base, owner + kOwnerHeightLimit);
  const float recheck = LoadF32(base, kRecheckDelay);
  // Records the height and type of a slot whose object is in range.
  const auto measure = [&](uint32_t s, Vec3f p, uint32_t type) {
    const float dx = p.x - own_position.x, dy = p.y - own_position.y, dz = p.z - own_position.z;
    const float dist = std::sqrt((dy * dy + dz * dz) + dx * dx);
    if (dist < range && c1 < dy && dy < height_limit) {
      StoreF32(base, slot_float(kSlotHeight, s), dy);
      StoreU32(base, slot_float(kSlotType, s), type);
    }
  };

  const int32_t racers = static_cast<int32_t>(LoadU32(base, kRacerListCount));
  for (int32_t q = 0; q < racers; ++q) {
    const uint32_t racer = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, q).u32();
    const uint32_t body = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, q).u32();
    const uint32_t s = LoadU8(base, body + kBodySlot);
    // Slot numbers past the fifteen slots name none.
    if (s >= kSlots || racer == owner || kStampsSuppressed.Load(base, PlayerRef(racer)) == 0) {
      continue;
    }
    if (LoadU32(base, racer + kLinkedRacer) == owner) {
      linked[s] = 1;
      continue;
    }
    if (t <= recheck + LoadF32(base, slot_float(kLastEvent, s))) continue;
    near[s] = ppc::Call(ctx, base, sub_820D0E88, x, racer + kModelMatrix,
                        LoadU32(base, racer + kRacerData) + kDataShape, s)
                  .u8();
    if (near[s] != 0) measure(s, LoadVec3(base, racer + kPosition.offset), 12);
  }

  const int32_t own = kRacerSlot.Load(base, o);
  const uint32_t count = LoadU8(base, kNearCounts + static_cast<uint32_t>(own));
  for (uint32_t j = 0; j < count && j < 16; ++j) {
    const uint32_t e = LoadU8(base, kNearLists + 16 * static_cast<uint32_t>(own) + j);
    const uint32_t object = LoadU32(base, kBodyList + 4 * e);
    const uint32_t s = LoadU8(base, object + kBodySlot);
    if (s >= kSlots || static_cast<int8_t>(LoadU8(base, kSlotOwners + s)) == own) continue;
    if (t <= recheck + LoadF32(base, slot_float(kLastEvent, s))) continue;
    const uint32_t frame = LoadU32(base, object + kBodyFrame);
    near[s] = ppc::Call(ctx, base, sub_820D0E88, x, frame,
                        LoadU32(base, object + kBodyData) + kDataShape, s)
                  .u8();
    if (near[s] != 0) measure(s, LoadVec3(base, frame + 48), LoadU32(base, object + kBodyType));
  }

  const uint32_t active = LoadU8(base, kActiveCount);
  for (uint32_t j = 0; j < active; ++j) {
    const uint32_t s = LoadU8(base, kActiveSlots + j);
    if (s >= kSlots) continue;
    if (linked[s] != 0) {
      StoreF32(base, slot_float(kOutSince, s), c2);
      StoreF32(base, slot_float(kLastEvent, s), t);
    } else {
      if (LoadU8(base, x + kInRange + s) != 0 && near[s] == 0) {
        StoreF32(base, slot_float(kOutSince, s), t);
      }
      const float w = LoadF32(base, slot_float(kOutSince, s));
      if (w >= c0 && t > w + LoadF32(base, kEventDelay)) {
        StoreF32(base, slot_float(kOutSince, s), c2);
        StoreF32(base, slot_float(kLastEvent, s), t);
        StoreU32(base, x + kEventCount, LoadU32(base, x + kEventCount) + 1);
        ppc::Call(ctx, base, sub_820AC718, owner + kMeter.offset, LoadF32(base, kEventAmount));
        if (kParticipantKind.Load(base, o) == 0) {
          const uint32_t m = LoadU32(base, LoadU32(base, kGameHolder) + 4);
          ppc::CallVirtualOffset(ctx, base, m, 100, kViewIndex.Load(base, o), s);
        }
        StoreU32(base, slot_float(kSlotType, s), 0);
        StoreF32(base, slot_float(kSlotHeight, s), c2);
        StoreF32(base, slot_float(kSlotDistance, s), c2);
      }
    }
    StoreU8(base, x + kInRange + s, near[s]);
  }
}
