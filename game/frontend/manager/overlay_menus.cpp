// The game-drawn overlay menus of the front end: their input handlers (list, option rows,
// yes/no, notice, event choice and custom game), the finish that reports the answer to the
// online flow, their drawing, and the opening of the event choice and custom-game overlays.
#include <algorithm>
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/game_setup.h"
#include "game/frontend/manager/manager_internal.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_manager;
using rex::ppc::Call;

namespace {

using Host = rex::GuestRef<OverlayMenuHost>;

constexpr uint32_t kControllers = 0x82846670;
constexpr uint32_t kLeft = 0, kRight = 1, kUp = 2, kDown = 3, kAccept = 6, kBack = 8;
constexpr uint32_t kOnlineFlow = kComponentRegistry;  // the online-flow object
constexpr uint32_t kAcceptWords = 0x82037A70, kAcceptIndex = 0x825F7A58;

// Option-rows records.
constexpr uint32_t kRowsArray = 12, kRowSelected = 16, kRowCount = 18, kRowsRestricted = 28;
constexpr uint32_t kRowSize = 12, kRowLabel = 0, kRowOptions = 4, kRowOption = 8,
                   kRowOptionCount = 10;
constexpr uint32_t kRowsOverlay = 0x825F7A60;
constexpr uint32_t kOverlayEntryA = 0x825F7A40;

// Event choice.
constexpr uint32_t kEventRows = 0x82A52CE0;
constexpr uint32_t kEventMirrors = 0x82A53238;  // u32 per row
constexpr uint32_t kEventTables[3] = {0x82036DB0, 0x82036DC8, 0x82036DE0};
constexpr uint32_t kOfferedIds = 0x82879690;        // `MainGameObject` +0x330B0
constexpr uint32_t kSessionEventWord = 0x82A52F78;  // `GameSetup` +552
constexpr uint32_t kFixedNames[3] = {0x82037C38, 0x82037C28, 0x82037C18};
constexpr uint32_t kOwnershipRecord = 0x8281FA78;
constexpr uint32_t kStatusTexts = 0x82037098;
constexpr uint32_t kStatusA = 0x82A53080, kStatusB = 0x82A530A0, kStatusSize = 32;
constexpr uint32_t kChosenId = 8, kChosenVariant = 16, kNotOffered = 20, kDiffers = 21,
                   kRestricted = 22, kCursorId = 24;

// Custom game.
constexpr uint32_t kCustomRows = 0x82A53168;
constexpr uint32_t kSettings = 0x825F78D4;  // W
constexpr uint32_t kRow4Label = 0x820352A8, kRow4Options = 0x82037340, kRow4Count = 36;
constexpr uint32_t kGameModeWord = 0x825F7A70;
constexpr uint32_t kQuitByte = main_game::kMainGameObject + 474621;
constexpr uint32_t kCustomTables[4] = {0x820370A0, 0x82037100, 0x82037130, 0x82037178};
constexpr uint32_t kTrackIds = 0x8287B690;  // `MainGameObject` +217264
constexpr uint32_t kReplayByte = 0x825E80D4;
constexpr uint32_t kVariantWords = 0x82037884;

// Drawing.
constexpr uint32_t kLayoutX = 0x82037AB8, kLayoutY = 0x82037ABC;
constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kNormalColour = 0x825F7B00, kFontWord = 0x82825BEC;
constexpr uint32_t kCountdownUnits = 48;
constexpr uint32_t kBackdropColour = 0x825F7B20, kBackdropRecord = 0x82A53270;
constexpr uint32_t kRemaining = 0x82A5C698, kEmphasisThreshold = 0x82037AD4,
                   kEmphasisFactor = 0x8201105C;
constexpr uint32_t kNumberFormat = 0x82013424, kPlayerFormat = 0x820117B4;
constexpr uint32_t kPlayerCount = 0x82A668B8, kPlayerList = 0x82A66898;
constexpr uint32_t kPlayerDefault = 0x8201362C, kPlayerNames = 0x82A5C648;

bool Pressed(PPCContext& ctx, uint8_t* base, uint32_t button) {
  return Call(ctx, base, sub_821154B0, kControllers, button, -1).u8() != 0;
}

void Finish(PPCContext& ctx, uint8_t* base, uint32_t answer) {
  Call(ctx, base, sub_821FEC30, kOverlayHost, answer);
}

uint16_t Option(const uint8_t* base, uint32_t rows, uint32_t r) {
  return rex::LoadU16(base, rows + kRowSize * r + kRowOption);
}

bool Offered(PPCContext& ctx, uint8_t* base, uint64_t id) {
  return Call(ctx, base, sub_822D2568, kOfferedIds, id).u32() != 0;
}
bool Allowed(PPCContext& ctx, uint8_t* base, uint64_t id) {
  return Call(ctx, base, sub_822D2710, kOfferedIds, id).u32() != 0;
}

uint64_t TableEntry(const uint8_t* base, uint32_t table, uint32_t index) {
  return rex::LoadU64(base, table + 8 * index);
}

uint32_t Mirror(const uint8_t* base, uint32_t row) {
  return rex::LoadU32(base, kEventMirrors + 4 * row);
}

bool ComposeEventId(PPCContext& ctx, uint8_t* base, uint32_t obj) {
  const uint64_t id = TableEntry(base, kEventTables[0], Option(base, kEventRows, 1)) +
                      TableEntry(base, kEventTables[1], Option(base, kEventRows, 2)) +
                      TableEntry(base, kEventTables[2], Option(base, kEventRows, 3));
  rex::StoreU64(base, obj + kCursorId, id);
  const bool restricted = rex::LoadU8(base, obj + kRestricted) != 0;
  for (uint32_t r = restricted ? 1 : 0; r <= 4; ++r)
    rex::StoreU32(base, kEventMirrors + 4 * r, Option(base, kEventRows, r));
  if (restricted && !Offered(ctx, base, id)) {
    rex::StoreU32(base, kEventMirrors + 12, Option(base, kEventRows, 3) - 1u);
    return false;
  }
  return true;
}

void SetDiffersFlag(PPCContext& ctx, uint8_t* base, uint32_t obj) {
  rex::StoreU8(base, obj + kDiffers, 0);
  if (rex::LoadU8(base, obj + kRestricted) != 0) return;
  const uint32_t record = rex::LoadU32(base, kSessionEventWord);
  if (record == 0) return;
  const uint64_t id = rex::LoadU64(base, obj + kCursorId);
  const uint64_t record_id = rex::LoadU64(base, record);
  const uint32_t count = rex::LoadU32(base, record + 12);
  const uint32_t kind = rex::LoadU32(base, record + 16);
  bool differs = false;
  if (record_id != 0) {
    differs = record_id != id;
  } else if (count != 0 && count != Mirror(base, 2) + 1) {
    differs = true;
  } else if (kind != 8) {
    differs = Call(ctx, base, sub_822D2E00, kOfferedIds, id, kind).u32() != count;
  }
  if (differs) rex::StoreU8(base, obj + kDiffers, 1);
}

void SetNotOfferedFlag(PPCContext& ctx, uint8_t* base, uint32_t obj) {
  if (rex::LoadU8(base, obj + kRestricted) != 0) {
    rex::StoreU8(base, obj + kNotOffered, 0);
    return;
  }
  const uint64_t id = rex::LoadU64(base, obj + kCursorId);
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t name = frame.local(0);
  Call(ctx, base, sub_82347540, id, name);
  for (uint32_t fixed : kFixedNames) {
    if (Call(ctx, base, sub_8259CCE0, name, fixed).s32() == 0) {
      rex::StoreU8(base, obj + kNotOffered, 0);
      return;
    }
  }
  const uint32_t record = rex::LoadU32(base, kSessionEventWord);
  const bool no_session_event = record == 0 || rex::LoadU64(base, record) == 0;
  const bool owned = Call(ctx, base, sub_820FCA90, kOwnershipRecord, id).u32() != 0;
  rex::StoreU8(base, obj + kNotOffered, !owned && no_session_event ? 1 : 0);
}

void WriteStatus(PPCContext& ctx, uint8_t* base, uint32_t to, bool flag) {
  const uint32_t format = rex::LoadU32(base, kStatusTexts + (flag ? 0 : 4));
  Call(ctx, base, sub_8259DA78, to, kStatusSize, format);
}

}  // namespace

