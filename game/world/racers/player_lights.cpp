// A player's model lights (the flag-driven light groups, then the glows unless the player is out
// of play) and its zone light blended by the region of the race's packed name.
#include <cstdint>

#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kModel = 16;           // the model record within the player record
constexpr uint32_t kLightFlags = 168;     // byte
constexpr uint32_t kLightTables = 15228;  // byte: lights from two tables
constexpr uint32_t kModelParts = 256;

constexpr uint32_t kRegionName = 0x82CDFFD8;  // packed name; its first letter is the region
constexpr uint32_t kZoneSlots = 208;
constexpr uint32_t kZoneSlotSize = 80;
constexpr uint32_t kZoneHigh = 0x8200E7C4, kZoneLow = 0x8200E7D0;
constexpr uint32_t kZoneOffset = 0x82010DD8, kZoneScale = 0x82010DD4;

}  // namespace

// r3 = effects context, r4 = player record.
PPC_FUNC_IMPL(__imp__sub_820DE570) {
  const uint32_t context = ctx.r3.u32;
  const uint32_t player = ctx.r4.u32;
  if (LoadU8(base, player + kLightFlags) != 0) {
    ppc::Call(ctx, base, sub_820CC928, context, player + kModel,
              LoadU8(base, player + kLightTables), 1u, player + kModelParts);
  }
  if (kStampsSuppressed.Load(base, PlayerRef(player)) == 0) {
    ppc::Call(ctx, base, sub_820CBBD0, context, player);
  }
}

// r3 = light block, r4 = player slot.
PPC_FUNC_IMPL(__imp__sub_820E1B90) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  const uint32_t player = kPlayerRecords + kPlayerRecordSize * slot;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t position = frame.local(0);
  const uint32_t row = (player + kPosition.offset) & ~15u;
  for (uint32_t k = 0; k < 16; k += 4) StoreU32(base, position + k, LoadU32(base, row + k));
  const uint32_t out = block + kZoneSlots + kZoneSlotSize * slot;
  const uint32_t region = ppc::Call(ctx, base, sub_822D2BE0, 0u, LoadU64(base, kRegionName)).u32();
  switch (region) {
    case 0:
      ppc::Call(ctx, base, sub_820CD988, position, out);
      break;
    case 1:
      ppc::Call(ctx, base, sub_820CDA90, position, out);
      break;
    case 2: {
      const float t =
          (LoadF32(base, position + 8) - LoadF32(base, kZoneOffset)) * LoadF32(base, kZoneScale);
      ppc::Call(ctx, base, sub_820B6628, out, kZoneHigh, kZoneLow, t);
      break;
    }
    default:
      break;
  }
}
