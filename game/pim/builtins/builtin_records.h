// Records of the movie runtime's built-in layer: the string-keyed member table every object
// embeds, the pooled value objects, the 32-byte object prefix, the array object, and the helpers
// their operations share (reference calls through class tables, pool takes, the object prefix).
#pragma once

#include <cstdint>
#include <cstring>

#include "game/pim/core/string_core.h"
#include "game/pim/interpreter/interpreter_context.h"
#include "game/pim/movie_object.h"
#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace pim {

// MovieHashTable: 20 bytes, embedded at +8 of every MovieObject or standing alone; open addressing
// over MovieHashEntry records within a 17-slot window around each key's home slot. (Also called
// MemberTable and MemberHashTable.)
struct MovieHashTable;
struct MovieHashEntry;  // u32 key (0 never used, the empty string removed), u32 value
constexpr uint32_t kMovieHashTableSize = 20;
constexpr rex::Field<MovieHashTable, int32_t> kTableCapacity{0};
constexpr rex::Field<MovieHashTable, uint32_t> kTableEntries{4};
constexpr rex::Field<MovieHashTable, uint32_t> kPrototypeLinkValue{8};
constexpr rex::Field<MovieHashTable, uint32_t> kPrototypeValue{12};
constexpr rex::Field<MovieHashTable, uint32_t> kBuiltinMemberFlags{16};
constexpr uint32_t kHashEntrySize = 8;
constexpr uint32_t kEntryKey = 0;
constexpr uint32_t kEntryValue = 4;
constexpr uint32_t kRemovedKey = kEmptyMovieString.address();

// The two names a table keeps in fields of its own, by built-in name slot and cached hash.
constexpr uint32_t kPrototypeLinkNameSlot = 0;
constexpr uint32_t kPrototypeNameSlot = 120;
constexpr uint16_t kPrototypeLinkNameHash = 27581;
constexpr uint16_t kPrototypeNameHash = 1689;

// The texts of the BuiltinNameSlots in the image: at these offsets from the first, in slot order
// (ascending byte order).
constexpr uint32_t kBuiltinNameTexts = 0x82054DFC;
constexpr uint16_t kBuiltinNameOffsets[kBuiltinNameSlotCount] = {
    0,    12,   20,   36,   44,   56,   68,   84,   92,   100,  116,  124,  132,  144,  152,
    164,  180,  188,  204,  212,  216,  224,  236,  244,  248,  256,  264,  268,  276,  284,
    288,  292,  296,  304,  312,  320,  328,  336,  340,  344,  352,  360,  368,  376,  388,
    396,  404,  416,  428,  432,  440,  448,  452,  460,  468,  484,  496,  508,  520,  524,
    528,  544,  560,  568,  576,  588,  600,  616,  628,  640,  648,  660,  668,  688,  704,
    716,  728,  744,  756,  776,  792,  804,  820,  828,  836,  844,  856,  864,  872,  880,
    888,  900,  904,  908,  912,  924,  936,  948,  956,  964,  972,  980,  988,  1000, 1012,
    1028, 1040, 1048, 1056, 1068, 1080, 1092, 1108, 1116, 1128, 1148, 1160, 1172, 1184, 1188,
    1192, 1204, 1212, 1216, 1224, 1228, 1236, 1244, 1252, 1260, 1272, 1280, 1292, 1304, 1320,
    1332, 1344, 1352, 1364, 1372, 1388, 1400, 1416, 1428, 1448, 1464, 1476, 1492, 1500, 1508,
    1512, 1520, 1528, 1536, 1544, 1552, 1560, 1568, 1576, 1584, 1596, 1604, 1608, 1616, 1628,
    1636, 1648, 1660, 1672, 1680, 1692, 1704, 1712, 1716, 1724, 1732, 1736, 1744};

// Masks of the built-in member flag word, by member id - 200 (game data).
constexpr uint32_t kMemberFlagMasks = 0x82054D70;
constexpr uint32_t kFirstFlaggedMemberId = 200;

// Class tables of the image.
constexpr uint32_t kBaseObjectClass = 0x8202D844;
constexpr uint32_t kObjectBuildingClass = 0x8202E160;
constexpr uint32_t kPlainObjectClass = 0x8202DFA4;
constexpr uint32_t kBooleanValueClass = 0x8202E1D8;
constexpr uint32_t kIntegerValueClass = 0x8202E214;
constexpr uint32_t kFloatValueClass = 0x8202E250;
constexpr uint32_t kStringValueClass = 0x820547D4;
constexpr uint32_t kArrayClass = 0x82054CFC;

