// Set-up of the simulation when the race world is built, its reset at a race start (one body
// created, placed and registered for every participant, the slot table, the once-only shared
// tables and tuning variables), and the bind of a kind-3 object.
#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace sim_entity;

namespace {

// Image constants.
constexpr uint32_t kTrackingStart = 0x8200D098;
constexpr uint32_t kStateFloatC = 0x8203C758;
constexpr uint32_t kStateFloatD = 0x8203C570;

// Globals of the slot table and the one-time flags.
constexpr uint32_t kSimSlotTable = 0x82AA4020;
constexpr uint32_t kSimSlotSize = 728;
constexpr uint32_t kSimSlotPointers = 0x82AA5130;
constexpr uint32_t kSimSlotWords = 0x82AA5148;
constexpr uint32_t kSimSlotFlag = 0x82AA5162;
constexpr uint32_t kKind2OnceWord = 0x825F8A40;
constexpr uint32_t kKind2OnceFlag = 0x82AA5460;
constexpr uint32_t kSharedTablesDone = 0x82AA5461;
constexpr uint32_t kFlagRecords[] = {0x82AA54E0, 0x82AA6260, 0x82AA7280,
                                     0x82AA5820, 0x82AA65A0, 0x82AA75C0};
// Words that the reset returns from -1 to 0; other values stay.
constexpr uint32_t kSentinelWords[] = {0x825F8B00, 0x825F8B04, 0x825F8B08, 0x825F8B0C, 0x825F8B10,
                                       0x825F8B14, 0x825F8B18, 0x825F8B1C, 0x825F8B20, 0x825F8B24,
                                       0x825F8B28, 0x825F8B44, 0x825F8B48, 0x825F8B4C, 0x825F8B50,
                                       0x825F8B54, 0x825F8B74, 0x825F8C04, 0x825F8C08};
// The three shared tables set up once, with the row each is set up from.
struct SharedTable {
  uint32_t address;
  uint32_t row;
};
constexpr SharedTable kSharedTables[] = {{0x82690780, 1}, {0x8268E640, 0}, {0x826928C0, 0}};

// The participant arrays and the body array each one's bodies come from, in creation order.
struct ParticipantKind {
  uint32_t records;
  uint32_t stride;
  uint32_t count_word;
  RecordArray bodies;
  WorldField<int32_t> created;
  bool body_in_owner;  // the body's address goes to the record's owner record, not the record
};
constexpr ParticipantKind kParticipantKinds[] = {
    {race_world::kPlayerRecords, race_world::kPlayerRecordSize, race_world::kParticipantCounts,
     kKind1Bodies, kCreatedCount1, false},
    {race_world::kPlayerRecordsB, race_world::kPlayerRecordBSize,
     race_world::kParticipantCounts + 4, kKind2Bodies, kCreatedCount2, false},
    {race_world::kPlayerRecordsC, race_world::kPlayerRecordCSize,
     race_world::kParticipantCounts + 8, kKind3Bodies, kCreatedCount3, true},
};

void Clear(uint8_t* base, uint32_t address, uint32_t size) {
  for (uint32_t k = 0; k < size; ++k) StoreU8(base, address + k, 0);
}

void CopyWord(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to, LoadU32(base, from));
}

// Vehicle set-up common to the bindable kinds: contact entries, no slot record, the kind.
void SetUpVehicle(PPCContext& ctx, uint8_t* base, EntityRef object, int8_t kind) {
  ppc::Call(ctx, base, sub_822843D8, object);
  kContactCount.Store(base, object, 4);
  kContactCountB.Store(base, object, 4);
  kSimSlot.Store(base, object, 0);
  kKind.Store(base, object, kind);
}

}  // namespace

