// A player's state reset (entity, counter slot, world table entry, sound object, progress words,
// segment timer variables) and the per-frame pass of its event detectors.
#include <cstring>

#include "game/world/racers/player_record.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSlotTable = 0x8284BAD0;
constexpr uint32_t kModeByte = 0x828BA56F;
constexpr uint32_t kRemapByte = 0x82D12F7C;
constexpr uint32_t kRemapTable = 0x82AFE48E;
constexpr uint32_t kCurrentNameId = 0x82CDFFD8;
constexpr uint32_t kSoundPool = 0x82679910;
constexpr uint32_t kModeList = 8, kModeIndex = 8, kModeEntrySize = 584, kModeKind = 316;
constexpr uint32_t kHeldModeKind = 6;

constexpr uint32_t kCounterWord = 144;
constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kProgressWords[] = {13588, 13592, 13548, 13552};
constexpr uint32_t kPlacementWord = 14800;
constexpr uint32_t kSoundObject = 15332;
constexpr uint32_t kIdentity = 15408;
constexpr uint32_t kStateWord = 15416;
constexpr uint32_t kResetState = 56;
constexpr uint32_t kSkipTableCheck = 15457;
constexpr uint32_t kEntityBlock = 2664;
constexpr uint32_t kSoundReleaseSlot = 2;

// Event ring fields.
constexpr uint32_t kRingSimObject = 564, kRingOrientation = 408, kRingPosition = 320;
constexpr uint32_t kRingLastDetector = 445, kRingStamped = 281, kRingArmed = 282;
constexpr uint32_t kRingStamp = 288;
constexpr uint32_t kWorldClock = 0x82AB6FA4;

// The world table slot of step 4: -1 searches by identity; false when the entry is left alone.
bool TableSlot(const uint8_t* base, uint32_t p, int32_t& s) {
  const int8_t index = race_world::kRacerSlot.Load(base, race_world::PlayerRef(p));
  if (LoadU8(base, kModeByte) != 0) {
    s = LoadU8(base, kRemapByte) == 0 ? index
                                      : static_cast<int8_t>(LoadU8(base, kRemapTable + index));
    return true;
  }
  if (LoadU8(base, p + kSkipTableCheck) == 0) {
    const uint32_t list =
        LoadU32(base, LoadU32(base, race_events::kModeControllerHolder) + kModeList);
    const uint32_t n = LoadU32(base, list + kModeIndex);
    if (LoadU32(base, list + kModeEntrySize * n + kModeKind) == kHeldModeKind &&
        race_world::kParticipantKind.Load(base, race_world::PlayerRef(p)) == 1)
      return false;
  }
  s = -1;
  return true;
}

}  // namespace

// r3 = player record: back to a clean state.
PPC_FUNC_IMPL(__imp__sub_820D3760) {
  const uint32_t p = ctx.r3.u32;
  const int8_t index = race_world::kRacerSlot.Load(base, race_world::PlayerRef(p));
  const uint32_t e =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, static_cast<int32_t>(index)).u32();
  if (e != 0) {
    ppc::Call(ctx, base, sub_82277788, kRaceWorldState, e);
    ppc::Call(ctx, base, sub_82288430, LoadU32(base, e + kEntityBlock) + 2048);
  }
  if (LoadU32(base, p + kCounterWord) != 0) {
    const uint32_t v = ppc::Call(ctx, base, sub_820BD650, p).u32();
    ppc::Call(ctx, base, sub_82350FE8, kSlotTable, v + 1, 0u, 0u);
  }
  int32_t s = -1;
  if (TableSlot(base, p, s))
    ppc::Call(ctx, base, sub_8232DB80, kRaceWorld, LoadU64(base, p + kIdentity), s);
  const uint32_t sound = LoadU32(base, p + kSoundObject);
  if (sound != 0) {
    ppc::CallVirtualSlot(ctx, base, sound, kSoundReleaseSlot);
    ppc::Call(ctx, base, sub_822A1268, kSoundPool, sound);
    StoreU32(base, p + kSoundObject, 0);
  }
  if (LoadU32(base, p + kCounterWord) != 0) StoreU32(base, p + kCounterWord, 0);
  if (LoadU64(base, kCurrentNameId) != 0)
    for (uint32_t w : kProgressWords) StoreU32(base, p + w, 0);
  StoreU32(base, p + kPlacementWord, 0);
  ppc::Call(ctx, base, sub_820ACB98, p + kSegmentTimer);
  StoreU32(base, p + kStateWord, kResetState);
}

// The same routine reached through a table.
PPC_FUNC_IMPL(__imp__sub_820E21E8) { sub_820D3760(ctx, base); }

// r3 = a player's event ring: its detectors in their fixed order, the stamp and the position.
PPC_FUNC_IMPL(__imp__sub_820C7708) {
  const uint32_t ring = ctx.r3.u32;
  auto transform = [&] { return LoadU32(base, LoadU32(base, ring + kRingSimObject) + 516); };
  StoreU32(base, ring + kRingOrientation, ppc::Call(ctx, base, sub_820ADF48, transform()).u32());
  for (PPCFunc* step : {sub_820AEE20, sub_820AEF78, sub_820AE3F8, sub_820AEB00, sub_820AE2D8,
                        sub_820AED40, sub_820AF060})
    ppc::Call(ctx, base, step, ring);
  if (LoadU8(base, ring + kRingLastDetector) != 0) ppc::Call(ctx, base, sub_820AF120, ring);
  if (LoadU8(base, ring + kRingStamped) != 0) {
    StoreU8(base, ring + kRingArmed, 0);
    StoreU32(base, ring + kRingStamp, LoadU32(base, kWorldClock));
  }
  std::memmove(base + ring + kRingPosition, base + transform() + 48, 16);
}