// Finish: r3 = `OverlayMenuHost`, r4 = answer. The shown overlay is told (when there is one:
// a second finish in one frame finds none), the entries are cleared and the answer goes to the
// online flow.
PPC_FUNC_IMPL(__imp__sub_821FEC30) {
  const Host host(ctx.r3.u32);
  const uint32_t answer = ctx.r4.u32;
  if (const uint32_t shown = kShownOverlay.Load(base, host); shown != 0)
    rex::ppc::CallVirtualSlot(ctx, base, shown, 1, answer);
  kShownOverlay.Store(base, host, 0);
  for (uint32_t e = kFirstOverlayEntry.Load(base, host); e != 0;
       e = rex::LoadU32(base, e + kOverlayNext))
    if (rex::LoadU8(base, e + kOverlayActive) != 0) rex::StoreU8(base, e + kOverlayActive, 0);
  Call(ctx, base, sub_82203858, kOnlineFlow, answer, 0u);
}

// Accept-only overlay: r3 = overlay.
PPC_FUNC_IMPL(__imp__sub_821F96E0) {
  if (!Pressed(ctx, base, kAccept)) return;
  const uint32_t word = rex::LoadU32(base, kAcceptWords + 4 * rex::LoadU16(base, kAcceptIndex));
  Call(ctx, base, sub_82203858, kOnlineFlow, 2u, word);
}