// Initial state of the simulation when the race world is set up. r3 = RaceWorldState.
PPC_FUNC_IMPL(__imp__sub_8228FB50) {
  const WorldRef world(ctx.r3.u32);

  for (uint32_t i = 0; i < kKind1Bodies.count; ++i) {
    ppc::Call(ctx, base, sub_8228E2B8, kKind1Bodies.At(world, i));
  }
  for (uint32_t i = 0; i < kKind2Bodies.count; ++i) {
    const EntityRef object(kKind2Bodies.At(world, i));
    SetUpVehicle(ctx, base, object, 2);
    if (LoadU32(base, kKind2OnceWord) == 0xFFFFFFFFu) StoreU32(base, kKind2OnceWord, 0);
    if (LoadU8(base, kKind2OnceFlag) == 0) StoreU8(base, kKind2OnceFlag, 1);
    kStartLatch.Store(base, object, 0);
  }
  for (uint32_t i = 0; i < kKind3Bodies.count; ++i) {
    SetUpVehicle(ctx, base, EntityRef(kKind3Bodies.At(world, i)), 3);
  }
  for (uint32_t i = 0; i < kKind4Bodies.count; ++i) {
    const EntityRef object(kKind4Bodies.At(world, i));
    ppc::Call(ctx, base, sub_822843D8, object);
    kKind.Store(base, object, 4);
    CopyWord(base, kTrackingA.at(object), kTrackingStart);
    CopyWord(base, kTrackingB.at(object), kTrackingStart);
    kTrackingWord.Store(base, object, 0);
    kBodyFlags.Store(base, object, 0);
  }
  for (uint32_t i = 0; i < kKind6Bodies.count; ++i) {
    ppc::Call(ctx, base, sub_8228D520, kKind6Bodies.At(world, i));
  }
  for (uint32_t i = 0; i < kActiveEntities.count; ++i) {
    ppc::Call(ctx, base, sub_82277F68, kActiveEntities.At(world, i));
  }
  for (uint32_t i = 0; i < kAuxEntities.count; ++i) {
    ppc::Call(ctx, base, sub_8227DC50, kAuxEntities.At(world, i));
  }
  Clear(base, world + kSlotTable, 4 * kSlotCount);
  Clear(base, world + kKind4List, 4 * kKind4Bodies.count);
  ppc::Call(ctx, base, sub_82231D70, kIdTable.In(world));

  kCreatedCount1.Store(base, world, 0);
  kCreatedCount3.Store(base, world, 0);
  kCreatedCount2.Store(base, world, 0);
  kKind4ListCount.Store(base, world, 0);
  kKind6LiveCount.Store(base, world, 0);
  kStepInProgress.Store(base, world, 0);
  kPairSwitch.Store(base, world, 1);
  StoreU64(base, world + kStateBlock1874432, 0);
  Clear(base, world + kStateBlock1874432 + 8, 16);
  for (uint32_t k = 0; k < kSlotCount; ++k) {
    CopyWord(base, world + kSlotFloatsA + 4 * k, kTrackingStart);
    CopyWord(base, world + kSlotFloatsB + 4 * k, image::kOneFloat);
  }
  const uint32_t floats = world + kStateFloats1876536;
  CopyWord(base, floats, image::kOneFloat);
  kStateWord1876524.Store(base, world, 0);
  CopyWord(base, floats + 8, image::kZeroFloat);
  CopyWord(base, floats + 16, image::kZeroFloat);
  CopyWord(base, floats + 4, kStateFloatC);
  CopyWord(base, floats + 12, kStateFloatD);

  for (uint32_t k = 0; k < kSlotCount; ++k) {
    ppc::Call(ctx, base, sub_8224C440, kSimSlotTable + kSimSlotSize * k);
    StoreU32(base, kSimSlotPointers + 4 * k, 0);
    StoreU32(base, kSimSlotWords + 4 * k, 0);
  }
  StoreU8(base, kSimSlotFlag, 0);
  for (uint32_t record : kFlagRecords) ppc::Call(ctx, base, sub_822D5040, record);
}

