// The first viewport's target record through the race-state stream: its camera state words,
// its 48 target slots, the pool of target groups and its default-target pointer, in write, read
// and compare passes.
#include "game/camera/per_view_record.h"
#include "game/image_constants.h"
#include "game/world/stream/state_stream.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;
using namespace state_stream;
using namespace containers;

namespace {
constexpr uint32_t kCategoryNone = 0;  // counted, never moved
constexpr uint32_t kSlotTableName = 0x82044DAC;
constexpr uint32_t kPointerName = 0x82011244;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordsSize = 2 * 37344;
constexpr uint32_t kArrayListEnd = 0xCDCDCDCD;

void Transfer(PPCContext& ctx, uint8_t* base, uint32_t field, uint32_t count, uint32_t category) {
  ppc::Call(ctx, base, sub_820BF2D8, kStateStream, field, count, category);
}
}  // namespace

// Moves the record through the stream. r3 = target record.
PPC_FUNC_IMPL(__imp__sub_8231C690) {
  const PerViewRef record(ctx.r3.u32);
  StateStream& stream = *kStateStream.get(base);
  for (uint32_t i = 0; i < kStateWordCount; ++i) {
    Transfer(ctx, base, record + kStateWords + 4 * i, 4, kCategoryState);
  }
  for (uint32_t i = 0; i < kStateByteCount; ++i) {
    Transfer(ctx, base, record + kStateBytes + i, 1, kCategoryState);
  }
  Transfer(ctx, base, record + kTargetGroups, kTargetGroupCount * kTargetGroupSize, kCategoryNone);
  Transfer(ctx, base, record + kGroupScores, kTargetGroupCount * 4, kCategoryNone);

  if (stream.mode == kStreamRead) {
    const float zero = LoadF32(base, image::kZeroFloat);
    for (uint32_t j = 0; j < kTargetGroupCount; ++j) {
      ppc::Call(ctx, base, sub_82347CB0, record + kTargetGroups + kTargetGroupSize * j);
      StoreF32(base, record + kGroupScores + 4 * j, zero);
    }
  }
  ppc::Call(ctx, base, sub_823176E0, kStateStream, kSlotTableName, record, record + kTargetSlots,
            kCategoryState);
  Transfer(ctx, base, record.address(), kPoolHeadSize, kCategoryNone);

  const GuestRef<SphereTree> pool = kTargetPool.In(record);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t count_word = frame.local();
  StoreU32(base, count_word, static_cast<uint32_t>(kTreeMemberCount.Load(base, pool)));
  Transfer(ctx, base, count_word, 4, kCategoryState);

  if (stream.mode == kStreamWrite) {
    ppc::Call(ctx, base, sub_8234BCA0, pool, 0x82301F00u, record);
  } else {
    ppc::Call(ctx, base, sub_82347CD0, pool);
    // The stored count comes from outside; the pool never holds more groups than it has nodes,
    // so a larger count is cut there instead of looping on.
    uint32_t count = LoadU32(base, count_word);
    const uint32_t capacity = kTreeNodeCount.Load(base, pool);
    if (count > capacity) count = capacity;
    for (uint32_t i = 0; i < count; ++i) ppc::Call(ctx, base, sub_82301F00, 0u, record);
  }
  ppc::Call(ctx, base, sub_820D5A38, kStateStream, kPointerName, record, kDefaultTarget.at(record),
            kCategoryState, kLocalPlayerRecords, kLocalPlayerRecordsSize, kArrayListEnd);
}

// The 48 target slots. r3 = stream, r6 = first slot, r7 = category flags; each slot moves while
// the stream's category mask takes the flags (read again for every slot).
PPC_FUNC_IMPL(__imp__sub_823176E0) {
  const GuestRef<StateStream> stream_ref(ctx.r3.u32);
  const uint32_t first = ctx.r6.u32;
  const uint32_t flags = ctx.r7.u32;
  for (uint32_t i = 0; i < kTargetSlotCount; ++i) {
    if ((stream_ref.get(base)->category_mask & flags) == 0) continue;
    ppc::Call(ctx, base, sub_82301558, first + kTargetSlotSize * i);
  }
}
