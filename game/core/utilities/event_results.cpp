// Recording a finished event's result: the pending result in the save block, the current
// event's grade and rating, the item and unlock notices, the re-evaluation and the achievement
// pump.
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "game/frontend/front_end_manager_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace progress;
using rex::ppc::Call;

// Stores the pending result, records it and pumps the achievement requests.
PPC_FUNC_IMPL(__imp__sub_821015F8) {
  const SaveRef save(ctx.r3.u32);
  const int32_t rating = ctx.r4.s32;
  const int32_t grade = ctx.r5.s32;
  const uint32_t force = ctx.r6.u32 & 0xFF;
  kSavePendingGrade.Store(base, save, grade);
  kSavePendingRating.Store(base, save, rating);
  Call(ctx, base, sub_82101090, kProgressState, rating, grade, force);
  Call(ctx, base, sub_820FFC68);
}

// Records the result (base rating b, grade g, force flag f) of the current event.
PPC_FUNC_IMPL(__imp__sub_82101090) {
  const StateRef state(ctx.r3.u32);
  const int32_t b = ctx.r4.s32;
  const int32_t g = ctx.r5.s32;
  const bool force = (ctx.r6.u32 & 0xFF) != 0;
  const EventRef event = front_end_manager::kEventRecord.Load(base, front_end_manager::kManager);
  if (!event) return;
  Call(ctx, base, sub_820FBD00, kProgressNotices);
  if (kEventFlags.Load(base, event) & kEventDisabled) return;
  int32_t r = b;
  switch (g) {
    case 0:
      r = -1;
      break;
    case 1:
      if (r >= 1) r -= 1;
      break;
    case 3:
      if (r <= 3) r += 1;
      break;
    default:
      break;
  }
  if (kEventId.Load(base, event) == 0) return;
  if (kEverythingUnlocked.Load(base, state) == 0) {
    const auto index = EventIndex(base, state, event);
    if (index) {
      const uint32_t grade_byte = state + (kGrades + *index);
      if (g > static_cast<int8_t>(LoadU8(base, grade_byte)) || force) {
        StoreU8(base, grade_byte, static_cast<uint8_t>(g));
      }
      const uint32_t rating_byte = state + (kRatings + *index);
      const int8_t old = static_cast<int8_t>(LoadU8(base, rating_byte));
      if (old == -1) kFirstRating.Store(base, kProgressNotices, 1);
      if (r > old || force) {
        kNewBestRating.Store(base, kProgressNotices, 1);
        StoreU8(base, rating_byte, static_cast<uint8_t>(r));
      }
    }
  }
  if (kNoNotices.Load(base, state) == 0) {
    Call(ctx, base, sub_820FE288, state + kItemBlock, kProgressNotices);
    Call(ctx, base, sub_820FBEB0, state + kUnlockBytes, kProgressNotices);
  }
  Call(ctx, base, sub_821004B0, state);
}

// Clears the notice counts and bytes; answers 1.
PPC_FUNC_IMPL(__imp__sub_820FBD00) {
  ClearNotices(base, NoticesRef(ctx.r3.u32));
  ctx.r3.u64 = 1;
}

// Lists the earned, unannounced items per row and copies each item's earned bit to bit 0x1.
PPC_FUNC_IMPL(__imp__sub_820FE288) {
  const uint32_t block = ctx.r3.u32;
  const NoticesRef notices(ctx.r4.u32);
  for (uint32_t row = 0; row < 8; ++row) {
    for (uint32_t k = 0; k < 8; ++k) {
      const uint32_t item = block + 8 + row + 8 * k;
      const uint8_t x = LoadU8(base, item);
      const uint32_t count_word = notices + (kRowItemCounts + 4 * row);
      const uint32_t count = LoadU32(base, count_word);
      if ((x & 0x2) && !(x & 0x4) && count < 8) {
        StoreU8(base, notices + (kRowItems + 8 * row + count), static_cast<uint8_t>(k));
        StoreU32(base, count_word, count + 1);
      }
      StoreU8(base, item, (x & 0x2) ? (x | 0x1) : (x & ~0x1));
    }
  }
}