// Bind of a kind-3 object to a record. r3 = the object, r4 = the record; answers 1.
PPC_FUNC_IMPL(__imp__sub_8228FB08) {
  const EntityRef object(ctx.r3.u32);
  const uint32_t record = ctx.r4.u32;
  kBoundRecord.Store(base, object, record);
  ppc::Call(ctx, base, sub_8228E408, object, record);
  kRegionSet.Store(base, object, 0);
  kBindClearByte.Store(base, object, 0);
  kBoundFlag.Store(base, object, 0);
  ctx.r3.u64 = 1;
}

// Creates, places and registers the body of one participant. r3 = RaceWorldState, r4 = the
// participant record, r5 = its index in its array. A kind word other than 0, 1, 2 or an index
// past its body array selects no body.
PPC_FUNC_IMPL(__imp__sub_82299918) {
  const WorldRef world(ctx.r3.u32);
  const race_world::PlayerRef record(ctx.r4.u32);
  const int32_t index = ctx.r5.s32;
  const int32_t kind = race_world::kParticipantKind.Load(base, record);
  if (kind < 0 || kind > 2) return;
  const RecordArray& bodies = kParticipantKinds[kind].bodies;
  if (index < 0 || static_cast<uint32_t>(index) >= bodies.count) return;
  const uint32_t body = bodies.At(world, static_cast<uint32_t>(index));

  ppc::CallVirtualSlot(ctx, base, body, kAttachSlot, record);

  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t placement = LoadU32(base, race_world::kPlacementRef.Load(base, record));
  for (uint32_t k = 0; k < 64; k += 4) CopyWord(base, frame.local(k), placement + k);
  ppc::Call(ctx, base, sub_82234D58, body, frame.local());

  if (ppc::Call(ctx, base, sub_8232DD18, kWorldData).u8() == 0) {
    ppc::Call(ctx, base, sub_82296958, body, 0, 0);
  }
  ppc::Call(ctx, base, sub_8226B0D0, kIdTable.In(world), body, index);
}