// List overlay: r3 = overlay (+12 selection, +14 count).
PPC_FUNC_IMPL(__imp__sub_821F9A70) {
  const uint32_t obj = ctx.r3.u32;
  const uint16_t selected = rex::LoadU16(base, obj + 12), count = rex::LoadU16(base, obj + 14);
  if (Pressed(ctx, base, kUp) && selected > 0) {
    rex::StoreU16(base, obj + 12, selected - 1);
  } else if (Pressed(ctx, base, kDown) && selected + 1 < count) {
    rex::StoreU16(base, obj + 12, selected + 1);
  }
}

// Option-rows overlay: r3 = overlay. A vertical move wins; left and right change the selected
// row's option.
PPC_FUNC_IMPL(__imp__sub_821F9CA8) {
  const uint32_t obj = ctx.r3.u32;
  const uint16_t row = rex::LoadU16(base, obj + kRowSelected);
  const uint16_t rows = rex::LoadU16(base, obj + kRowCount);
  if (Pressed(ctx, base, kUp) && row > 0) {
    rex::StoreU16(base, obj + kRowSelected, row - 1);
    return;
  }
  if (Pressed(ctx, base, kDown) && row + 1 < rows) {
    rex::StoreU16(base, obj + kRowSelected, row + 1);
    return;
  }
  const uint32_t entry = rex::LoadU32(base, obj + kRowsArray) + kRowSize * row;
  const uint16_t option = rex::LoadU16(base, entry + kRowOption);
  if (Pressed(ctx, base, kLeft) && option > 0) {
    rex::StoreU16(base, entry + kRowOption, option - 1);
  } else if (Pressed(ctx, base, kRight) &&
             option + 1 < rex::LoadU16(base, entry + kRowOptionCount)) {
    rex::StoreU16(base, entry + kRowOption, option + 1);
  }
}

// Yes/no overlay: accept answers 0, back 1.
PPC_FUNC_IMPL(__imp__sub_82202998) {
  if (Pressed(ctx, base, kAccept))
    Finish(ctx, base, 0);
  else if (Pressed(ctx, base, kBack))
    Finish(ctx, base, 1);
}

// Notice overlay: r3 = overlay; either button answers 1.
PPC_FUNC_IMPL(__imp__sub_82202A18) {
  const uint32_t obj = ctx.r3.u32;
  if (Pressed(ctx, base, kAccept)) {
    rex::StoreU8(base, obj + 4, 0);
    Finish(ctx, base, 1);
  } else if (Pressed(ctx, base, kBack)) {
    Finish(ctx, base, 1);
  }
}

// Event choice steps: r3 = overlay.
PPC_FUNC_IMPL(__imp__sub_821F93A8) { ctx.r3.u64 = ComposeEventId(ctx, base, ctx.r3.u32) ? 1 : 0; }
PPC_FUNC_IMPL(__imp__sub_821F94E8) { SetDiffersFlag(ctx, base, ctx.r3.u32); }
PPC_FUNC_IMPL(__imp__sub_821F95D0) { SetNotOfferedFlag(ctx, base, ctx.r3.u32); }

