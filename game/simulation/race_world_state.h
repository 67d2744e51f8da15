// The simulation's part of `RaceWorldState` (guest 0x82AFE6E0): its pools, the id table, the pair
// pool and list, the body arrays, the slot table and the scalar state of a step. Big-endian guest
// memory, known by fragments; fields are added by the code that uses them.
#pragma once

#include <cstdint>

#include "game/simulation/id_table.h"
#include "game/simulation/sim_entity.h"
#include "rex/memory/field.h"

namespace simulation {

struct RaceWorldState;
struct EntityPair;      // also called `CollisionPair`
struct RaceGroupState;  // the group and event slot record at 0x82AFE018
struct PlayerEventTable;

using WorldRef = rex::GuestRef<RaceWorldState>;
template <typename T>
using WorldField = rex::Field<RaceWorldState, T>;
using PairRef = rex::GuestRef<EntityPair>;

constexpr WorldRef kRaceWorldState{0x82AFE6E0};
constexpr rex::GuestRef<RaceGroupState> kRaceGroupState{0x82AFE018};
// Base of the world data that many routines take in r3 (RaceWorldState lies at +0x47760).
constexpr uint32_t kWorldData = 0x82AB6F80;

// A pool of equal records inside RaceWorldState.
struct RecordArray {
  uint32_t offset;
  uint32_t count;
  uint32_t stride;
  constexpr uint32_t At(WorldRef world, uint32_t i) const {
    return world.address() + offset + stride * i;
  }
};

// Body arrays by object kind.
constexpr RecordArray kKind1Bodies{355312, 2, 37344};   // players' vehicles
constexpr RecordArray kKind2Bodies{430000, 5, 14720};   // bindable vehicles
constexpr RecordArray kKind3Bodies{503600, 5, 14672};   // bindable vehicles bound by operation
constexpr RecordArray kKind4Bodies{576960, 48, 19712};  // bodies from placements
constexpr RecordArray kKind6Bodies{1523136, 2, 20368};  // owned bodies
constexpr RecordArray kActiveEntities{1563872, 128, 1920};
constexpr RecordArray kAuxEntities{1809632, 48, 1264};
constexpr RecordArray kLocalPlayerRecords{1870304, 2, 1904};

constexpr WorldField<uint64_t> kPoolInUse{100096};
constexpr WorldField<uint32_t> kPoolFailures{100104};
constexpr WorldField<uint32_t> kPoolWordA{100112};
constexpr WorldField<uint32_t> kPoolWordB{100116};
constexpr uint32_t kSlotBytesA = 100120;  // 6 bytes, one per participant slot
constexpr rex::SubRecord<RaceWorldState, IdTable> kIdTable{100144};

constexpr uint32_t kPairPool = 237312;  // 2048 pairs of 48 bytes
constexpr uint32_t kPairSize = 48;
constexpr uint32_t kPairList = 335616;      // guest addresses of the pairs of this step
constexpr uint32_t kPairBitCodes = 343808;  // s16 per pair: word index << 5 | bit
constexpr WorldField<uint32_t> kPairCount{355176};
constexpr uint32_t kSlotBlocks = 355200;  // 6 x 16 bytes
constexpr uint32_t kSlotBytesB = 355296;  // 6 bytes
constexpr WorldField<float> kSlotScale{355304};

// Participant slot table: the body of the participant in slot 0..5 (0 = none).
constexpr uint32_t kSlotTable = 1874112;
constexpr uint32_t kSlotCount = 6;
// Kind-4 body pointers (the object pointer list of the step), count at kKind4ListCount.
constexpr uint32_t kKind4List = 1874136;
constexpr uint32_t kKind6Table = 1874328;
// Sixteen more body pointers, into the kind-4, kind-6, kind-1 or kind-2 arrays.
constexpr uint32_t kBodyRefs = 1874336;
// Bodies created for participants, by kind 1, 2, 3.
constexpr WorldField<int32_t> kCreatedCount1{1874400};
constexpr WorldField<int32_t> kCreatedCount2{1874404};
constexpr WorldField<int32_t> kCreatedCount3{1874408};
constexpr WorldField<int32_t> kKind4ListCount{1874412};
// Number of live kind-6 bodies in the kind-6 table (live ones first).
constexpr WorldField<int32_t> kKind6LiveCount{1874416};
constexpr WorldField<uint32_t> kStateWord1874420{1874420};
// 1 from just before the object pass to the end of a step.
constexpr WorldField<uint8_t> kStepInProgress{1874424};
// Non-zero: the pair list is processed after the object pass.
constexpr WorldField<uint8_t> kPairSwitch{1874425};
constexpr uint32_t kStateBlock1874432 = 1874432;  // u64 and four u32
// In-use mask of the 48 loose-part records (the first word of that block): bit k for record k;
// a detach leaves the upper 16 bits as they are.
constexpr WorldField<uint64_t> kLoosePartsInUse{1874432};
// Pair hit mask: 16 words; bit b of word w is set by a hit pair with code (w, b).
constexpr uint32_t kPairHitMask = 1874456;
// Mark set: 2048 bits, bit i in the word at kMarkSet + 4 * (i / 32) as 1 << (i % 32).
constexpr uint32_t kMarkSet = 1874520;
constexpr WorldField<uint32_t> kStateWord1874776{1874776};
constexpr WorldField<uint32_t> kStateWord1874780{1874780};
constexpr rex::SubRecord<RaceWorldState, PlayerEventTable> kPlayerEvents{1874784};
constexpr uint32_t kSlotFloatsA = 1876424;  // 6 floats
constexpr uint32_t kSlotFloatsB = 1876496;  // 6 floats
constexpr WorldField<uint32_t> kStateWord1876524{1876524};
constexpr uint32_t kStateFloats1876536 = 1876536;  // 5 floats
constexpr uint32_t kSlotMarkers = 1876560;         // 4 bytes set to 0xFF by the reset
// Latch of the reaction roll of a hand-over.
constexpr WorldField<uint8_t> kReactionLatch{1876564};

// The per-slot table block at 0x82AA5164 holds this marker at +648 and its complement at +644
// once a participant has been fully attached.
constexpr uint32_t kSlotBlockMarker = 0x5AC3A53C;

// `EntityPair` (48 bytes): two result vectors and a result value, the two id-table entries A and
// B, the hit flag written by the pair's handler and a byte the step clears.
constexpr uint32_t kPairResultA = 0;
constexpr uint32_t kPairResultB = 16;
constexpr rex::Field<EntityPair, float> kPairValue{32};
constexpr rex::Field<EntityPair, IdEntryRef> kPairEntryA{36};
constexpr rex::Field<EntityPair, IdEntryRef> kPairEntryB{40};
constexpr rex::Field<EntityPair, uint8_t> kPairHit{44};
constexpr rex::Field<EntityPair, uint8_t> kPairByte45{45};

}  // namespace simulation
