// The movie stage: construction from the runtime settings, destruction of its contents, the
// collector trace over everything it holds, and the first tick of the clips made while scripts
// ran.
#include "game/pim/builtins/movie_records.h"

using namespace rex;
using namespace pim;
using namespace pim::builtins;

namespace {

constexpr uint32_t kLargestTimerCount = 0x7FFFFFF;

uint32_t Allocate(PPCContext& ctx, uint8_t* base, uint32_t size) {
  return Call(ctx, base, sub_8242BB48, GeneralHeap(base), size).u32();
}
void Free(PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t size) {
  Call(ctx, base, sub_8242BCD0, GeneralHeap(base), block, size);
}

// A slot table of `capacity` zero words.
void BuildSlotTable(PPCContext& ctx, uint8_t* base, uint32_t table, uint16_t capacity) {
  StoreU16(base, table + kSlotTableCapacity, capacity);
  const uint32_t array = Allocate(ctx, base, 4u * capacity);
  StoreU16(base, table + kSlotTableLive, 0);
  StoreU32(base, table + kSlotTableArray, array);
  for (uint32_t i = 0; i < capacity; ++i) StoreU32(base, array + 4 * i, 0);
}

void VisitSlotTable(PPCContext& ctx, uint8_t* base, uint32_t table) {
  const uint32_t array = LoadU32(base, table + kSlotTableArray);
  for (uint32_t i = 0; i < LoadU16(base, table + kSlotTableCapacity); ++i) {
    const uint32_t object = LoadU32(base, array + 4 * i);
    if (object != 0) Visit(ctx, base, object);
  }
}

}  // namespace

// Construct: r3 = the 144-byte stage, r4 = the runtime settings.
PPC_FUNC_IMPL(__imp__sub_82461750) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t config = ctx.r4.u32;
  BuildSlotTable(ctx, base, stage + kStageFirstSlotTable,
                 static_cast<uint16_t>(LoadU32(base, config + kConfigFirstSlotTable)));
  BuildSlotTable(ctx, base, stage + kStageSecondSlotTable,
                 static_cast<uint16_t>(LoadU32(base, config + kConfigSecondSlotTable)));
  Call(ctx, base, sub_82478C70, stage + kStageDisplayList);
  const uint32_t pending_capacity = LoadU32(base, config + kConfigPendingCapacity);
  StoreU32(base, stage + kStagePendingCapacity, pending_capacity);
  StoreU32(base, stage + kStageTimerSlots, LoadU32(base, config + kConfigTimerSlots));
  StoreU32(base, stage + kStageEventCapacity, LoadU32(base, config + kConfigEventCapacity));
  StoreU32(base, stage + kStagePendingClips, Allocate(ctx, base, 4 * pending_capacity));

  uint32_t queue = Allocate(ctx, base, kActionQueueSize);
  if (queue != 0) {
    queue =
        Call(ctx, base, sub_82461F10, queue, LoadU32(base, config + kConfigQueueCapacity)).u32();
  }
  StoreU32(base, stage + kStageActionQueue, queue);

  const uint32_t n = LoadU32(base, stage + kStageTimerSlots);
  const uint32_t size = n <= kLargestTimerCount ? n * kIntervalTimerSize + 4 : 0xFFFFFFFFu;
  const uint32_t block = Call(ctx, base, sub_82427420, size).u32();
  if (block != 0) {
    StoreU32(base, block, n);
    const uint32_t zero = LoadU32(base, kFloatZero);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t slot = block + 4 + kIntervalTimerSize * i;
      StoreU32(base, slot + kTimerActive, 0);
      StoreU32(base, slot + kTimerFunction, 0);
      StoreU32(base, slot + kTimerInterval, zero);
      StoreU32(base, slot + kTimerRemaining, zero);
      StoreU32(base, slot + kTimerArgumentCount, 0);
      StoreU32(base, slot + kTimerArgumentCapacity, kTimerInitialCapacity);
      StoreU32(base, slot + kTimerArguments, Allocate(ctx, base, 4 * kTimerInitialCapacity));
    }
    StoreU32(base, stage + kStageTimers, block + 4);
  } else {
    StoreU32(base, stage + kStageTimers, 0);
  }

  const uint32_t events = Allocate(ctx, base, 4 * LoadU32(base, stage + kStageEventCapacity));
  StoreU32(base, stage + kStagePendingCount, 0);
  StoreU32(base, stage + kStageEventCount, 0);
  for (const uint32_t word : kStageClearedWords) StoreU32(base, stage + word, 0);
  StoreU32(base, stage + kStageEvents, events);
  StoreU32(base, stage + kStageActiveTimers, 0);
  StoreU32(base, stage + kStageScopeClip, 0);
  for (const uint32_t word : kStageValueWords) StoreU32(base, stage + word, Undefined(base));
}

