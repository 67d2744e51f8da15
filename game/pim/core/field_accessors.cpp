// Reference fields (take the incoming object, drop the outgoing one, then write), the WordArray,
// EntryRing and counter blocks, and the one-line field accessors of runtime records.
#include "game/pim/builtins/builtin_records.h"
#include "game/pim/builtins/movie_records.h"
#include "game/pim/core/string_core.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace pim;
using builtins::AddRef;
using builtins::DropRef;

namespace {

// WordArray: u32 capacity, u32 count, u32 element array.
constexpr uint32_t kWordArrayCapacity = 0;
constexpr uint32_t kWordArrayCount = 4;
constexpr uint32_t kWordArrayElements = 8;
// EntryRing: the first 20-byte entry at +0, the entry count at +16.
constexpr uint32_t kRingFirst = 0;
constexpr uint32_t kRingCount = 16;
constexpr uint32_t kRingEntrySize = 20;
// CounterBlock: eight u32 counters; WideCounterBlock: 38 words.
constexpr uint32_t kCounters = 8;
constexpr uint32_t kWideCounterWords = 38;
// Entry array of a reference-holding record: 8-byte entries at word +4, the object second.
constexpr uint32_t kEntryArray = 4;
constexpr uint32_t kEntryStride = 8;
constexpr uint32_t kEntryObject = 4;

constexpr uint32_t kClipBit10 = 1u << 10;

// Take on the incoming object and drop on the outgoing one (each when non-zero), then write.
void Assign(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t value) {
  const uint32_t old = LoadU32(base, field);
  if (value != 0) AddRef(ctx, base, value);
  if (old != 0) DropRef(ctx, base, old);
  StoreU32(base, field, value);
}

void Clear(PPCContext& ctx, uint8_t* base, uint32_t field) {
  const uint32_t old = LoadU32(base, field);
  if (old == 0) return;
  DropRef(ctx, base, old);
  StoreU32(base, field, 0);
}

// A first store: the new object taken, the old content not looked at.
void FirstStore(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t value) {
  AddRef(ctx, base, value);
  StoreU32(base, field, value);
}

uint32_t EntryField(const uint8_t* base, uint32_t record, uint32_t index) {
  return LoadU32(base, record + kEntryArray) + kEntryStride * index + kEntryObject;
}

uint32_t Element(const uint8_t* base, uint32_t array, uint32_t index) {
  return LoadU32(base, array + kWordArrayElements) + 4 * index;
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82424D00) { Assign(ctx, base, ctx.r3.u32 + 8, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82424DC0) { Assign(ctx, base, ctx.r3.u32 + 12, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82424D70) { Clear(ctx, base, ctx.r3.u32 + 8); }
PPC_FUNC_IMPL(__imp__sub_82424E30) { Clear(ctx, base, ctx.r3.u32 + 12); }
// The +4 forms expect an object; a zero is stored without touching any class table.
PPC_FUNC_IMPL(__imp__sub_82424F48) { Assign(ctx, base, ctx.r3.u32 + 4, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82424FE8) {
  if (ctx.r4.u32 != 0) {
    FirstStore(ctx, base, ctx.r3.u32 + 4, ctx.r4.u32);
  } else {
    StoreU32(base, ctx.r3.u32 + 4, 0);
  }
}
PPC_FUNC_IMPL(__imp__sub_82425038) { Clear(ctx, base, ctx.r3.u32 + 4); }

// Entry i of a reference-holding record: r3 = record, r4 = i (, r5 = object).
PPC_FUNC_IMPL(__imp__sub_82424EE0) {
  Assign(ctx, base, EntryField(base, ctx.r3.u32, ctx.r4.u32), ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_82424FA0) {
  const uint32_t field = EntryField(base, ctx.r3.u32, ctx.r4.u32);
  if (ctx.r5.u32 != 0) {
    FirstStore(ctx, base, field, ctx.r5.u32);
  } else {
    StoreU32(base, field, 0);
  }
}
PPC_FUNC_IMPL(__imp__sub_82424EC8) {
  ctx.r3.u64 = LoadU32(base, EntryField(base, ctx.r3.u32, ctx.r4.u32));
}

// WordArray.
PPC_FUNC_IMPL(__imp__sub_824254E8) {
  ctx.r3.u64 = LoadU32(base, Element(base, ctx.r3.u32, ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_824254F8) {
  StoreU32(base, Element(base, ctx.r3.u32, ctx.r4.u32), ctx.r5.u32);
}
PPC_FUNC_IMPL(__imp__sub_82425B98) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t count = LoadU32(base, array + kWordArrayCount) - 1;
  StoreU32(base, array + kWordArrayCount, count);
  ctx.r3.u64 = LoadU32(base, Element(base, array, count));
}
PPC_FUNC_IMPL(__imp__sub_82425508) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t index = ctx.r4.u32;
  const uint32_t count = LoadU32(base, array + kWordArrayCount) - 1;
  StoreU32(base, array + kWordArrayCount, count);
  if (count != 0 && index != count) {
    strings::MoveBytes(base, Element(base, array, index), Element(base, array, index + 1),
                       4 * (count - index));
  }
  StoreU32(base, Element(base, array, count), 0);
}
PPC_FUNC_IMPL(__imp__sub_82425BB8) {
  const uint32_t array = ctx.r3.u32;
  ctx.r3.u64 = static_cast<int32_t>(LoadU32(base, array + kWordArrayCount)) >=
                       static_cast<int32_t>(LoadU32(base, array + kWordArrayCapacity))
                   ? 1
                   : 0;
}

// EntryRing: the entry before r4, wrapping to the last one.
PPC_FUNC_IMPL(__imp__sub_82425468) {
  const uint32_t ring = ctx.r3.u32;
  const uint32_t first = LoadU32(base, ring + kRingFirst);
  const uint32_t previous = ctx.r4.u32 - kRingEntrySize;
  ctx.r3.u64 = previous < first
                   ? first + kRingEntrySize * LoadU32(base, ring + kRingCount) - kRingEntrySize
                   : previous;
}

// Counter blocks.
PPC_FUNC_IMPL(__imp__sub_824269F0) {
  const uint32_t dest = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  for (uint32_t k = 0; k < kCounters; ++k) {
    StoreU32(base, dest + 4 * k, LoadU32(base, a + 4 * k) + LoadU32(base, b + 4 * k));
  }
}
PPC_FUNC_IMPL(__imp__sub_82426A80) {
  const uint32_t dest = ctx.r3.u32, source = ctx.r4.u32;
  for (uint32_t k = 0; k < kCounters; ++k) {
    StoreU32(base, dest + 4 * k, LoadU32(base, dest + 4 * k) + LoadU32(base, source + 4 * k));
  }
}
PPC_FUNC_IMPL(__imp__sub_82426B08) {
  for (uint32_t k = 0; k < kCounters; ++k) StoreU32(base, ctx.r3.u32 + 4 * k, 0);
}
PPC_FUNC_IMPL(__imp__sub_82426B30) {
  for (uint32_t k = 0; k < kWideCounterWords; ++k) StoreU32(base, ctx.r3.u32 + 4 * k, 0);
}

// Field accessors.
PPC_FUNC_IMPL(__imp__sub_82424CE0) {
  ctx.r3.u64 = (LoadU32(base, ctx.r3.u32 + kClipFlags) & kClipBit10) != 0 ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_82424CF0) {
  const uint32_t at = ctx.r3.u32 + kClipFlags;
  StoreU32(base, at, (LoadU32(base, at) & ~kClipBit10) | ((ctx.r4.u32 & 1) << 10));
}
PPC_FUNC_IMPL(__imp__sub_82424E80) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 4) == 0 ? 1 : 0; }
PPC_FUNC_IMPL(__imp__sub_82424E98) {
  StoreU32(base, ctx.r3.u32 + 16, LoadU32(base, ctx.r3.u32 + 16) | ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82424EA8) {
  StoreU32(base, ctx.r3.u32 + 16, LoadU32(base, ctx.r3.u32 + 16) & ~ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82424EB8) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 16) & ctx.r4.u32; }
PPC_FUNC_IMPL(__imp__sub_824253B8) {
  ctx.r3.u64 = LoadU32(base, LoadU32(base, ctx.r3.u32 + 32) + 4 * ctx.r4.u32);
}
PPC_FUNC_IMPL(__imp__sub_82425428) { ctx.r3.u64 = LoadU32(base, LoadU32(base, ctx.r3.u32) + 8); }
PPC_FUNC_IMPL(__imp__sub_82425438) {
  ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 8) == ctx.r4.u32 ? 1 : 0;
}
PPC_FUNC_IMPL(__imp__sub_82425458) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 12); }
PPC_FUNC_IMPL(__imp__sub_82425460) { StoreU32(base, ctx.r3.u32 + 12, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_82425498) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 128); }
PPC_FUNC_IMPL(__imp__sub_824254A0) {
  StoreU32(base, ctx.r3.u32 + 28, LoadU32(base, ctx.r3.u32 + 28) | ((ctx.r4.u32 & 0xFFFFFF) << 8));
}
PPC_FUNC_IMPL(__imp__sub_824254B8) {
  StoreU32(base, ctx.r3.u32 + 28, LoadU32(base, ctx.r3.u32 + 28) & ~(ctx.r4.u32 << 8));
}
PPC_FUNC_IMPL(__imp__sub_824254D8) {
  const int32_t word = static_cast<int32_t>(LoadU32(base, ctx.r3.u32 + 28));
  ctx.r3.u64 = static_cast<uint32_t>(word >> 8) & ctx.r4.u32;
}
PPC_FUNC_IMPL(__imp__sub_82425BF0) { ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + 8); }
PPC_FUNC_IMPL(__imp__sub_82425C10) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 8); }
PPC_FUNC_IMPL(__imp__sub_82425C30) { ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + 8); }

// Code translation: 1..5 to 12, 15, 3, 14, 13; every other code to 3.
PPC_FUNC_IMPL(__imp__sub_824253C8) {
  constexpr uint32_t kCodes[] = {12, 15, 3, 14, 13};
  const uint32_t code = ctx.r3.u32;
  ctx.r3.u64 = code >= 1 && code <= 5 ? kCodes[code - 1] : 3;
}
