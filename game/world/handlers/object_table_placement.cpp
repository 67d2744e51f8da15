// Placement of one object into a 96-entry object table: an entry taken (free or oldest), its
// object record and matrix filled from a source transform and a definition of the loaded world
// data, the object registered with the world's object list and the race world state, and the
// entry stamped with the caller's reference and the time.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;

namespace {

constexpr uint32_t kObjectRecords = 16, kObjectRecordSize = 80;
constexpr uint32_t kMatrices = 7696, kMatrixSize = 64;
constexpr uint32_t kInUse = 15764;
constexpr uint32_t kEntryNumber = 64, kEntryKind = 66, kEntryByte = 67;
constexpr uint32_t kEntryCaller = 0, kEntryMatrix = 8, kEntryCounter = 16;

constexpr uint32_t kWorldData = 0x82CDED04;
constexpr uint32_t kDefinitions = 88, kDefinitionSize = 16, kDefinitionShape = 8;
constexpr uint32_t kShapes = 60, kShapeSize = 80, kShapePointA = 16, kShapePointB = 32;

constexpr uint32_t kObjectList = 0x82CCB430;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kRowFourth = 0x820063D4;  // h: every row's fourth float, and the extent scale

}  // namespace

// r3 = table record, r4 = source transform, r5 = definition index, r6 = value for the race world
// state, r7 = the caller's reference. r3 = the table entry, or 0 when none could be taken.
PPC_FUNC_IMPL(__imp__sub_820EDCA8) {
  const uint32_t table = ctx.r3.u32, source = ctx.r4.u32, k = ctx.r5.u32;
  const uint32_t value = ctx.r6.u32, reference = ctx.r7.u32;
  const int32_t n = Call(ctx, base, sub_820E3498, table).s32();
  if (n < 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t in_use = table + kInUse + 4 * (uint32_t(n) / 32);
  StoreU32(base, in_use, LoadU32(base, in_use) | (1u << (uint32_t(n) % 32)));

  const uint32_t record = table + kObjectRecords + kObjectRecordSize * uint32_t(n);
  const uint32_t matrix = table + kMatrices + kMatrixSize * uint32_t(n);
  const uint32_t entry =
      table + race_world::kObjectTable + race_world::kObjectEntrySize * uint32_t(n);
  const uint32_t data = LoadU32(base, kWorldData);
  const uint32_t definition = LoadU32(base, data + kDefinitions) + kDefinitionSize * k;
  const uint32_t shape_index = LoadU32(base, definition + kDefinitionShape);

  StoreU16(base, record + kEntryNumber, uint16_t(n));
  StoreU8(base, record + kEntryByte, 0);
  StoreU8(base, record + kEntryKind, uint8_t(shape_index));
  const uint32_t h = LoadU32(base, kRowFourth);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t c = 0; c < 3; ++c)
      StoreU32(base, matrix + 16 * row + 4 * c, LoadU32(base, source + 16 * row + 4 * c));
    StoreU32(base, matrix + 16 * row + 12, h);
  }

  const uint32_t shape = LoadU32(base, data + kShapes) + kShapeSize * shape_index;
  const Vec3f a = LoadVec3(base, shape + kShapePointA), b = LoadVec3(base, shape + kShapePointB);
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float xx = dx * dx, yy = dy * dy, zz = dz * dz;
  const float extent = std::sqrt(xx + yy + zz);
  Call(ctx, base, sub_8234DD70, kObjectList, record, source + 48,
       LoadF32(base, kRowFourth) * extent);
  const uint32_t id = Call(ctx, base, sub_82276280, kRaceWorldState, record, matrix).u32();
  Call(ctx, base, sub_82280E98, kRaceWorldState, id, value);

  StoreU32(base, entry + kEntryCaller, reference);
  StoreU32(base, entry + race_world::kObjectEntryRef, record);
  StoreU32(base, entry + kEntryMatrix, matrix);
  StoreU32(base, entry + race_world::kObjectEntryStamp, LoadU32(base, kWorldClock));
  StoreU32(base, entry + kEntryCounter, 0);
  ctx.r3.u64 = entry;
}