// Destroy the contents: r3 = stage. The caller frees the record.
PPC_FUNC_IMPL(__imp__sub_82461978) {
  const uint32_t stage = ctx.r3.u32;
  Free(ctx, base, LoadU32(base, stage + kStageEvents),
       4 * LoadU32(base, stage + kStageEventCapacity));
  const uint32_t timers = LoadU32(base, stage + kStageTimers);
  if (timers != 0) Call(ctx, base, sub_82461FE0, timers, 3u);
  Free(ctx, base, LoadU32(base, stage + kStagePendingClips),
       4 * LoadU32(base, stage + kStagePendingCapacity));
  const uint32_t queue = LoadU32(base, stage + kStageActionQueue);
  if (queue != 0) {
    Call(ctx, base, sub_82427468, LoadU32(base, queue + kQueueBase));
    Free(ctx, base, queue, kActionQueueSize);
  }
  Call(ctx, base, sub_824784C8, stage + kStageDisplayList);
  Call(ctx, base, sub_82461DF8, stage + kStageSecondSlotTable);
  Call(ctx, base, sub_82461DF8, stage + kStageFirstSlotTable);
}

// Release a slot table: r3 = its address. The walk ends once every live entry was released.
PPC_FUNC_IMPL(__imp__sub_82461DF8) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t array = LoadU32(base, table + kSlotTableArray);
  uint32_t live = LoadU16(base, table + kSlotTableLive);
  for (uint32_t i = 0; i < LoadU16(base, table + kSlotTableCapacity); ++i) {
    const uint32_t object = LoadU32(base, array + 4 * i);
    if (object == 0) continue;
    DropRef(ctx, base, object);
    if (--live == 0) break;
  }
  Free(ctx, base, array, 4u * LoadU16(base, table + kSlotTableCapacity));
}

// Collector trace: r3 = stage.
PPC_FUNC_IMPL(__imp__sub_82460620) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t scope = LoadU32(base, stage + kStageScopeClip);
  if (scope != 0) Visit(ctx, base, scope);
  const uint32_t pending = LoadU32(base, stage + kStagePendingClips);
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, stage + kStagePendingCount)); ++i) {
    Visit(ctx, base, LoadU32(base, pending + 4 * static_cast<uint32_t>(i)));
  }
  VisitSlotTable(ctx, base, stage + kStageFirstSlotTable);
  VisitSlotTable(ctx, base, stage + kStageSecondSlotTable);
  const uint32_t display_list = LoadU32(base, stage + kStageDisplayList);
  if (display_list != 0) Call(ctx, base, sub_82476360, display_list, 0u);
  Call(ctx, base, sub_8245FAD8, LoadU32(base, stage + kStageActionQueue));
  const uint32_t timers = LoadU32(base, stage + kStageTimers);
  if (timers == 0) return;
  for (uint32_t i = 0; i < LoadU32(base, stage + kStageTimerSlots); ++i) {
    const uint32_t slot = timers + kIntervalTimerSize * i;
    if (LoadU32(base, slot + kTimerActive) == 0) continue;
    Visit(ctx, base, LoadU32(base, slot + kTimerFunction));
    const uint32_t arguments = LoadU32(base, slot + kTimerArguments);
    for (int32_t k = static_cast<int32_t>(LoadU32(base, slot + kTimerArgumentCount)) - 1; k >= 0;
         --k) {
      Visit(ctx, base, LoadU32(base, arguments + 4 * static_cast<uint32_t>(k)));
    }
  }
}

// Flush the pending clips: r3 = stage. A playing clip that never ticked gets its first tick.
PPC_FUNC_IMPL(__imp__sub_82460228) {
  const uint32_t stage = ctx.r3.u32;
  const uint32_t pending = LoadU32(base, stage + kStagePendingClips);
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, stage + kStagePendingCount)); ++i) {
    const uint32_t clip = LoadU32(base, pending + 4 * static_cast<uint32_t>(i));
    if (IsObjectOfKind(base, clip, kPlayingClipKind) &&
        static_cast<int32_t>(LoadU32(base, LoadU32(base, clip + kClipTimeline) + kTimelineFrame)) ==
            -1) {
      Call(ctx, base, sub_8247C6C0, clip);
    }
    DropRef(ctx, base, clip);
  }
  StoreU32(base, stage + kStagePendingCount, 0);
}
