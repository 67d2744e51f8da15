// Small routines other parts of the game call on race-world records: the sort comparisons handed
// to qsort (they answer -1 or 1, never 0), the in-use test of a world object, the region appender
// of the object draw lists, field setters, a value store with its cached named record, and the
// start values of the set-up record's 32 marked slots.
#include "game/world/data/section_streaming.h"
#include "game/world/data/world_module.h"
#include "game/world/stream/world_setup_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kSortDistance = 4;  // f32 of a draw-list entry
constexpr uint32_t kSortKey = 12;      // u32 of a 16-byte draw-list entry
constexpr uint32_t kRegionRecords = 3216, kRegionRecordSize = 48;
constexpr uint32_t kRegionIds = 3648;
constexpr uint32_t kRegionCount = 3696;
constexpr int32_t kRegionRoom = 9;
constexpr uint32_t kRingEntryRegion = 128;
constexpr uint32_t kNamedRecordTable = 0x82879670;  // word of the main game object
constexpr uint32_t kValueRecordName = 0x820451AC;
constexpr uint32_t kMarkedSlots = 32, kMarkedSlotSize = 16, kMarkedSlotFlag = 12;
constexpr uint32_t kMarkedSlotStart = 0x8200ED6C;
constexpr uint32_t kKindHandlerStart = 0x82045218;

int32_t Order(bool first) { return first ? -1 : 1; }

}  // namespace

// r3, r4 = two entries: -1 when the first's distance is the smaller.
PPC_FUNC_IMPL(__imp__sub_8232BBD8) {
  ctx.r3.s64 =
      Order(LoadF32(base, ctx.r3.u32 + kSortDistance) < LoadF32(base, ctx.r4.u32 + kSortDistance));
}

// r3, r4 = two entries: -1 when the first's value is the greater.
PPC_FUNC_IMPL(__imp__sub_8232D588) {
  ctx.r3.s64 =
      Order(LoadF32(base, ctx.r3.u32 + kSortDistance) > LoadF32(base, ctx.r4.u32 + kSortDistance));
}

// r3, r4 = two entries: -1 when the first's key is the smaller (unsigned).
PPC_FUNC_IMPL(__imp__sub_8232BC20) {
  ctx.r3.s64 = Order(LoadU32(base, ctx.r3.u32 + kSortKey) < LoadU32(base, ctx.r4.u32 + kSortKey));
}

// r3 = the world module, r4 = object number (its low byte): r3 = 1 while that object is in use.
PPC_FUNC_IMPL(__imp__sub_8232AFD8) {
  const uint8_t n = ctx.r4.u8;
  const uint32_t word = LoadU32(base, ctx.r3.u32 + world_module::kObjectMask + 4 * (n >> 5));
  ctx.r3.u64 = (word >> (n & 31)) & 1;
}

// r3 = ring entry, r4 = region id, r5 = the object draw lists: the entry's region appended. The
// lists hold nine regions; a further one is not written.
PPC_FUNC_IMPL(__imp__sub_8232B9B0) {
  const uint32_t lists = ctx.r5.u32;
  const int32_t n = static_cast<int32_t>(LoadU32(base, lists + kRegionCount));
  if (n < 0 || n >= kRegionRoom) return;
  for (uint32_t i = 0; i < kRegionRecordSize; i += 4) {
    StoreU32(base, lists + kRegionRecords + kRegionRecordSize * uint32_t(n) + i,
             LoadU32(base, ctx.r3.u32 + kRingEntryRegion + i));
  }
  StoreU32(base, lists + kRegionIds + 4 * uint32_t(n), ctx.r4.u32);
  StoreU32(base, lists + kRegionCount, uint32_t(n + 1));
}

// r3 = record: word +0 cleared.
PPC_FUNC_IMPL(__imp__sub_823259A8) { StoreU32(base, ctx.r3.u32, 0); }

// r3 = record: words +4 and +0 cleared.
PPC_FUNC_IMPL(__imp__sub_823258D8) {
  StoreU32(base, ctx.r3.u32 + 4, 0);
  StoreU32(base, ctx.r3.u32, 0);
}

// r3 = the section slot pool: loading held.
PPC_FUNC_IMPL(__imp__sub_823277D8) {
  sections::kHold.Store(base, sections::PoolRef(ctx.r3.u32), 1);
}

// r3 = the section slot pool: loading goes on.
PPC_FUNC_IMPL(__imp__sub_823277E8) {
  sections::kHold.Store(base, sections::PoolRef(ctx.r3.u32), 0);
}

// r3 = a value record, r4 = value: its named record looked up until found, the value stored.
// r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82325868) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  if (LoadU32(base, record + 4) == 0) {
    const uint32_t found =
        ppc::Call(ctx, base, sub_820A58C8, LoadU32(base, kNamedRecordTable), kValueRecordName)
            .u32();
    StoreU32(base, record + 4, found);
  }
  StoreU32(base, record, value);
  ctx.r3.u64 = 1;
}

// r3 = the world set-up record: its 32 marked slots and the first kind handler at their start
// values.
PPC_FUNC_IMPL(__imp__sub_82335500) {
  const uint32_t record = ctx.r3.u32;
  for (uint32_t k = 0; k < kMarkedSlots; ++k) {
    const uint32_t slot = record + world_setup::kMarkedArrays + kMarkedSlotSize * k;
    StoreU32(base, slot, kMarkedSlotStart);
    StoreU8(base, slot + kMarkedSlotFlag, 0);
  }
  StoreU32(base, record + world_setup::kKindHandler0, kKindHandlerStart);
}
