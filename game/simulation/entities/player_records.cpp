// Set-up and reset of single simulation records (an auxiliary record, a local player record, an
// owned kind-6 body) and the per-viewport dispatch that rebuilds the camera's local player record
// and registers it in the id table, or refreshes its entry there.
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/aux_entity_record.h"
#include "game/simulation/local_player_record.h"
#include "game/simulation/race_world_state.h"
#include "game/simulation/triangle_table.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kZero = image::kZeroFloat;
constexpr uint32_t kOne = image::kOneFloat;
constexpr uint32_t kLocalStartClock = 0x8200D098;
constexpr uint32_t kLocalMass = 0x82013430;
// The rows a fresh matrix is filled from: three of the game data, the fourth a global.
constexpr uint32_t kMatrixRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kViewStateMachines = 0x82873940;
constexpr uint32_t kViewStateMachineSize = 11920;

// Kind 6: the start block, the cleared area and the fields reset past them.
constexpr uint32_t kOwnedStartBlock = 6912;
constexpr uint32_t kOwnedStartBlockSize = 240;
constexpr uint32_t kOwnedDamageBlock = 7152;
constexpr uint32_t kOwnedDamageBlockSize = 13024;
constexpr EntityField<uint32_t> kOwnedValue{20176};
constexpr uint32_t kOwnedMatrix = 20192;
constexpr EntityField<uint32_t> kOwnerObject{20320};
constexpr EntityField<uint8_t> kOwnedPlacementIndex{20360};
constexpr EntityField<uint8_t> kOwnedDrawFlag{20364};

void Clear(uint8_t* base, uint32_t address, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) StoreU8(base, address + k, 0);
}

// Copies 16 bytes as two 8-byte words.
void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU64(base, to, LoadU64(base, from));
  StoreU64(base, to + 8, LoadU64(base, from + 8));
}

void FillMatrix(uint8_t* base, uint32_t matrix) {
  for (uint32_t row = 0; row < 4; ++row) Copy16(base, matrix + 16 * row, kMatrixRows[row]);
}

// What every set-up of an auxiliary or local player record writes before the common set-up:
// no matrix, no id-table entry, kind 0, and the shared default triangle table, emptied.
void PresetObject(uint8_t* base, EntityRef object) {
  kMatrix.Store(base, object, GuestRef<Matrix4>(0));
  kPresetWord520.Store(base, object, 0);
  StoreU32(base, object + kIdEntry, 0);
  kKind.Store(base, object, 0);
  kTriangleTable.Store(base, object, kDefaultTriangleTable.address());
  kPresetByte636.Store(base, object, 96);
  kTriangleCount.Store(base, kDefaultTriangleTable, 0);
  kTriangleArray.Store(base, kDefaultTriangleTable, kDefaultTriangleArray);
  kSurfaceCodes.Store(base, kDefaultTriangleTable, kDefaultSurfaceCodes);
}

// Points a local player record at its own triangle table with the given count.
void OwnTriangleTable(uint8_t* base, LocalPlayerRef record, int32_t count) {
  const TriangleTableRef table(record + kLocalTriangles);
  kTriangleCount.Store(base, table, count);
  kTriangleArray.Store(base, table, record + kLocalTriangleArray);
  kSurfaceCodes.Store(base, table, record + kLocalSurfaceCodes);
}

}  // namespace

// Set-up of one auxiliary record (kind 8).
PPC_FUNC_IMPL(__imp__sub_8227DC50) {
  const EntityRef record(ctx.r3.u32);
  PresetObject(base, record);
  ppc::Call(ctx, base, sub_82254420, record);
  kKind.Store(base, record, 8);
  FillMatrix(base, record + kAuxMatrix);
  kLooseKind.Store(base, record, 2);
  kLooseAge.Store(base, record, LoadF32(base, kZero));
  kAuxIdEntry.Store(base, record, 0);
  kLooseIndex.Store(base, record, 0);
  kLooseByte811.Store(base, record, 0);
  StoreU8(base, record + kLooseFlags + 3, 0);
  Clear(base, record + kAuxBlockA, 64);
  Clear(base, record + kAuxShape, kAuxShapeSize);
  ppc::Call(ctx, base, sub_822D58A0, record + kAuxShape);
  StoreU32(base, kLoosePartRandom, kLoosePartSeed0);
  StoreU32(base, kLoosePartRandom + 4, kLoosePartSeed1);
  kLooseCountdown.Store(base, record, LoadF32(base, kZero));
  StoreF32(base, record + kLooseFrameBlock, LoadF32(base, kZero));
  StoreF32(base, record + kLooseFrameBlock + 4, LoadF32(base, kZero));
}

