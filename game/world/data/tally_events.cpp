// Race events counted into a player's tally record (one caused by a race object, one of a fixed
// value at a position) and the projection of the queued items to the screen.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/player_tally.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_tally;

namespace {

constexpr uint32_t kEventValues = 0x82AF8C90;
constexpr uint32_t kHeightScale = 0x82044E78;
constexpr uint32_t kModeObjectWord = 0x828BA538;
constexpr uint32_t kModeAnswerMethod = 432;
constexpr uint32_t kStatistics = 0x826B2160;
constexpr uint32_t kExcluded = 3;
constexpr int32_t kFixedValue = 100;
constexpr uint32_t kViewObjectWord = 0x82923DF4;
constexpr uint32_t kFallbackX = 0x820451A8, kFallbackY = 0x8200F970;

race_world::PlayerRef Player(uint32_t slot) {
  return race_world::PlayerRef(race_world::kPlayerRecords + race_world::kPlayerRecordSize * slot);
}

// Whether the mode handler lets events drive the tally's timer and stages.
bool TimerStepWanted(PPCContext& ctx, uint8_t* base) {
  const uint32_t handler = LoadU32(base, LoadU32(base, kModeObjectWord) + 4);
  const uint32_t answer = ppc::CallVirtualOffset(ctx, base, handler, kModeAnswerMethod).u32();
  return LoadU8(base, answer + 64) != 0;
}

}  // namespace

// r3 = tally records, r4 = slot, r5 = race object: the object's event counted and, while object
// events are on, queued at the object's raised position with its kind's value.
PPC_FUNC_IMPL(__imp__sub_8232EE60) {
  const uint32_t array = ctx.r3.u32, slot = ctx.r4.u32, object = ctx.r5.u32;
  if (race_world::kEventExclusion.Load(base, Player(slot)) == kExcluded) return;
  const TallyRef t = TallyAt(array, slot);
  kObjectEvents.Store(base, t, kObjectEvents.Load(base, t) + 1);
  if (kObjectEventsOff.Load(base, t) == 0) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t point = frame.local();
  const uint32_t at = LoadU32(base, object + 516) + 48;
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, point + w, LoadU32(base, at + w));
  const uint32_t model = LoadU32(base, LoadU32(base, object + 2660) + 128);
  StoreF32(base, point + 4,
           std::fmaf(LoadF32(base, model + 7476), LoadF32(base, kHeightScale),
                     LoadF32(base, point + 4)));
  const int32_t value =
      static_cast<int32_t>(LoadU32(base, kEventValues + 4 * LoadU8(base, object + 490)));
  ppc::Call(ctx, base, sub_82324D58, array, slot, value, kMultiplier.Load(base, t), point);
  if (TimerStepWanted(ctx, base)) ppc::Call(ctx, base, sub_82325028, array, slot, value);
  ppc::Call(ctx, base, sub_820B02A8, kStatistics, slot, uint32_t(LoadU8(base, object + 487)),
            value);
}

// r3 = tally records, r4 = slot, r5 = position: an event of the fixed value queued there.
PPC_FUNC_IMPL(__imp__sub_8232F0E0) {
  const uint32_t array = ctx.r3.u32, slot = ctx.r4.u32, position = ctx.r5.u32;
  const race_world::PlayerRef player = Player(slot);
  if (race_world::kEventExclusion.Load(base, player) == kExcluded ||
      race_world::kStampsSuppressed.Load(base, player) == 0) {
    return;
  }
  const TallyRef t = TallyAt(array, slot);
  ppc::Call(ctx, base, sub_82324D58, array, slot, kFixedValue, kMultiplier.Load(base, t), position);
  if (TimerStepWanted(ctx, base)) ppc::Call(ctx, base, sub_82325028, array, slot, kFixedValue);
  ppc::Call(ctx, base, sub_820B0268, kStatistics, slot, kFixedValue);
}

// r3 = tally records, r4 = slot: the queued items projected to the screen and handed on as shown
// items; the queue emptied.
PPC_FUNC_IMPL(__imp__sub_82325200) {
  const uint32_t array = ctx.r3.u32, slot = ctx.r4.u32;
  const TallyRef t = TallyAt(array, slot);
  const uint32_t view = LoadU32(base, kViewObjectWord);
  float m[16];
  for (uint32_t i = 0; i < 16; ++i) m[i] = LoadF32(base, view + 4 * i);
  const float w = static_cast<float>(static_cast<int32_t>(LoadU32(base, view + 120)));
  const float h = static_cast<float>(static_cast<int32_t>(LoadU32(base, view + 124)));
  const float zmin = LoadF32(base, view + 132);
  const float k1 = LoadF32(base, image::kOneFloat);
  const float fallback_x = LoadF32(base, kFallbackX) * w,
              fallback_y = LoadF32(base, kFallbackY) * h;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t screen = frame.local();
  // The queue holds ten items.
  for (int32_t k = 0; k < kQueuedCount.Load(base, t) && k < int32_t(kTallyItems); ++k) {
    const uint32_t p = t + kQueuedPositions + 16 * uint32_t(k);
    const float x = LoadF32(base, p), y = LoadF32(base, p + 4), z = LoadF32(base, p + 8);
    const float sx = ((m[12] + m[0] * x) + m[4] * y) + m[8] * z;
    const float sy = ((m[13] + m[1] * x) + m[5] * y) + m[9] * z;
    const float sz = ((m[14] + m[2] * x) + m[6] * y) + m[10] * z;
    float px = fallback_x, py = fallback_y;
    if (sz >= zmin) {
      float i = 1.0f / sz;
      for (int n = 0; n < 2; ++n) i = i * (k1 - (sz * i - k1));
      px = sx * (w * i);
      py = sy * (h * i);
    }
    if (slot == 1) py = py + h;
    StoreF32(base, screen, px);
    StoreF32(base, screen + 4, py);
    ppc::Call(ctx, base, sub_82324E98, array, slot,
              LoadU32(base, t + kQueuedValues + 4 * uint32_t(k)),
              LoadU32(base, t + kQueuedMultipliers + 4 * uint32_t(k)), screen);
  }
  kQueuedCount.Store(base, t, 0);
}
