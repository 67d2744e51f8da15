// The world set-up record (0x82CCB1B0): the world data file in its private arena, the three kind
// handlers of world entries, the list of world entries and the per-kind registration lists; and
// the 96-slot object pool that is its kind handler 1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/context.h"

namespace world_setup {

struct WorldSetupRecord;
template <typename T>
using SetupField = rex::Field<WorldSetupRecord, T>;
constexpr rex::GuestRef<WorldSetupRecord> kWorldSetupRecord{0x82CCB1B0};

// +0..+24: the linear arena the data file is allocated from.
constexpr SetupField<uint32_t> kSlotBlock{28};  // per-code state slot 13's block, 0 = none yet
constexpr SetupField<uint32_t> kLoadRequest{32};
constexpr SetupField<uint8_t> kLoadFinished{36};
constexpr SetupField<uint32_t> kSetupState{40};
constexpr SetupField<uint32_t> kDataFile{44};
constexpr SetupField<uint32_t> kDataBehindHeader{48};  // aligned up to 16
constexpr SetupField<uint32_t> kKindDescriptors{52};
constexpr SetupField<uint16_t> kRestoredEntries{56};
constexpr SetupField<uint16_t> kFieldDifference{58};
constexpr SetupField<uint8_t> kPrepared{60};
constexpr uint32_t kMarkedArrays = 64;  // four arrays of eight 16-byte entries
constexpr SetupField<uint32_t> kWord576{576};
constexpr uint32_t kMinusOneWords = 580;  // eight words
constexpr uint32_t kKindHandlers = 612;   // three handler addresses
constexpr uint32_t kKindHandler0 = 624;   // 16 bytes
constexpr uint32_t kEntryList = 640;      // the list manager of world entries
constexpr uint32_t kListEntries = 752;    // 500 entries of 64 bytes
constexpr uint32_t kListEntryCount = 500;
constexpr uint32_t kListEntrySize = 64;
constexpr uint32_t kWorkArea = 32752;
constexpr uint32_t kWorkAreaSize = 6800;
constexpr SetupField<uint16_t> kFileField28Copy{39552};  // the entry file's u16 +28
constexpr uint32_t kPairFirst = 39556;                   // 32 words
constexpr uint32_t kPairSecond = 39684;
constexpr SetupField<uint32_t> kPairCount{39812};
constexpr uint32_t kPairCapacity = 32;

// States of the loading step.
constexpr uint32_t kStateStart = 1;
constexpr uint32_t kStateArena = 2;
constexpr uint32_t kStateRequest = 3;
constexpr uint32_t kStateWait = 4;
constexpr uint32_t kStatePrepare = 5;
constexpr uint32_t kStateTakeHeader = 6;
constexpr uint32_t kStateLoaded = 28;
constexpr uint32_t kStateReload = 56;

// Kind handler methods.
constexpr uint32_t kHandlerSetUpSlot = 0;
constexpr uint32_t kHandlerReleaseSlot = 1;
constexpr uint32_t kHandlerFrameSlot = 3;
constexpr uint32_t kKindHandlerCount = 3;

// A world entry's kind byte, and the kind handler index of a kind descriptor.
constexpr uint32_t kEntryKind = 66;
constexpr uint32_t kKindDescriptorSize = 192;
constexpr uint32_t kDescriptorHandler = 184;

// The per-kind registration lists: 128 u16 counters and 1500 words a kind.
constexpr uint32_t kKindCounters = 0x8276FA10;
constexpr uint32_t kKindLists = 0x826B4058;
constexpr uint32_t kKindListCount = 128;
constexpr uint32_t kKindListCapacity = 1500;

// `ObjectSlotPool` (0x82CD4D40), kind handler 1: world entries with their transforms in 96 slots.
constexpr uint32_t kPoolSlots = 96;
constexpr uint32_t kPoolEntrySize = 80;
constexpr uint32_t kPoolTransformSize = 64;
struct ObjectSlotPool {
  rex::be<uint32_t> class_table;
  rex::be<uint32_t> entries;
  rex::be<uint32_t> transforms;
  rex::be<uint32_t> capacity;
  rex::be<uint32_t> slots[kPoolSlots];  // the source entry in each slot, 0 = free
  uint8_t entry_bytes[kPoolSlots][kPoolEntrySize];
  uint8_t transform_bytes[kPoolSlots][kPoolTransformSize];
  rex::be<uint16_t> occupied;
  rex::be<uint16_t> next_slot;  // also the slot evicted when the pool is full
  rex::be<uint16_t> kind_count;
  rex::be<uint16_t> first_kind;
  rex::be<uint16_t> last_kind;
};
static_assert(offsetof(ObjectSlotPool, slots) == 16);
static_assert(offsetof(ObjectSlotPool, entry_bytes) == 400);
static_assert(offsetof(ObjectSlotPool, transform_bytes) == 8080);
static_assert(offsetof(ObjectSlotPool, occupied) == 14224);
static_assert(offsetof(ObjectSlotPool, last_kind) == 14232);
constexpr rex::GuestRef<ObjectSlotPool> kObjectSlotPool{0x82CD4D40};
// Kind handler 2, the linked entry pool.
constexpr uint32_t kLinkedEntryPool = 0x82CD84E0;

// Whether the world has a data file (asked of the race-event handler on every call).
bool WorldDataSwitch(PPCContext& ctx, uint8_t* base);

// Fields of a pool entry.
constexpr uint32_t kPoolEntrySlot = 64;  // u16
constexpr uint32_t kPoolEntryLive = 67;  // 1 once spawned

}  // namespace world_setup
