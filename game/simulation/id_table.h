// The simulation's id table (`IdTable`, also called `BroadPhaseTable`, inside `RaceWorldState` at
// +100144, guest 0x82B16E10): up to 2008 ids, each an `IdTableEntry` (also called `WorldIdEntry`
// and `BroadPhaseEntry`) bound to an object, their world boxes, the sweep's endpoint lists and
// pairs (`EntityPair`, in race_world_state.h), and presence bits for them. Big-endian guest memory;
// fields are added by the code that uses them.
#pragma once

#include <cstdint>

#include "game/simulation/sim_entity.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace simulation {

struct IdTable;
struct IdTableEntry;
struct Transform;
struct LocalBox;

using IdTableRef = rex::GuestRef<IdTable>;
using IdEntryRef = rex::GuestRef<IdTableEntry>;

constexpr uint32_t kIdCount = 2008;
constexpr uint32_t kIdEntrySize = 16;
// Presence bits: id i is present when bit (i mod 64) of the big-endian u64 at
// kIdPresence + 8 * (i / 64) is set.
constexpr uint32_t kIdPresence = 247760;

constexpr rex::Field<IdTableEntry, rex::GuestRef<Transform>> kEntryTransform{0};
constexpr rex::Field<IdTableEntry, rex::GuestRef<LocalBox>> kEntryBox{4};
constexpr rex::Field<IdTableEntry, sim_entity::EntityRef> kEntryObject{8};
// Entry type: equals the object kind for kinds 4 and 7; 5 for a kind-6 object, 9 for a camera
// body; 3 and 6 stand for a placement and a dormant world entity.
constexpr rex::Field<IdTableEntry, int8_t> kEntryKind{12};
// Non-zero keeps the entry out of pairs and pair handling. The reset sets it to 1 on every entry,
// so an unused entry is an excluded one; the registrations clear it.
constexpr rex::Field<IdTableEntry, uint8_t> kEntryExcluded{14};

// Areas and counters of the table (offsets from the table).
constexpr uint32_t kIdBoxes = 32128;         // 2008 world boxes of 32 bytes
constexpr uint32_t kIdStaticEnds = 96384;    // static endpoint list, 3658 × 8
constexpr uint32_t kIdDynamicEnds = 125648;  // dynamic endpoint list, 874 × 8
constexpr uint32_t kIdPairs = 137168;        // 2048 `EntityPair`s of 48 bytes
constexpr uint32_t kIdPendingEnds = 248016;  // pending static insertions, 874 × 8
constexpr uint32_t kIdCounters = 255008;     // seven counter words, the pair count last
constexpr rex::Field<IdTable, uint32_t> kIdPairCount{255032};
constexpr rex::Field<IdTable, uint32_t> kIdResetMark{255048};  // 50 after the reset

inline IdEntryRef IdEntry(IdTableRef table, uint32_t id) {
  return IdEntryRef(table.address() + kIdEntrySize * id);
}

inline bool IdPresent(const uint8_t* base, IdTableRef table, uint32_t id) {
  const uint64_t word = rex::LoadU64(base, table.address() + kIdPresence + 8 * (id / 64));
  return (word >> (id % 64)) & 1;
}

}  // namespace simulation
