// Route sections: each racer's section times, the pace tables per section and column, the two
// bounded pace ratios of the current section and the racer's limit built from them.
#include "game/world/racers/route_sections.h"

#include <cmath>

#include "game/core/main_game_object.h"
#include "game/image_constants.h"
#include "game/world/racers/player_record.h"
#include "game/world/racers/race_world_tuning.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

// Scale factors of the pace tables.
constexpr uint32_t kScaleDefault = 0x8200D098;
constexpr uint32_t kScaleA3 = 0x8200D778;
constexpr uint32_t kScaleB3 = 0x8200D82C;
constexpr uint32_t kFlatPaceB = 0x8200F9D4;  // table B's cells in mode 2
// Ratio constants.
constexpr uint32_t kAdjustmentCap = 0x8200F9A4;
constexpr uint32_t kAdjustmentFloor = 0x8200F9DC;
constexpr uint32_t kDivisorFloor = 0x8200F9D8;
constexpr uint32_t kCappedAdjustment = 0x8200F9E8;  // f64
constexpr uint32_t kFloorAdjustment = 0x8200F9E0;   // f64
// Limit constants.
constexpr uint32_t kFollowMargin = 0x8200F9F0;
constexpr uint32_t kExtraLimitScale = 0x8200D6D0;
constexpr uint32_t kLimitFactorFloor = 0x8200F9C0;  // f64

SectionTableRef Table(const uint8_t* base) {
  return SectionTableRef(LoadU32(base, kRouteSectionTableWord));
}
uint32_t Section(SectionTableRef table, uint32_t i, uint32_t field) {
  return table + field + kSectionStride * i;
}
float Tuning(const uint8_t* base, const Field<RaceWorldTuning, float>& field) {
  return field.Load(base, kRaceWorldTuning);
}

// The pace tables' column count: slot 7 of the current game mode.
uint32_t ColumnCount(PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
  return ppc::CallVirtualSlot(ctx, base, mode, 7).u32();
}

// The ratio of the current section's length to its pace-table cell (with the adjustment
// added), kept within the tuning bounds; `fallback` when there is no such section.
double BoundedRatio(PPCContext& ctx, uint8_t* base, RaceBlockRef block, uint32_t table_offset,
                    float fallback) {
  const SectionTableRef table = Table(base);
  const int32_t row = kPaceRow.Load(base, block);
  if (!table || row < 0) return fallback;
  const int32_t count = static_cast<int32_t>(kSectionCount.Load(base, table));
  if (count == 0) return fallback;
  const int32_t k = row < count - 1 ? row : count - 1;
  const float length = LoadF32(base, Section(table, k, kSectionLength));
  if (length == LoadF32(base, image::kZeroFloat)) return fallback;

  int32_t column = 0;
  if (ColumnCount(ctx, base) != 0) {
    column = kPaceColumn.Load(base, kBlockOwner.Load(base, block));
    if (column < 1) column = 0;
    if (column > 7) column = 7;
  }
  const float x = kPaceAdjustment.Load(base, block);
  double a = x;
  if (static_cast<float>(x - LoadF32(base, kAdjustmentCap)) >= 0.0f) {
    a = LoadF64(base, kCappedAdjustment);
  }
  const double b = static_cast<float>(a - LoadF32(base, kAdjustmentFloor)) >= 0.0f
                       ? a
                       : LoadF64(base, kFloorAdjustment);
  const float cell = LoadF32(base, block + table_offset + kPaceRowStride * k + 4 * column);
  float s = static_cast<float>(b + cell);
  const float floor = LoadF32(base, kDivisorFloor);
  if (s < floor) s = floor;
  float r = length / s;
  const float high = Tuning(base, kPaceRatioHigh);
  if (r - high >= 0.0f) r = high;
  const float low = Tuning(base, kPaceRatioLow);
  if (!(r - low >= 0.0f)) r = low;
  return r;
}

}  // namespace

