// The header every movie runtime object starts with: its class table and one header word that
// packs the kind, a 12-bit reference count and the flags of the heap, the deferred release and
// the cycle collector. Objects whose count reaches zero are queued in the ZeroCountTable and
// destroyed at the next flush when nobody took a reference meanwhile.
#pragma once

#include <cstdint>

#include "game/pim/movie_heap.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"

namespace pim {

struct MovieObjectHeader;
struct ZeroCountTable;  // 12 bytes from the general heap

constexpr rex::Field<MovieObjectHeader, uint32_t> kClassTable{0};
constexpr rex::Field<MovieObjectHeader, uint32_t> kHeaderWord{4};

// Header word bits.
constexpr uint32_t kInUseBit = kInUseTag;  // the object heap's tag
constexpr uint32_t kReachedBit = 1u << 30;
constexpr uint32_t kQueuedBit = 1u << 29;
constexpr uint32_t kConstructedBit = 1u << 27;
constexpr uint32_t kDeferredReleaseBit = 1u << 26;
constexpr uint32_t kRefCountShift = 14;
constexpr uint32_t kRefCountMask = 0xFFFu << kRefCountShift;
constexpr uint32_t kMaxRefCount = 4095;
constexpr uint32_t kRootCountShift = 8;
constexpr uint32_t kRootCountMask = 0x3Fu << kRootCountShift;
constexpr uint32_t kPermanentBit = 1u << 7;  // PermanentBit
constexpr uint32_t kKindMask = 0x7F;

inline uint32_t RefCountOf(uint32_t header) { return (header & kRefCountMask) >> kRefCountShift; }
inline uint32_t WithRefCount(uint32_t header, uint32_t count) {
  return (header & ~kRefCountMask) | ((count << kRefCountShift) & kRefCountMask);
}

// ClassTable slots, by index.
constexpr uint32_t kSlotTakeReference = 0;
constexpr uint32_t kSlotDropReference = 1;
constexpr uint32_t kSlotDestroyAtZero = 2;
constexpr uint32_t kSlotGetPropertyTable = 3;
constexpr uint32_t kSlotSweepFirst = 9;  // 9, 10, 11: the collector's sweep steps
constexpr uint32_t kSlotKeepAtZero = 12;
constexpr uint32_t kSlotMarkChildren = 13;

constexpr rex::Field<ZeroCountTable, int32_t> kZeroCapacity{0};
constexpr rex::Field<ZeroCountTable, int32_t> kZeroCount{4};
constexpr rex::Field<ZeroCountTable, uint32_t> kZeroEntries{8};

// Appends an object to the ZeroCountTable; false when the table is full.
inline bool QueueAtZero(uint8_t* base, uint32_t object) {
  const rex::GuestRef<ZeroCountTable> table(rex::LoadU32(base, kZeroCountTableWord));
  const int32_t count = kZeroCount.Load(base, table);
  if (count >= kZeroCapacity.Load(base, table)) return false;
  rex::StoreU32(base, kZeroEntries.Load(base, table) + 4 * static_cast<uint32_t>(count), object);
  kZeroCount.Store(base, table, count + 1);
  return true;
}

// The header of a newly built object: kind, count 0, root count 0, constructed, deferred
// release and queued (unqueued when the table is full); bits 31, 28 and 7 keep their value.
inline void ConstructHeader(uint8_t* base, uint32_t object, uint32_t kind, uint32_t class_table) {
  const rex::GuestRef<MovieObjectHeader> header(object);
  const uint32_t kept = kHeaderWord.Load(base, header) & (kInUseBit | (1u << 28) | kPermanentBit);
  kHeaderWord.Store(base, header,
                    kept | kQueuedBit | kConstructedBit | kDeferredReleaseBit | (kind & kKindMask));
  kClassTable.Store(base, header, class_table);
  if (!QueueAtZero(base, object)) {
    kHeaderWord.Store(base, header, kHeaderWord.Load(base, header) & ~kQueuedBit);
  }
}

}  // namespace pim
