// The named-variable registry: 5000 entries of tuning variables keyed by the name hash of their
// joined three-part name, and ten value blocks whose stored values and name switches apply to
// them. Records in guest memory, big-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace named_registry {

// The word holding the registry holder's address; the registry is at holder + 4.
constexpr uint32_t kHolderWord = 0x82D14EC0;
constexpr uint32_t kWord14CFC = 0x82D14CFC;
// Name hash table (256 words) and the one-character separator text, in the image.
constexpr uint32_t kHashTable = 0x82697398;
constexpr uint32_t kSeparatorText = 0x820442D0;

// Entry types.
constexpr uint8_t kTypeFree = 0;
constexpr uint8_t kTypeWord = 1;
constexpr uint8_t kTypeFloat = 2;
constexpr uint8_t kTypeFlagByte = 3;
constexpr uint8_t kTypeWide = 5;  // a 16-byte value

// `NamedVariableEntry` (32 bytes): one registered variable; free while its type is 0.
struct NamedVariableEntry {
  be<uint32_t> variable;  // guest address of the variable
  be<uint32_t> range2;    // second range value: a word (type 1) or a float's bits (type 2)
  be<uint32_t> range1;    // first range value, likewise
  be<uint32_t> name1;     // addresses of the three name parts (NUL-terminated 8-bit texts)
  be<uint32_t> name2;
  be<uint32_t> name3;
  be<uint32_t> key;      // hash of the joined name
  be<uint8_t> elements;  // 0 or 1: one value; 2 to 255: an array of 4-byte elements
  be<uint8_t> flags;     // bit 0: a range is given
  be<uint8_t> type;      // 0 free
  uint8_t unused;
};
static_assert(sizeof(NamedVariableEntry) == 32);
static_assert(offsetof(NamedVariableEntry, range2) == 4 &&
              offsetof(NamedVariableEntry, range1) == 8 &&
              offsetof(NamedVariableEntry, name1) == 12 &&
              offsetof(NamedVariableEntry, key) == 24 &&
              offsetof(NamedVariableEntry, elements) == 28 &&
              offsetof(NamedVariableEntry, flags) == 29 &&
              offsetof(NamedVariableEntry, type) == 30);

// `NamedVariableValueBlock` (24 bytes): a slot for one installed value file.
struct NamedVariableValueBlock {
  be<uint32_t> data;          // the value file; 0 = no block in this slot
  be<uint32_t> capacity;      // second word given with the block (the buffer's capacity)
  be<uint32_t> value_count;   // set by installation
  be<uint32_t> values;        // `NamedVariableValueRecord`s sorted by key
  be<uint32_t> switch_count;  // set by installation
  be<uint32_t> switches;      // switch records, the same layout, sorted by key
};
static_assert(sizeof(NamedVariableValueBlock) == 24);
static_assert(offsetof(NamedVariableValueBlock, values) == 12 &&
              offsetof(NamedVariableValueBlock, switches) == 20);

// `NamedVariableValueRecord` (8 bytes): the value itself, or its offset from the block's data
// (16-byte values and arrays), and the key. A switch record has the same layout: a switch word
// (0 = the name is refused) and the key of the third name part.
struct NamedVariableValueRecord {
  be<uint32_t> value;
  be<uint32_t> key;
};
static_assert(sizeof(NamedVariableValueRecord) == 8);

// The value file a block is installed from: the counts and offsets of its two tables.
struct NamedVariableValueFile;
constexpr rex::Field<NamedVariableValueFile, uint32_t> kFileValueCount{4};
constexpr rex::Field<NamedVariableValueFile, uint32_t> kFileSwitchCount{12};
constexpr rex::Field<NamedVariableValueFile, uint32_t> kFileSwitchesOffset{16};
constexpr uint32_t kFileValues = 20;  // the value records follow the header

constexpr uint32_t kEntryCount = 5000;
constexpr uint32_t kBlockCount = 10;

// `NamedVariableRegistry` (a member of the main game object, reached through the holder word).
struct NamedVariableRegistry {
  be<uint32_t> class_table;
  be<uint32_t> next_free;  // entry index where the next search for a free entry starts
  be<int32_t> live_count;
  be<uint32_t> entries;  // the entry array (construction: `entry_array`)
  be<int32_t> capacity;  // in entries
  uint8_t unused20[3072];
  be<uint32_t> word3092;  // zeroed by construction
  be<uint32_t> word3096;  // zeroed by construction
  be<uint8_t> byte3100;   // zeroed by construction
  uint8_t unused3101[3];
  NamedVariableEntry entry_array[kEntryCount];
  NamedVariableValueBlock blocks[kBlockCount];
  be<uint32_t> last_installed_count;  // record count of the block installed last
  uint8_t unused163348[4];
  be<uint32_t> file_device;  // file device that value files are loaded with
};
static_assert(offsetof(NamedVariableRegistry, live_count) == 8 &&
              offsetof(NamedVariableRegistry, entries) == 12 &&
              offsetof(NamedVariableRegistry, capacity) == 16 &&
              offsetof(NamedVariableRegistry, word3092) == 3092 &&
              offsetof(NamedVariableRegistry, byte3100) == 3100 &&
              offsetof(NamedVariableRegistry, entry_array) == 3104 &&
              offsetof(NamedVariableRegistry, blocks) == 163104 &&
              offsetof(NamedVariableRegistry, last_installed_count) == 163344 &&
              offsetof(NamedVariableRegistry, file_device) == 163352);
static_assert(sizeof(NamedVariableRegistry) == 163356);

// The registry's holder (`MainGameObject` +0x54F0, its registry record): a word, then the
// registry. Routines that take the holder reach the registry through it.
struct RegistryHolder;
constexpr rex::SubRecord<RegistryHolder, NamedVariableRegistry> kHolderRegistry{4};

// Class-table slots; each receives the registry first.
constexpr uint32_t kSlotAccepted = 0;    // (entry) after a registration was accepted
constexpr uint32_t kSlotRemove = 1;      // (entry)
constexpr uint32_t kSlotApply = 2;       // (entry): copies its stored value into the variable
constexpr uint32_t kSlotAcceptName = 3;  // (third name part): low byte 1 keeps the entry

}  // namespace named_registry
