// The tracker's event counters that ask for an achievement at a threshold, and the gathering of
// the progress state and the tracker's persistent block into a progress block before a save.
#include "game/core/utilities/progress_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

namespace {

// Adds 1 to the counter (wrapping) and asks for the achievement once it reaches the threshold.
void CountEvent(PPCContext& ctx, uint8_t* base, TrackerRef tracker, uint32_t counter,
                uint32_t threshold, uint32_t achievement) {
  const uint32_t n = LoadU32(base, tracker + counter) + 1;
  StoreU32(base, tracker + counter, n);
  if (n < threshold) return;
  Call(ctx, base, sub_820FE130, tracker, achievement);
}

// Copies `count` elements of `size` bytes from the tracker to the save, element by element.
void CopyElements(uint8_t* base, TrackerRef tracker, SaveRef save, uint32_t offset, uint32_t count,
                  uint32_t size) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t from = tracker + (offset + size * i);
    const uint32_t to = save + (offset + kTrackerToSave + size * i);
    if (size == 1) {
      StoreU8(base, to, LoadU8(base, from));
    } else {
      StoreU32(base, to, LoadU32(base, from));
    }
  }
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_820FFA10) {
  CountEvent(ctx, base, TrackerRef(ctx.r3.u32), 0x1404, 50, 13);
}
PPC_FUNC_IMPL(__imp__sub_820FFA30) {
  CountEvent(ctx, base, TrackerRef(ctx.r3.u32), 0x1424, 30, 11);
}
PPC_FUNC_IMPL(__imp__sub_820FFA50) {
  CountEvent(ctx, base, TrackerRef(ctx.r3.u32), 0x142C, 50, 16);
}
PPC_FUNC_IMPL(__imp__sub_820FFA70) {
  CountEvent(ctx, base, TrackerRef(ctx.r3.u32), 0x1430, 40, 12);
}

// Empty routines between two others; never called.
PPC_FUNC_IMPL(__imp__sub_820FFA2C) {}
PPC_FUNC_IMPL(__imp__sub_820FFA4C) {}
PPC_FUNC_IMPL(__imp__sub_820FFA6C) {}
PPC_FUNC_IMPL(__imp__sub_820FFA8C) {}
PPC_FUNC_IMPL(__imp__sub_820FFC9C) {}

// Fills a progress block from the progress state and the tracker before the save image is built.
PPC_FUNC_IMPL(__imp__sub_82100468) {
  const uint32_t block = ctx.r3.u32;
  Call(ctx, base, sub_820FFCA0, kProgressState, block);
  Call(ctx, base, sub_820FDD30, kAchievementTracker, block);
}

// Copies the tracker's persistent block (+2928..+5195) into the save block (+4644..+6911) with
// the element widths of its tables.
PPC_FUNC_IMPL(__imp__sub_820FDD30) {
  const TrackerRef tracker(ctx.r3.u32);
  const SaveRef save(ctx.r4.u32);
  CopyElements(base, tracker, save, kTrackerFloats, 52, 4);
  CopyElements(base, tracker, save, kTrackerBytes3136, 52, 1);
  CopyElements(base, tracker, save, kBestValues, 52, 4);
  CopyElements(base, tracker, save, kBestFlags, 52, 1);
  CopyElements(base, tracker, save, kTrackerWords3448, 108, 4);
  CopyElements(base, tracker, save, kTrackerBytes3880, 108, 1);
  CopyElements(base, tracker, save, kTrackerRecords, 55 * 5, 4);
  CopyElements(base, tracker, save, kTrackerTail, 27, 4);
}