// Event choice overlay: r3 = overlay.
PPC_FUNC_IMPL(__imp__sub_82202220) {
  const uint32_t obj = ctx.r3.u32;
  if (Call(ctx, base, sub_821F93A8, obj).u32() == 0) return;
  Call(ctx, base, sub_821F94E8, obj);
  Call(ctx, base, sub_821F95D0, obj);
  WriteStatus(ctx, base, kStatusA, rex::LoadU8(base, obj + kNotOffered) != 0);
  WriteStatus(ctx, base, kStatusB, rex::LoadU8(base, obj + kDiffers) != 0);
  const uint64_t id = rex::LoadU64(base, obj + kCursorId);
  if (rex::LoadU8(base, obj + kRestricted) != 0) {
    if (Offered(ctx, base, id) && Allowed(ctx, base, id)) {
      rex::StoreU64(base, obj + kChosenId, id);
      rex::StoreU32(base, obj + kChosenVariant, Mirror(base, 1));
    }
    return;
  }
  if (Pressed(ctx, base, kAccept)) {
    if (Offered(ctx, base, id) && Allowed(ctx, base, id) &&
        rex::LoadU8(base, obj + kNotOffered) == 0 && rex::LoadU8(base, obj + kDiffers) == 0) {
      rex::StoreU64(base, obj + kChosenId, id);
      rex::StoreU32(base, obj + kChosenVariant, Mirror(base, 4));
      Finish(ctx, base, 0);
    }
  } else if (Pressed(ctx, base, kBack)) {
    Finish(ctx, base, 1);
  }
}

// Custom-game overlay: r3 = the result record.
PPC_FUNC_IMPL(__imp__sub_822026E8) {
  const uint32_t result = ctx.r3.u32;
  auto w = [&](uint32_t r) { return rex::LoadU32(base, kSettings + 4 * r); };
  auto set_w = [&](uint32_t r, uint32_t v) { rex::StoreU32(base, kSettings + 4 * r, v); };
  const uint32_t row4 = kCustomRows + kRowSize * 4;
  const uint16_t row3_option = Option(base, kCustomRows, 3);
  rex::StoreU32(base, row4 + kRowLabel, kRow4Label);
  rex::StoreU32(base, row4 + kRowOptions, kRow4Options + 144 * row3_option);
  rex::StoreU16(base, row4 + kRowOptionCount, kRow4Count);
  set_w(3, row3_option);
  set_w(4, Option(base, kCustomRows, 4));
  if (!Pressed(ctx, base, kAccept)) return;
  const uint16_t mode = rex::LoadU16(base, kGameModeWord);
  if (mode == 10) rex::StoreU8(base, result + 34, 1);
  if (mode == 11) rex::StoreU8(base, result + 35, 1);
  if (rex::LoadU8(base, result + 35) != 0) {
    Finish(ctx, base, 2);
    rex::StoreU8(base, kQuitByte, 1);
    return;
  }
  for (uint32_t r = 0; r <= 8; ++r) set_w(r, Option(base, kCustomRows, r));
  set_w(13, Option(base, kCustomRows, 13));
  set_w(14, Option(base, kCustomRows, 14));
  Call(ctx, base, Option(base, kCustomRows, 14) != 0 ? sub_82108BF0 : sub_82108C00);
  if (w(0) == 0 && w(2) > 3) return;
  const uint64_t id1 =
      TableEntry(base, kCustomTables[0], w(1)) + TableEntry(base, kCustomTables[1], w(2));
  const uint64_t id2 =
      TableEntry(base, kCustomTables[2], w(3)) + TableEntry(base, kCustomTables[3], w(4));
  if (!(Offered(ctx, base, id2) && Allowed(ctx, base, id2) &&
        Call(ctx, base, sub_822D64E0, kTrackIds, id1).u32() != 0))
    return;
  rex::StoreU32(base, result + 4, w(0));
  if (w(0) == 3) return;
  rex::StoreU8(base, kReplayByte, w(13) == 1 ? 1 : 0);
  if (mode == 9) rex::StoreU8(base, result + 32, 1);
  rex::StoreU8(base, result + 33, w(7) == 0 ? 1 : 0);
  rex::StoreU64(base, result + 8, id1);
  rex::StoreU64(base, result + 16, id2);
  rex::StoreU32(base, result + 28, rex::LoadU32(base, kVariantWords + 4 * w(6)));
  rex::StoreU32(base, result + 24, w(5));
  rex::StoreU32(base, result + 36, w(8));
  Finish(ctx, base, 0);
}