// Kind codes.
constexpr uint32_t kStringKind = 1;
constexpr uint32_t kBooleanKind = 5;
constexpr uint32_t kFloatKind = 6;
constexpr uint32_t kIntegerKind = 7;
constexpr uint32_t kArrayKind = 22;
constexpr uint32_t kPlainObjectKind = 27;

// Class-table slots beyond those of movie_object.h.
constexpr uint32_t kSlotHasMemberTable = 4;
constexpr uint32_t kSlotMemberLookup = 7;
constexpr uint32_t kSlotPoolEnd = 11;
constexpr uint32_t kSlotPoolRelease = 14;

// Pooled value objects of 12 bytes: BooleanValue (kind 5, u8), FloatValue (kind 6, float32) and
// IntegerValue (kind 7, s32), their value at +8, which is also the pool link while pooled.
// (Also called MovieBooleanValue, MovieNumberValue, MovieIntegerValue, MovieBoolean, MovieNumber
// and MovieInteger.) The StringValue (kind 1, 16 bytes) links through +12.
constexpr uint32_t kValueObjectSize = 12;
constexpr uint32_t kValueField = 8;
constexpr uint32_t kValuePoolLink = 8;
constexpr uint32_t kStringValuePoolLink = 12;

// MovieObject: class table, header, member table, flags word; 32 bytes.
struct MovieObject;
constexpr uint32_t kMovieObjectSize = 32;
constexpr uint32_t kMemberTable = 8;            // the MovieHashTable
constexpr uint32_t kObjectFlags = 28;           // u32; its first byte the interface count
constexpr uint32_t kObjectFlagBits = 3u << 22;  // bits 22-23, cleared by constructors

// MovieArray: a MovieObject with an element vector; 44 bytes. (Also called ArrayValue and
// MovieArrayObject.)
struct MovieArray;
constexpr uint32_t kMovieArraySize = 44;
constexpr rex::Field<MovieArray, uint32_t> kArrayElements{32};
constexpr rex::Field<MovieArray, int32_t> kArrayCapacity{36};
constexpr rex::Field<MovieArray, int32_t> kArrayLength{40};
constexpr int32_t kMinimumArrayCapacity = 8;

// The field name of a sort by field while it runs (a string slot in the data image).
constexpr uint32_t kSortFieldName = 0x826A24D0;