// Brings the simulation to the state of a race start. r3 = RaceWorldState; answers 1.
PPC_FUNC_IMPL(__imp__sub_8229B8B8) {
  const WorldRef world(ctx.r3.u32);
  const uint32_t id_table = kIdTable.In(world).address();

  ppc::Call(ctx, base, sub_82231EB0, id_table);
  for (uint32_t word : kSentinelWords) {
    if (LoadU32(base, word) == 0xFFFFFFFFu) StoreU32(base, word, 0);
  }
  kPoolInUse.Store(base, world, 0);
  kPoolFailures.Store(base, world, 0);
  for (const RecordArray& bodies :
       {kKind1Bodies, kKind2Bodies, kKind3Bodies, kKind4Bodies, kKind6Bodies}) {
    for (uint32_t i = 0; i < bodies.count; ++i) {
      Clear(base, bodies.At(world, i) + kMountBlock, kMountBlockSize);
    }
  }
  for (uint32_t k = 0; k < 4; ++k) StoreU8(base, world + kSlotMarkers + k, 0xFF);
  ppc::Call(ctx, base, sub_82231EB0, id_table);

  kKind4ListCount.Store(base, world, 0);
  kKind6LiveCount.Store(base, world, 0);
  kPoolWordA.Store(base, world, 0);
  kPoolWordB.Store(base, world, 0);
  kStepInProgress.Store(base, world, 0);
  kCreatedCount1.Store(base, world, 0);
  kCreatedCount2.Store(base, world, 0);
  kCreatedCount3.Store(base, world, 0);
  kPairSwitch.Store(base, world, 1);
  kStateWord1874420.Store(base, world, 0);
  kStateWord1874776.Store(base, world, 0);
  kStateWord1874780.Store(base, world, 0);

  for (uint32_t i = 0; i < kKind4Bodies.count; ++i) {
    ppc::Call(ctx, base, sub_8228B6F0, kKind4Bodies.At(world, i));
  }
  for (uint32_t i = 0; i < kKind6Bodies.count; ++i) {
    const uint32_t body = kKind6Bodies.At(world, i);
    ppc::Call(ctx, base, sub_8228D600, body);
    StoreU32(base, world + kKind6Table + 4 * i, body);
  }
  Clear(base, world + kKind4List, 4 * kKind4Bodies.count);
  Clear(base, world + kStateBlock1874432, 24);
  for (uint32_t i = 0; i < kActiveEntities.count; ++i) {
    ppc::Call(ctx, base, sub_82277F68, kActiveEntities.At(world, i));
  }
  for (uint32_t i = 0; i < kLocalPlayerRecords.count; ++i) {
    ppc::Call(ctx, base, sub_8227E630, kLocalPlayerRecords.At(world, i));
  }
  for (uint32_t i = 0; i < kAuxEntities.count; ++i) {
    ppc::Call(ctx, base, sub_8227DC50, kAuxEntities.At(world, i));
  }
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    StoreU8(base, world + kSlotBytesB + i, 0);
    Clear(base, world + kSlotBlocks + 16 * i, 16);
    StoreU8(base, world + kSlotBytesA + i, 0);
  }

  // One body for every participant; no more than its body array holds.
  for (const ParticipantKind& kind : kParticipantKinds) {
    kind.created.Store(base, world, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kind.count_word)) &&
                        static_cast<uint32_t>(i) < kind.bodies.count;
         ++i) {
      const uint32_t record = kind.records + kind.stride * static_cast<uint32_t>(i);
      ppc::Call(ctx, base, sub_82299918, world, record, i);
      kind.created.Store(base, world, kind.created.Load(base, world) + 1);
      const uint32_t body = kind.bodies.At(world, static_cast<uint32_t>(i));
      if (kind.body_in_owner) {
        const uint32_t owner =
            race_world::kBodyOwnerRecord.Load(base, race_world::PlayerRef(record));
        StoreU32(base, owner + race_world::kBodyOwnerBodyWord, body);
      } else {
        race_world::kSimulationObject.Store(base, race_world::PlayerRef(record),
                                            rex::GuestRef<race_world::SimulationObject>(body));
      }
    }
  }

  // The slot table: a later body with the same slot replaces an earlier one; a slot outside
  // the table's six entries is not entered.
  Clear(base, world + kSlotTable, 4 * kSlotCount);
  for (const ParticipantKind& kind : kParticipantKinds) {
    const int32_t created = kind.created.Load(base, world);
    for (int32_t i = 0; i < created; ++i) {
      const EntityRef body(kind.bodies.At(world, static_cast<uint32_t>(i)));
      const race_world::PlayerRef record(kParticipant.Load(base, body));
      const int8_t slot = race_world::kRacerSlot.Load(base, record);
      if (slot < 0 || slot >= static_cast<int8_t>(kSlotCount)) continue;
      StoreU32(base, world + kSlotTable + 4 * static_cast<uint32_t>(slot), body.address());
    }
  }

  ppc::Call(ctx, base, sub_82260310, world + 1874784);
  StoreU8(base, kSimSlotFlag, 0);
  ppc::Call(ctx, base, sub_822366A0);
  ppc::Call(ctx, base, sub_8223EBB0);
  CopyWord(base, kSlotScale.at(world), image::kOneFloat);
  kReactionLatch.Store(base, world, 0);

  if (LoadU8(base, kSharedTablesDone) == 0) {
    ppc::GuestStackFrame frame(ctx, base, 64 + 16);
    const uint32_t work = frame.local();
    const uint32_t row = frame.local(64);
    for (const SharedTable& table : kSharedTables) {
      ppc::Call(ctx, base, sub_822D5990, work, table.address);
      StoreU32(base, row, table.row);
      ppc::Call(ctx, base, sub_822D5B58, work, row);
    }
    StoreU8(base, kSharedTablesDone, 1);
  }
  ctx.r3.u64 = 1;
}
