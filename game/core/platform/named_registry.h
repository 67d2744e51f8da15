// The named-variable registry: 5000 entries of tuning variables keyed by the name hash of their
// joined three-part name, and ten value blocks whose stored values and name switches apply to
// them. Records in guest memory, big-endian.
#pragma once

#include <cstdint>

#include "game/image_constants.h"

namespace named_registry {

// The word holding the registry holder's address; the registry is at holder + 4.
constexpr uint32_t kHolderWord = 0x82D14EC0;
constexpr uint32_t kWord14CFC = 0x82D14CFC;
// Name hash table (256 words) and the one-character separator text, in the image.
constexpr uint32_t kHashTable = 0x82697398;
constexpr uint32_t kSeparatorText = 0x820442D0;
// The zero of float ranges.

// `NamedVariableRegistry`.
constexpr uint32_t kClassTable = 0;
constexpr uint32_t kNextFree = 4;
constexpr uint32_t kLiveCount = 8;
constexpr uint32_t kEntries = 12;
constexpr uint32_t kCapacity = 16;
constexpr uint32_t kWord3092 = 3092;
constexpr uint32_t kWord3096 = 3096;
constexpr uint32_t kByte3100 = 3100;
constexpr uint32_t kEntryArray = 3104;
constexpr uint32_t kEntryCount = 5000;
constexpr uint32_t kBlocks = 163104;
constexpr uint32_t kBlockCount = 10;
constexpr uint32_t kLastInstalledCount = 163344;
constexpr uint32_t kFileDevice = 163352;
constexpr uint32_t kRegistrySize = 163356;

// Class-table slots.
constexpr uint32_t kSlotAccepted = 0;
constexpr uint32_t kSlotRemove = 1;
constexpr uint32_t kSlotApply = 2;
constexpr uint32_t kSlotAcceptName = 3;

// `NamedVariableEntry` (32 bytes).
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kEntryVariable = 0;
constexpr uint32_t kEntryRange2 = 4;
constexpr uint32_t kEntryRange1 = 8;
constexpr uint32_t kEntryName1 = 12;
constexpr uint32_t kEntryName2 = 16;
constexpr uint32_t kEntryName3 = 20;
constexpr uint32_t kEntryKey = 24;
constexpr uint32_t kEntryElements = 28;  // u8
constexpr uint32_t kEntryFlags = 29;     // u8; bit 0: a range is given
constexpr uint32_t kEntryType = 30;      // u8; 0 free

// `NamedVariableValueBlock` (24 bytes).
constexpr uint32_t kBlockSize = 24;
constexpr uint32_t kBlockData = 0;
constexpr uint32_t kBlockCapacity = 4;
constexpr uint32_t kBlockValueCount = 8;
constexpr uint32_t kBlockValues = 12;
constexpr uint32_t kBlockSwitchCount = 16;
constexpr uint32_t kBlockSwitches = 20;

}  // namespace named_registry