// Reset of one local player record: unregistered, no viewport, its own triangle table not yet
// valid (count -1 until the first dispatch).
PPC_FUNC_IMPL(__imp__sub_8227E630) {
  const LocalPlayerRef record(ctx.r3.u32);
  PresetObject(base, record);
  ppc::Call(ctx, base, sub_82254420, record);
  kLocalViewMachine.Store(base, record, 0);
  kLocalByte1901.Store(base, record, 0);
  kLocalBuilt.Store(base, record, 0);
  kKind.Store(base, record, 0);
  kDispatchClock.Store(base, record, LoadF32(base, kLocalStartClock));
  kLocalViewport.Store(base, record, -1);
  Clear(base, record + kLocalTriangles, kLocalTrianglesSize);
  Clear(base, record + kCameraPosition.offset, 16);
  Clear(base, record + kLocalShape, kLocalShapeSize);
  ppc::Call(ctx, base, sub_822D58A0, record + kLocalShape);
  OwnTriangleTable(base, record, -1);
  kTriangleTable.Store(base, record, record + kLocalTriangles);
  kEntryRefreshed.Store(base, record, 0);
}

// Reset of one owned kind-6 body.
PPC_FUNC_IMPL(__imp__sub_8228D600) {
  const EntityRef object(ctx.r3.u32);
  kModelRecordRef.Store(base, object, object + kOwnedStartBlock);
  kDamageStateRef.Store(base, object, object + kOwnedDamageBlock);
  Clear(base, object + kOwnedStartBlock, kOwnedStartBlockSize);
  Clear(base, object + kOwnedDamageBlock, kOwnedDamageBlockSize);
  ppc::Call(ctx, base, sub_8228ACA0, object);
  kOwnedValue.Store(base, object, 0);
  FillMatrix(base, object + kOwnedMatrix);
  kSpawnClock.Store(base, object, LoadF32(base, kLocalStartClock));
  kOwnedPlacementIndex.Store(base, object, 0);
  kOwnerSlot.Store(base, object, 0);
  kOwnerObject.Store(base, object, 0);
  kOwnedDrawFlag.Store(base, object, 0);
}

// Rebuild of a local player record from the camera's matrix and the two box corners A and B.
PPC_FUNC_IMPL(__imp__sub_8227E708) {
  const LocalPlayerRef record(ctx.r3.u32);
  const int32_t viewport = ctx.r4.s32;
  const uint32_t machine = ctx.r5.u32;
  const uint32_t matrix = ctx.r6.u32;
  const uint32_t corner_a = ctx.r7.u32;
  const uint32_t corner_b = ctx.r8.u32;

  ppc::Call(ctx, base, sub_82254420, record);
  kLocalViewMachine.Store(base, record, machine);
  kLocalViewport.Store(base, record, viewport);
  kMatrix.Store(base, record, GuestRef<Matrix4>(matrix));
  kObjectShape.Store(base, record, record + kLocalShape);
  kLocalBuilt.Store(base, record, 1);
  kLocalByte1901.Store(base, record, 0);
  Copy16(base, record + kBoxCorner1.offset, corner_a);
  Copy16(base, record + kBoxCorner0.offset, corner_b);

  const Vec3f b = LoadVec3(base, kBoxCorner0.at(record));
  const float length = std::sqrt(std::fmaf(b.z, b.z, std::fmaf(b.x, b.x, b.y * b.y)));
  kBoxCorner0Length.Store(base, record, length);

  ppc::Call(ctx, base, sub_822D58A0, record + kLocalShape);
  kShapeClass.Store(base, record, 1);
  ppc::Call(ctx, base, sub_822D53E8, record + kLocalShape, record + kBoxCorner1.offset,
            record + kBoxCorner0.offset, 0);
  kMass.Store(base, record, LoadF32(base, kLocalMass));
  ppc::Call(ctx, base, sub_8226E7D8, record);

  kTriangleTable.Store(base, record, record + kLocalTriangles);
  kDispatchClock.Store(base, record, LoadF32(base, kRaceClock));
  OwnTriangleTable(base, record, 0);
  for (uint32_t k = 0; k < 3; ++k) {
    StoreF32(base, record + kCameraPosition.offset + 4 * k,
             LoadF32(base, matrix + kMatrixPositionRow + 4 * k));
  }
  kKind.Store(base, record, 0);
  kEntryRefreshed.Store(base, record, 0);
  kSetUpFloat500.Store(base, record, LoadF32(base, kZero));
  kLocalReach.Store(base, record, kBoxCorner0Length.Load(base, record) + LoadF32(base, kOne));
  ctx.r3.u64 = 1;
}

// Per-viewport dispatch: rebuilds viewport i's local player record around the camera and
// registers it in the id table the first time, refreshing its entry on every later call.
PPC_FUNC_IMPL(__imp__sub_82280BE8) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t viewport = ctx.r4.u32;
  const uint32_t matrix = ctx.r5.u32;
  const uint32_t corner_a = ctx.r6.u32;
  const uint32_t corner_b = ctx.r7.u32;

  const LocalPlayerRef record(kLocalPlayerRecords.At(world, viewport));
  const uint32_t machine = kViewStateMachines + kViewStateMachineSize * viewport;
  const uint32_t entry = LoadU32(base, record + kIdEntry);
  ppc::Call(ctx, base, sub_8227E708, record, viewport, machine, matrix, corner_a, corner_b);
  if (entry == 0) {
    ppc::Call(ctx, base, sub_8226B1B8, kIdTable.In(world), record);
  } else {
    ppc::Call(ctx, base, sub_8224EF00, record, entry);
  }
  ctx.r3.u64 = record.address();
}