// Records the racer's section time when it crosses the next section boundary; searches for
// that boundary afresh when none is known, or the racer jumped or ran backwards.
// r3 = player record.
PPC_FUNC_IMPL(__imp__sub_820A79C0) {
  const PlayerRef player(ctx.r3.u32);
  const SectionTableRef table = Table(base);
  if (!table || kSectionCount.Load(base, table) == 0) return;
  const uint32_t count = kSectionCount.Load(base, table);
  int32_t previous = kPreviousRouteNode.Load(base, player);
  const uint16_t node = kRouteNode.Load(base, player);
  if (previous > node) previous -= static_cast<int32_t>(kRouteLength.Load(base, table));
  const int32_t step = std::abs(previous - static_cast<int32_t>(node));

  const int8_t next = kNextSection.Load(base, player);
  bool found;
  if (next == -1 || step > 1) {
    for (uint32_t i = 0; i < count; ++i) {
      if (LoadU16(base, Section(table, i, kSectionBoundaryNode)) < node) {
        kNextSection.Store(base, player, static_cast<int8_t>(i));
      }
    }
    found = kNextSection.Load(base, player) != -1;
  } else {
    found = LoadU16(base, Section(table, next, kSectionBoundaryNode)) == node;
  }
  if (found) {
    const uint32_t index = static_cast<uint8_t>(kNextSection.Load(base, player));
    const float clock = kRacerClock.Load(base, player);
    StoreF32(base, player + kSectionTimes + 4 * index,
             clock - kClockAtLastBoundary.Load(base, player));
    kClockAtLastBoundary.Store(base, player, clock);
    kNextSection.Store(base, player,
                       static_cast<int8_t>((index + 1) % kSectionCount.Load(base, table)));
  }
  kPreviousRouteNode.Store(base, player, node);
}

// Fills the racer's two pace tables per section and column: flat values (mode 2), the section
// length over the ratio bounds (mode 1), or the section's start-to-end values shaped by the
// racer slot's two curves and scaled (modes 0 and 3 and others).
// r3 = race block, r4 = mode.
PPC_FUNC_IMPL(__imp__sub_820A7F88) {
  const RaceBlockRef block(ctx.r3.u32);
  const uint32_t mode = ctx.r4.u32;
  uint32_t scale_a = kScaleDefault, scale_b = kScaleDefault;
  if (mode == 0) {
    scale_a = scale_b = image::kOneFloat;
  } else if (mode == 3) {
    scale_a = kScaleA3;
    scale_b = kScaleB3;
  }
  const PlayerRef owner = kBlockOwner.Load(base, block);
  const int8_t slot = kRacerSlot.Load(base, owner);
  const uint32_t slot_record =
      LoadU32(base, kRacerSlotRecordsWord) + static_cast<uint32_t>(kRacerSlotRecordSize * slot);
  int32_t columns = static_cast<int32_t>(ColumnCount(ctx, base));
  if (columns == 0) columns = 1;
  if (!Table(base) || columns < 1) return;

  for (int32_t j = 0; j < columns; ++j) {
    for (uint32_t i = 0; i < kSectionCount.Load(base, Table(base)); ++i) {
      const SectionTableRef table = Table(base);
      const uint32_t count = kSectionCount.Load(base, table);
      const uint32_t cell_a = block + kPaceTableA + kPaceRowStride * i + 4 * j;
      const uint32_t cell_b = block + kPaceTableB + kPaceRowStride * i + 4 * j;
      const float length = LoadF32(base, Section(table, i, kSectionLength));
      if (mode == 2) {
        StoreF32(base, cell_a, LoadF32(base, image::kZeroFloat));
        StoreF32(base, cell_b, LoadF32(base, kFlatPaceB));
      } else if (mode == 1) {
        StoreF32(base, cell_a, length / Tuning(base, kPaceRatioHigh));
        StoreF32(base, cell_b, length / Tuning(base, kPaceRatioLow));
      } else {
        // q runs from 0 to 15 over the whole table.
        const uint32_t q = (16 * (i + j * count)) / (count * static_cast<uint32_t>(columns));
        const float start = LoadF32(base, Section(table, i, kSectionStartValue));
        const float span = LoadF32(base, Section(table, i, kSectionEndValue)) - start;
        const float a = start + span * LoadF32(base, slot_record + kSlotCurveA + 4 * q);
        const float b = start + span * LoadF32(base, slot_record + kSlotCurveB + 4 * q);
        StoreF32(base, cell_a, a * LoadF32(base, scale_a));
        StoreF32(base, cell_b, b * LoadF32(base, scale_b));
      }
    }
  }
}

