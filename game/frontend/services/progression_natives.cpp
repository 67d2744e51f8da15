// Progression natives: the current level of the player's progression as an object (the shown
// level's name and number, the points and the progress figure towards the next level) and the
// three components of a level from the image's level component table.
#include <cstdint>

#include "game/core/utilities/progress_records.h"
#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadF32;
using rex::LoadU32;
using rex::LoadU8;
using rex::ppc::Call;

namespace {

// The eleven level entries the menu list routine fills: a points threshold and a 64-byte name.
constexpr uint32_t kLevelCount = 11;
constexpr uint32_t kLevelEntrySize = 68;
constexpr uint32_t kLevelName = 4;
constexpr uint32_t kTopLevelIndex = 9;  // above it there is no next threshold

// Flag byte A, and flag byte B at +28 of the record of front-end service 3: together they ask
// for the previous level to be shown.
constexpr uint32_t kPreviousLevelFlag = 0x828215C4;
constexpr uint32_t kFrontEndService = 3;
constexpr uint32_t kShownLevelHeld = 28;

constexpr uint32_t kProgressScale = 0x8200ED80;     // K1: progress per level
constexpr uint32_t kTopLevelProgress = 0x82000B34;  // K2

constexpr uint32_t kProgressionNames = 0x825F62B0;  // five name addresses
constexpr uint32_t kProgressionCapacity = 5;

// Three bytes per level, entry L - 1 for level L; the table has room for twelve entries.
constexpr uint32_t kLevelComponents = 0x825F628C;
constexpr uint32_t kLevelComponentEntries = 12;
constexpr uint32_t kComponentNames[3] = {0x8202E29C, 0x8202E294, 0x8202E28C};

bool IsLevelIndex(int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < kLevelCount;
}

// The LevelComponentObject of table entry n: three IntegerValues named by the image's three
// component names. An entry outside the table gives components of 0.
uint32_t LevelComponents(PPCContext& ctx, uint8_t* base, int32_t n) {
  uint8_t components[3] = {0, 0, 0};
  if (n >= 0 && static_cast<uint32_t>(n) < kLevelComponentEntries) {
    for (uint32_t i = 0; i < 3; ++i) components[i] = LoadU8(base, kLevelComponents + 3 * n + i);
  }
  const uint32_t object = NewScriptObject(ctx, base, 3);
  uint32_t values[3];
  for (uint32_t i = 0; i < 3; ++i) values[i] = NewInteger(ctx, base, components[i]);
  for (uint32_t i = 0; i < 3; ++i) SetMember(ctx, base, object, kComponentNames[i], values[i]);
  return object;
}

}  // namespace

// The current level: r3 = the ProgressionObject, or 0.
PPC_FUNC_IMPL(__imp__sub_821AE438) {
  rex::ppc::GuestStackFrame frame(ctx, base, kLevelCount * kLevelEntrySize + 16);
  const uint32_t levels = frame.local();
  // Its first argument is not used.
  Call(ctx, base, sub_821FD0C0, 0u, levels);
  const uint32_t progress = progress::kProgressState.address();
  const int32_t level = Call(ctx, base, sub_820FBE68, progress).s32();
  const int32_t points = Call(ctx, base, sub_820FBE60, progress).s32();
  const int32_t current = level - 1;

  const uint32_t held =
      LoadU32(base, front_end_services::ServiceDataSlotOf(kFrontEndService)) + kShownLevelHeld;
  const bool previous = LoadU8(base, kPreviousLevelFlag) != 0 && LoadU8(base, held) == 0;
  const int32_t shown_level = previous ? level - 1 : level;
  const int32_t shown = shown_level - 1;
  auto threshold = [&](int32_t index) {
    return static_cast<int32_t>(LoadU32(base, levels + kLevelEntrySize * index));
  };

  float figure;
  if (current > static_cast<int32_t>(kTopLevelIndex)) {
    figure = LoadF32(base, kTopLevelProgress);
  } else {
    // A level number below 1 has no thresholds to read: it counts as no progress within it.
    int32_t within = 0;
    if (current >= 0) {
      const int32_t from = threshold(current);
      const int32_t to = threshold(current + 1);
      within = rex::ppc::DivS32(
          static_cast<int32_t>(static_cast<uint32_t>(points) - static_cast<uint32_t>(from)),
          static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from)));
    }
    const int32_t sum =
        static_cast<int32_t>(static_cast<uint32_t>(current) + static_cast<uint32_t>(within));
    figure = static_cast<float>(sum) * LoadF32(base, kProgressScale);
  }

  const uint32_t object = NewScriptObject(ctx, base, kProgressionCapacity);
  // A level outside the eleven entries has no name: the empty text stands for it.
  const uint32_t name_text = frame.local(kLevelCount * kLevelEntrySize);
  rex::StoreU8(base, name_text, 0);
  const uint32_t name = NewStringValue(
      ctx, base, IsLevelIndex(shown) ? levels + kLevelEntrySize * shown + kLevelName : name_text);
  const uint32_t values[kProgressionCapacity] = {
      name,
      NewInteger(ctx, base, shown_level),
      NewInteger(ctx, base, points),
      NewInteger(ctx, base, 0),
      NewFloat(ctx, base, figure),
  };
  for (uint32_t k = 0; k < kProgressionCapacity; ++k)
    SetMemberByTable(ctx, base, object, kProgressionNames, k, values[k]);
  ctx.r3.u64 = object;
}

// The components of a level: argument 1 = the entry index n; r3 = the LevelComponentObject, or
// 0. An index outside the table gives components of 0.
PPC_FUNC_IMPL(__imp__sub_821AF020) {
  ctx.r3.u64 = LevelComponents(ctx, base, IntegerArgument(ctx, base, 1));
}

// The components of the current level (entry L - 1).
PPC_FUNC_IMPL(__imp__sub_821AEB68) {
  const int32_t level = Call(ctx, base, sub_820FBE68, progress::kProgressState.address()).s32();
  ctx.r3.u64 = LevelComponents(ctx, base, static_cast<int32_t>(static_cast<uint32_t>(level) - 1u));
}