// Backdrop: one full-screen quad in the tinted backdrop colour.
PPC_FUNC_IMPL(__imp__sub_821F9750) {
  rex::ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t colour = frame.local(0), rect = frame.local(16);
  TintedColour(base, kBackdropColour, colour);
  const float k = rex::LoadF32(base, kZero);
  rex::StoreF32(base, rect, k);
  rex::StoreF32(base, rect + 4, k);
  rex::StoreF32(base, rect + 8, kOverlayScaleX.Load(base, kOverlayHost));
  rex::StoreF32(base, rect + 12, kOverlayScaleY.Load(base, kOverlayHost));
  Call(ctx, base, sub_8235AC68, colour, kBackdropRecord, 1u, rect);
}

// Countdown: the remaining seconds, then one line per session player.
PPC_FUNC_IMPL(__imp__sub_821F97F0) {
  const Host host = kOverlayHost;
  const float t = rex::LoadF32(base, kRemaining);
  const float k = t > rex::LoadF32(base, kEmphasisThreshold)
                      ? rex::LoadF32(base, kOne)
                      : t * rex::LoadF32(base, kEmphasisFactor);
  const uint32_t font = rex::LoadU32(base, kFontWord);
  const float scale = rex::LoadF32(base, kOne);
  const float sx = kOverlayScaleX.Load(base, host), sy = kOverlayScaleY.Load(base, host);
  const float x = sx * rex::LoadF32(base, kLayoutX);
  const float h = sy * rex::LoadF32(base, kLayoutY);
  rex::ppc::GuestStackFrame frame(ctx, base, 128 + 2 * kCountdownUnits + 16 + 16);
  const uint32_t narrow = frame.local(0), wide = frame.local(128),
                 colour = frame.local(128 + 2 * kCountdownUnits),
                 name = frame.local(128 + 2 * kCountdownUnits + 16);
  float y = h;
  Call(ctx, base, sub_8259DA78, narrow, 127u, kNumberFormat, rex::ppc::TruncToS32(t));
  rex::StoreU8(base, narrow + 127, 0);
  Call(ctx, base, sub_82361D08, narrow, wide, kCountdownUnits);
  TintedColour(base, kNormalColour, colour, k);
  Call(ctx, base, sub_8235D7A8, font, wide, x, y, scale, colour);
  TintedColour(base, kNormalColour, colour);
  // The session holds six players; a larger count from bad data stops there.
  const int32_t players = std::min(static_cast<int32_t>(rex::LoadU32(base, kPlayerCount)), 6);
  for (int32_t i = 0; i < players; ++i) {
    y += h;
    const uint32_t player = Call(ctx, base, sub_82365758, kPlayerList, i).u32();
    const uint32_t label =
        player != 0 ? rex::ppc::CallVirtualSlot(ctx, base, player, 2).u32() : kPlayerDefault;
    Call(ctx, base, sub_82347540, rex::LoadU64(base, kPlayerNames + 8 * static_cast<uint32_t>(i)),
         name);
    Call(ctx, base, sub_8259DA78, narrow, 127u, kPlayerFormat, label, name);
    rex::StoreU8(base, narrow + 127, 0);
    Call(ctx, base, sub_82361D08, narrow, wide, kCountdownUnits);
    Call(ctx, base, sub_8235D7A8, font, wide, x, y, scale, colour);
  }
}

namespace {

constexpr uint32_t kBusyByte = 0x82A5903D;
constexpr uint32_t kLocalNameOption = 0x82A53254, kLocalName = 0x82A6730C;
constexpr uint32_t kEmptyStatus = 0x820119A4;
constexpr uint32_t kSessionSettingsMode = 28;
constexpr uint32_t kOnlineManager = 0x82A673D0;

struct RowSpec {
  uint32_t label, options;
  uint16_t count;
};

void OpenOverlay(uint8_t* base, uint32_t overlay) {
  if (rex::LoadU8(base, kBusyByte) != 0) rex::StoreU8(base, kBusyByte, 0);
  kShownOverlay.Store(base, kOverlayHost, overlay);
}

void FillRow(uint8_t* base, uint32_t rows, uint32_t r, uint32_t label, uint32_t options,
             uint16_t count, uint32_t selection_word) {
  const uint32_t entry = rows + kRowSize * r;
  if (label != 0) rex::StoreU32(base, entry + kRowLabel, label);
  if (options != 0) rex::StoreU32(base, entry + kRowOptions, options);
  rex::StoreU16(base, entry + kRowOption,
                static_cast<uint16_t>(rex::LoadU32(base, selection_word)));
  rex::StoreU16(base, entry + kRowOptionCount, count);
}

void ShowRows(uint8_t* base, uint32_t rows, uint16_t count) {
  rex::StoreU8(base, kOverlayEntryA + kOverlayActive, 1);
  rex::StoreU8(base, kRowsOverlay + kOverlayActive, 1);
  rex::StoreU32(base, kRowsOverlay + kRowsArray, rows);
  rex::StoreU16(base, kRowsOverlay + kRowSelected, 0);
  rex::StoreU16(base, kRowsOverlay + kRowCount, count);
}

}  // namespace