// The pace ratio of the current section from table B. r3 = race block.
PPC_FUNC_IMPL(__imp__sub_820A8188) {
  const RaceBlockRef block(ctx.r3.u32);
  ctx.f1.f64 = BoundedRatio(ctx, base, block, kPaceTableB, Tuning(base, kPaceRatioLow));
}

// The pace ratio of the current section from table A. r3 = race block.
PPC_FUNC_IMPL(__imp__sub_820A8300) {
  const RaceBlockRef block(ctx.r3.u32);
  ctx.f1.f64 = BoundedRatio(ctx, base, block, kPaceTableA, Tuning(base, kPaceRatioHigh));
}

// The racer's current limit: one of the two ratios by the simulation object's state, or, while
// following, the followed racer's speed value less a margin (at least table B's ratio).
// r3 = race block.
PPC_FUNC_IMPL(__imp__sub_820A8528) {
  const RaceBlockRef block(ctx.r3.u32);
  const float ratio_b = ppc::Call(ctx, base, sub_820A8188, block).f32();
  const float ratio_a = ppc::Call(ctx, base, sub_820A8300, block).f32();
  const auto sim = kSimulationObject.Load(base, kBlockOwner.Load(base, block));
  const uint8_t follow = sim ? kSimFollowFlag.Load(base, sim) : 0;
  float result;
  if (follow == 0) {
    result = (sim && kSimState.Load(base, sim) == 2) ? ratio_b : ratio_a;
  } else if (kFollowLimit.Load(base, block) == 0) {
    result = Tuning(base, kPaceRatioHigh);
  } else {
    const PlayerRef other = ppc::Call(ctx, base, sub_822337D0, sim).ref<PlayerRecord>();
    const auto other_sim = kSimulationObject.Load(base, other);
    const float d = kSimSpeedValue.Load(base, other_sim) - LoadF32(base, kFollowMargin);
    result = (d - ratio_b >= 0.0f) ? d : ratio_b;
  }
  kCurrentLimit.Store(base, block, result);
}

// A value limited for the racer: scaled down by the racer's input, raised by the lower ratio
// bound, scaled on request, then no more than the value itself or the current limit.
// r3 = race block, f1 = value.
PPC_FUNC_IMPL(__imp__sub_820A8478) {
  const RaceBlockRef block(ctx.r3.u32);
  const float u = static_cast<float>(ctx.f1.f64);
  const auto sim = kSimulationObject.Load(base, kBlockOwner.Load(base, block));
  const float g = std::fabs(kLimitInput.Load(base, block)) / Tuning(base, kLimitInputRange);
  const float h = LoadF32(base, image::kOneFloat) - g;
  const double m = h <= 0.0f ? LoadF64(base, kLimitFactorFloor) : h;
  const int32_t drive_mode = kSimDriveMode.Load(base, sim);
  float y = (drive_mode == 1 || drive_mode == 2) ? u : static_cast<float>(m * u);
  y = y + Tuning(base, kPaceRatioLow);
  if (kExtraLimit.Load(base, block) != 0) y = y * LoadF32(base, kExtraLimitScale);
  if (y - u >= 0.0f) y = u;
  const float limit = kCurrentLimit.Load(base, block);
  if (y - limit >= 0.0f) y = limit;
  ctx.f1.f64 = y;
}