namespace builtins {

using rex::ppc::Call;
using rex::ppc::CallVirtualSlot;

inline uint32_t Header(const uint8_t* base, uint32_t object) {
  return rex::LoadU32(base, object + 4);
}

// strcmp of two C texts in guest memory.
inline int CompareTexts(uint8_t* base, uint32_t a, uint32_t b) {
  return std::strcmp(reinterpret_cast<const char*>(rex::GuestToHost(base, a)),
                     reinterpret_cast<const char*>(rex::GuestToHost(base, b)));
}

inline bool IsObjectOfKind(const uint8_t* base, uint32_t object, uint32_t kind) {
  if (object == 0) return false;
  const uint32_t header = Header(base, object);
  return (header & kKindMask) == kind && (header & kConstructedBit) != 0;
}
inline bool IsArray(const uint8_t* base, uint32_t object) {
  return IsObjectOfKind(base, object, kArrayKind);
}

inline void AddRef(PPCContext& ctx, uint8_t* base, uint32_t object) {
  CallVirtualSlot(ctx, base, object, kSlotTakeReference);
}
inline void DropRef(PPCContext& ctx, uint8_t* base, uint32_t object) {
  CallVirtualSlot(ctx, base, object, kSlotDropReference);
}

inline uint32_t Undefined(const uint8_t* base) { return rex::LoadU32(base, kUndefinedValueWord); }
inline uint32_t GeneralHeap(const uint8_t* base) { return rex::LoadU32(base, kGeneralHeapWord); }
inline uint32_t ObjectHeap(const uint8_t* base) { return rex::LoadU32(base, kObjectHeapWord); }

// Queues a reused object in the ZeroCountTable with header bit 29, or clears the bit when the
// table is full.
inline void Requeue(uint8_t* base, uint32_t object) {
  const uint32_t header = Header(base, object) | kQueuedBit;
  rex::StoreU32(base, object + 4, header);
  if (!QueueAtZero(base, object)) rex::StoreU32(base, object + 4, header & ~kQueuedBit);
}

// Takes the head of a pool (requeued, the head moved to its link), or 0 when the pool is empty.
inline uint32_t TakeFromPool(uint8_t* base, uint32_t pool, uint32_t link) {
  const uint32_t object = rex::LoadU32(base, pool);
  if (object == 0) return 0;
  rex::StoreU32(base, pool, rex::LoadU32(base, object + link));
  Requeue(base, object);
  return object;
}

// A 12-byte value of the given kind: from its pool, or built in a block of the general heap.
// `store` writes the value at +8. 0 when the heap has no block.
template <typename Store>
uint32_t NewValue(PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t kind,
                  uint32_t class_table, Store store) {
  uint32_t object = TakeFromPool(base, pool, kValuePoolLink);
  if (object != 0) {
    store(object + kValueField);
    return object;
  }
  object = Call(ctx, base, sub_8242BB48, GeneralHeap(base), kValueObjectSize).u32();
  if (object == 0) return 0;
  ConstructHeader(base, object, kind, kBaseObjectClass);
  store(object + kValueField);
  rex::StoreU32(base, object, class_table);
  rex::StoreU32(base, object + 4, Header(base, object) & ~kPermanentBit);
  return object;
}

inline uint32_t NewInteger(PPCContext& ctx, uint8_t* base, int32_t value) {
  return NewValue(ctx, base, kIntegerValuePool, kIntegerKind, kIntegerValueClass,
                  [&](uint32_t at) { rex::StoreU32(base, at, static_cast<uint32_t>(value)); });
}

// A StringValue holding the empty string: from the pool (its string emptied), or built in a
// block of the general heap. 0 when the heap has no block.
inline uint32_t TakeStringValue(PPCContext& ctx, uint8_t* base) {
  uint32_t object = TakeFromPool(base, kStringValuePool, kStringValuePoolLink);
  if (object != 0) {
    if (rex::LoadU32(base, object + kStringValueString) != kEmptyMovieString.address()) {
      Call(ctx, base, sub_82434CF8, object + kStringValueString, 0u);
    }
    return object;
  }
  object = Call(ctx, base, sub_8242BB48, GeneralHeap(base), kStringValueSize).u32();
  if (object == 0) return 0;
  return Call(ctx, base, sub_82431878, object).u32();
}

// The object prefix every member-holding class starts with: header of kind `kind` queued at
// zero count, the member table with `table_size` slots, the final class, flags cleared.
inline void BuildObjectPrefix(PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t kind,
                              int32_t table_size, uint32_t class_table) {
  ConstructHeader(base, object, kind, kBaseObjectClass);
  rex::StoreU32(base, object, kObjectBuildingClass);
  rex::StoreU32(base, object + 4, Header(base, object) & ~kPermanentBit);
  Call(ctx, base, sub_82455AA0, object + kMemberTable, table_size);
  rex::StoreU32(base, object, class_table);
  rex::StoreU8(base, object + kObjectFlags, 0);
  rex::StoreU32(base, object + kObjectFlags,
                rex::LoadU32(base, object + kObjectFlags) & ~kObjectFlagBits);
}

// A string slot on the guest stack, started with the empty string; dropped on scope exit.
class TempString {
 public:
  TempString(PPCContext& ctx, uint8_t* base)
      : ctx_(ctx), base_(base), frame_(ctx, base, 16), slot_(frame_.local()) {
    strings::StoreEmpty(base, strings::Ref(slot_));
  }
  // Started from a C text instead.
  TempString(PPCContext& ctx, uint8_t* base, uint32_t text)
      : ctx_(ctx), base_(base), frame_(ctx, base, 16), slot_(frame_.local()) {
    Call(ctx, base, sub_82434768, slot_, text);
  }
  ~TempString() { strings::Release(ctx_, base_, strings::StringOf(base_, strings::Ref(slot_))); }
  TempString(const TempString&) = delete;
  TempString& operator=(const TempString&) = delete;

  uint32_t slot() const { return slot_; }
  uint32_t text() const { return strings::StringOf(base_, strings::Ref(slot_)).address() + 8; }

 private:
  PPCContext& ctx_;
  uint8_t* base_;
  rex::ppc::GuestStackFrame frame_;
  uint32_t slot_;
};

}  // namespace builtins
}  // namespace pim