// Opens the event choice overlay: r3 = overlay, r4 = first option of row 0, r5 = restricted.
PPC_FUNC_IMPL(__imp__sub_82201F70) {
  const uint32_t obj = ctx.r3.u32, index = ctx.r4.u32;
  const uint8_t restricted = static_cast<uint8_t>(ctx.r5.u32);
  OpenOverlay(base, obj);
  rex::StoreU8(base, obj + kRestricted, restricted);
  const RowSpec rows[7] = {{0x820352CC, 0x82036F4C + 4 * index, 1},
                           {0x820352C0, 0x82036F64, 3},
                           {0x820352B4, restricted ? 0u : 0x82036F70, uint16_t(restricted ? 2 : 3)},
                           {0x820352A8, 0x82036FD0, 42},
                           {0x8203529C, 0x82037078, 8},
                           {0x82035294, 0x825F78CC, 1},
                           {0x82035288, 0x825F78D0, 1}};
  for (uint32_t r = 0; r < 7; ++r)
    FillRow(base, kEventRows, r, rows[r].label, rows[r].options, rows[r].count,
            kEventMirrors + 4 * r);
  if (restricted) {
    rex::StoreU8(base, kRowsOverlay + kRowsRestricted, 1);
    uint32_t mode = 0;
    if (game_setup::kSetupKind.Load(base, game_setup::kGameSetup) == 3) {
      rex::ppc::GuestStackFrame frame(ctx, base, 352);
      const uint32_t settings = frame.local(0);
      Call(ctx, base, sub_8222FBC0, settings);
      Call(ctx, base, sub_823682A0, kOnlineManager, settings);
      mode = (rex::LoadU32(base, settings + kSessionSettingsMode) >> 8) & 7;
    }
    const uint32_t row2 = kEventRows + kRowSize * 2;
    if (mode == 0) rex::StoreU32(base, row2 + kRowOptions, 0x82036F7C);
    if (mode == 1 || mode == 5) rex::StoreU32(base, row2 + kRowOptions, 0x82036F84);
    if (mode >= 2 && mode <= 4) rex::StoreU32(base, row2 + kRowOptions, 0x82036F8C);
  }
  ShowRows(base, kEventRows, 7);
  Call(ctx, base, sub_8259DA78, kStatusA, kStatusSize, kEmptyStatus);
  Call(ctx, base, sub_8259DA78, kStatusB, kStatusSize, kEmptyStatus);
  rex::StoreU64(base, obj + kChosenId, 0);
  rex::StoreU32(base, obj + kChosenVariant, 0);
}

// Opens the custom-game overlay: r3 = the result record. Rows whose label and options are not
// fixed here keep those the game data gave them.
PPC_FUNC_IMPL(__imp__sub_822023D8) {
  const uint32_t result = ctx.r3.u32;
  OpenOverlay(base, result);
  rex::StoreU32(base, kLocalNameOption, kLocalName);
  static constexpr uint16_t kCounts[15] = {15, 12, 6, 9, 36, 8, 5, 2, 101, 1, 1, 1, 1, 2, 2};
  const uint32_t w3 = rex::LoadU32(base, kSettings + 12);
  for (uint32_t r = 0; r < 15; ++r) {
    uint32_t options = 0;
    if (r == 4) options = kRow4Options + 144 * w3;
    if (r == 12) options = kLocalNameOption;
    FillRow(base, kCustomRows, r, 0, options, kCounts[r], kSettings + 4 * r);
  }
  ShowRows(base, kCustomRows, 15);
  rex::StoreU32(base, result + 4, 0);
  rex::StoreU64(base, result + 8, 0);
  rex::StoreU64(base, result + 16, 0);
  rex::StoreU32(base, result + 24, 0);
  for (uint32_t off = 32; off <= 35; ++off) rex::StoreU8(base, result + off, 0);
  rex::StoreU32(base, result + 28,
                rex::LoadU32(base, kVariantWords + 4 * rex::LoadU32(base, kSettings + 24)));
}
