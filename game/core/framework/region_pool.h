// The region pool (`RegionPool`, guest 0x825EACE8): fixed memory regions of two physical blocks,
// named by a region code (0..45) and, for runs of equal regions, an index. Twelve codes are
// banked by the active layout (0..3, -1 none). A released region comes back after two frame
// ticks.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace framework {

struct RegionPool;  // also reached as the framework services record
struct RegionSlot;  // 16 bytes: state, owner layout, size, address

using PoolRef = rex::GuestRef<RegionPool>;
using SlotRef = rex::GuestRef<RegionSlot>;

constexpr PoolRef kRegionPool{0x825EACE8};

constexpr rex::Field<RegionPool, int32_t> kActiveLayout{3892};
constexpr rex::Field<RegionPool, int32_t> kLayoutCountdown{3896};
constexpr rex::Field<RegionPool, uint32_t> kBlockA{4060};
constexpr rex::Field<RegionPool, uint32_t> kBlockB{4064};
constexpr uint32_t kBlockASize = 0x0A80A000;
constexpr uint32_t kBlockBSize = 0x0D918000;

constexpr uint32_t kLowerSlots = 4;  // first lower slot; slots are 16 bytes apart
constexpr uint32_t kLowerSlotsEnd = 3892;
constexpr uint32_t kUpperSlots = 3900;  // ten upper slots
constexpr uint32_t kUpperSlotCount = 10;
constexpr uint32_t kSlotSize = 16;

constexpr rex::Field<RegionSlot, int32_t> kSlotState{0};  // 0 free, -1 claimed, 1..2 released
constexpr rex::Field<RegionSlot, int32_t> kSlotOwner{4};  // -1 any layout, else that layout
constexpr rex::Field<RegionSlot, uint32_t> kSlotSizeWord{8};
constexpr rex::Field<RegionSlot, uint32_t> kSlotAddress{12};

// Region codes used by name.
constexpr uint32_t kRegionMainTexts = 1;  // also the second text table's region
constexpr uint32_t kRegionModeFile = 23;  // a game mode's start-up file
constexpr uint32_t kRegionInflate = 45;   // zlib working memory
constexpr uint32_t kHighestRegionCode = 45;

// Offset in the pool of the first slot of a region code in a layout, or 0 for a code above 45
// (codes compare unsigned). Every layout other than 0, 2 and 3 uses the layout 1 column.
uint32_t RegionSlotOffset(uint32_t code, int32_t layout);

}  // namespace framework
