// The player list object of the online set-up menus: the mode's scaled player count, the mode
// flag, the rows of the list (all regions, each region that occurs, then one row per player,
// as parallel arrays of texts and numbers) and the ten slot numbers.
#include <cstdint>

#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;

namespace {

constexpr uint32_t kSetupService = 22;
constexpr uint32_t kSettingsMode = 0;
constexpr uint32_t kSettingsCount = 16;

constexpr uint32_t kMaxPlayers = 50;
constexpr uint32_t kRegionRows = 4;  // all regions and the regions 0 to 2
constexpr uint32_t kMaxRows = kRegionRows + kMaxPlayers;
constexpr uint32_t kSlotCount = 10;
constexpr uint32_t kRegionCodes = 3;  // code 3 is no region of its own

constexpr uint32_t kPlayerListNames = 0x825F63D0;
constexpr uint32_t kPlayerListCapacity = 5;
constexpr uint32_t kAllRegionsText = 0x8202E2FC;
constexpr uint32_t kRegionTexts[kRegionCodes] = {0x8202E2E4, 0x8202E2C8, 0x8202E2B0};
constexpr uint32_t kRowFormat = 0x8202E2AC;
constexpr uint32_t kNameDecoder = 0x8287B690;

constexpr uint32_t kPlayerTextSize = 64;
constexpr uint32_t kRowTextSize = 32;

// The mode's count scaled: twice for mode 1, five times for modes 3 and 5.
int32_t ScaledCount(uint32_t mode, int32_t count) {
  if (mode == 1) return static_cast<int32_t>(2u * static_cast<uint32_t>(count));
  if (mode == 3 || mode == 5) return static_cast<int32_t>(5u * static_cast<uint32_t>(count));
  return count;
}

uint32_t SetupRecord(const uint8_t* base) {
  return LoadU32(base, front_end_services::ServiceDataSlotOf(kSetupService));
}

uint32_t Settings(PPCContext& ctx, uint8_t* base) {
  return Call(ctx, base, sub_821E7828, SetupRecord(base)).u32();
}

}  // namespace

// r3 = 50 packed player names (the list ends at the first 0), r4 = 50 second packed values, r5
// = ten slot numbers; r3 = the object, or 0 (also without a set-up record, touching nothing).
PPC_FUNC_IMPL(__imp__sub_821B6260) {
  if (SetupRecord(base) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t names = ctx.r3.u32;
  const uint32_t seconds = ctx.r4.u32;
  const uint32_t slots = ctx.r5.u32;
  rex::ppc::GuestStackFrame frame(ctx, base,
                                  kPlayerTextSize + kRowTextSize + 4 * (2 * kMaxRows + kSlotCount));
  const uint32_t player_text = frame.local();
  const uint32_t row_text = player_text + kPlayerTextSize;
  const uint32_t texts = row_text + kRowTextSize;
  const uint32_t numbers = texts + 4 * kMaxRows;
  const uint32_t slot_values = numbers + 4 * kMaxRows;

  const uint32_t object = NewScriptObject(ctx, base, kPlayerListCapacity);
  const uint32_t mode = LoadU32(base, Settings(ctx, base) + kSettingsMode);
  const uint8_t flag = (mode == 2 || mode == 3 || mode == 4) ? 1 : 0;

  uint32_t players = 0;
  while (players < kMaxPlayers && rex::LoadU64(base, names + 8 * players) != 0) ++players;
  auto region = [&](uint32_t j) {
    return Call(ctx, base, sub_822D2BE0, kNameDecoder, rex::LoadU64(base, names + 8 * j)).u32();
  };
  bool occurs[kRegionCodes] = {false, false, false};
  for (uint32_t j = 0; j < players; ++j) {
    const uint32_t code = region(j);
    if (code < kRegionCodes) occurs[code] = true;
  }

  uint32_t rows = 0;
  auto add_row = [&](uint32_t text_value, int32_t number) {
    rex::StoreU32(base, texts + 4 * rows, text_value);
    rex::StoreU32(base, numbers + 4 * rows, NewInteger(ctx, base, number));
    ++rows;
  };
  add_row(NewStringValue(ctx, base, kAllRegionsText), -1);
  for (uint32_t code = 0; code < kRegionCodes; ++code) {
    if (occurs[code]) {
      add_row(NewStringValue(ctx, base, kRegionTexts[code]), static_cast<int32_t>(code));
    }
  }

  int32_t number = -1;
  for (uint32_t j = 0; j < players; ++j) {
    if (flag) {
      Call(ctx, base, sub_82104A80, 0u, rex::LoadU64(base, seconds + 8 * j), player_text);
    } else {
      Call(ctx, base, sub_82104AF8, 0u, rex::LoadU64(base, names + 8 * j), player_text);
    }
    // The row text is cut to its buffer.
    Call(ctx, base, sub_8259DA78, row_text, kRowTextSize - 1, kRowFormat, player_text);
    rex::StoreU8(base, row_text + kRowTextSize - 1, 0);
    const uint32_t text_value = NewStringValue(ctx, base, row_text);
    const uint32_t code = region(j);
    if (code < kRegionCodes) number = static_cast<int32_t>(code);
    add_row(text_value, number);
  }

  for (uint32_t i = 0; i < kSlotCount; ++i) {
    rex::StoreU32(base, slot_values + 4 * i,
                  NewInteger(ctx, base, static_cast<int32_t>(LoadU32(base, slots + 4 * i))));
  }
  const uint32_t text_array = Call(ctx, base, sub_8245DA80, rows, texts).u32();
  const uint32_t number_array = Call(ctx, base, sub_8245DA80, rows, numbers).u32();
  const uint32_t slot_array = Call(ctx, base, sub_8245DA80, kSlotCount, slot_values).u32();

  const uint32_t settings = Settings(ctx, base);
  const int32_t count = ScaledCount(LoadU32(base, settings + kSettingsMode),
                                    static_cast<int32_t>(LoadU32(base, settings + kSettingsCount)));
  const uint32_t values[kPlayerListCapacity] = {NewInteger(ctx, base, count),
                                                NewBoolean(ctx, base, flag), text_array,
                                                number_array, slot_array};
  for (uint32_t k = 0; k < kPlayerListCapacity; ++k)
    SetMemberByTable(ctx, base, object, kPlayerListNames, k, values[k]);
  ctx.r3.u64 = object;
}
