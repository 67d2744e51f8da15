// Service text natives: texts of the front end's routines about the game state (numbers,
// figures, names and fallbacks) answered as StringValues, two of them put into a localised
// sentence first. Each hands its service's record to the routine it calls.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/game_setup.h"
#include "game/frontend/native_values.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using rex::LoadU32;
using rex::ppc::Call;
using rex::ppc::GuestStackFrame;

namespace {

// The data slots of the services whose records these natives hand on.
constexpr uint32_t kFrontEndSlot = 0x82A522A0;
constexpr uint32_t kOptionsSlot = 0x82A52268;
constexpr uint32_t kPlayerSlot = 0x82A52304;
constexpr uint32_t kStandingsSlot = 0x82A523A4;
constexpr uint32_t kResultsSlot = 0x82A523C4;
constexpr uint32_t kVehicleSlot = 0x82A526B4;

constexpr uint32_t kFallbackText = 0x82010E58;
constexpr uint32_t kNoArgumentText = 0x8202DFC8;
constexpr uint32_t kCountFormat = 0x82013424;
constexpr uint32_t kValueSentenceId = 0x8202DFE0;
constexpr uint32_t kArgumentSentenceId = 0x8202DFB0;

// The results text falls back while the online series has no current race or the game mode
// is the empty one.
constexpr uint32_t kGameModeHolder = 0x828BA538;  // word: the game-mode object
constexpr uint32_t kNoGameMode = 0x8287C698;

constexpr uint32_t kArgumentTextSize = 24;
constexpr uint32_t kShortTextSize = 40;
constexpr uint32_t kShortTextLimit = 32;
constexpr uint32_t kLongTextSize = 136;
constexpr uint32_t kStatusTextSize = 520;
constexpr uint32_t kCountTextSize = 32;
// The value text of the value sentence: the figure routine writes up to 32 bytes.
constexpr uint32_t kValueTextSize = 32;
constexpr uint32_t kWideCharacters = 30;
constexpr uint32_t kValueSentenceUnits = 128;
constexpr uint32_t kArgumentSentenceUnits = 256;

uint32_t Target(const uint8_t* base, uint32_t slot) { return LoadU32(base, slot); }

void AnswerText(PPCContext& ctx, uint8_t* base, uint32_t text) {
  ctx.r3.u64 = NewStringValue(ctx, base, text);
}

// A routine that answers the address of its text: r3 = its record, then `args`.
template <typename... Args>
void AnswerRoutineText(PPCContext& ctx, uint8_t* base, PPCFunc* routine, uint32_t slot,
                       Args... args) {
  const uint32_t text = Call(ctx, base, routine, Target(base, slot), args...).u32();
  AnswerText(ctx, base, text);
}

// The results text, or the fallback while there are no results.
void AnswerResultsText(PPCContext& ctx, uint8_t* base) {
  AnswerRoutineText(ctx, base, sub_821F0E78, kResultsSlot);
}

}  // namespace

// Argument 1 as text (cut to 23 bytes) handed to the player routine.
PPC_FUNC_IMPL(__imp__sub_821AB6D0) {
  GuestStackFrame frame(ctx, base, kArgumentTextSize);
  TextArgument(ctx, base, 1, frame.local(), kArgumentTextSize);
  AnswerRoutineText(ctx, base, sub_821EF9E0, kPlayerSlot, frame.local());
}

// Figures written into a buffer by the standings and results routines: argument 1 a float.
PPC_FUNC_IMPL(__imp__sub_821AB9B8) {
  GuestStackFrame frame(ctx, base, kShortTextSize);
  const float value = FloatArgument(ctx, base, 1);
  Call(ctx, base, sub_821E88A0, Target(base, kStandingsSlot), value, frame.local());
  AnswerText(ctx, base, frame.local());
}
PPC_FUNC_IMPL(__imp__sub_821ABA40) {
  GuestStackFrame frame(ctx, base, kShortTextSize);
  const float value = FloatArgument(ctx, base, 1);
  Call(ctx, base, sub_821F0958, Target(base, kResultsSlot), value, frame.local());
  AnswerText(ctx, base, frame.local());
}

// Vehicle texts of one or two 16-bit arguments.
PPC_FUNC_IMPL(__imp__sub_821AC8D8) {
  const int16_t n = ShortArgument(ctx, base, 1);
  AnswerRoutineText(ctx, base, sub_821ECD80, kVehicleSlot, n);
}
PPC_FUNC_IMPL(__imp__sub_821AC960) {
  const int16_t first = ShortArgument(ctx, base, 1);
  const int16_t second = ShortArgument(ctx, base, 2);
  AnswerRoutineText(ctx, base, sub_821F2F40, kVehicleSlot, first, second);
}
PPC_FUNC_IMPL(__imp__sub_821ACA48) {
  GuestStackFrame frame(ctx, base, kShortTextSize);
  const int16_t n = ShortArgument(ctx, base, 1);
  Call(ctx, base, sub_821ECDD0, Target(base, kVehicleSlot), frame.local(), n, kShortTextLimit);
  AnswerText(ctx, base, frame.local());
}

// Option texts of an integer or a float.
PPC_FUNC_IMPL(__imp__sub_821ACEF8) {
  GuestStackFrame frame(ctx, base, kLongTextSize);
  const int32_t n = IntegerArgument(ctx, base, 1);
  Call(ctx, base, sub_821E67E8, Target(base, kOptionsSlot), n, frame.local());
  AnswerText(ctx, base, frame.local());
}
PPC_FUNC_IMPL(__imp__sub_821AD018) {
  GuestStackFrame frame(ctx, base, kLongTextSize);
  const float value = FloatArgument(ctx, base, 1);
  Call(ctx, base, sub_821E6878, Target(base, kOptionsSlot), value, frame.local());
  AnswerText(ctx, base, frame.local());
}

// The front end's status text.
PPC_FUNC_IMPL(__imp__sub_821A9A78) {
  GuestStackFrame frame(ctx, base, kStatusTextSize);
  Call(ctx, base, sub_821EE778, Target(base, kFrontEndSlot), frame.local());
  AnswerText(ctx, base, frame.local());
}

// The standings count in the image's format, or the fallback for a negative count. The count
// text is cut to its buffer.
PPC_FUNC_IMPL(__imp__sub_821AA488) {
  GuestStackFrame frame(ctx, base, kCountTextSize);
  const int32_t count = Call(ctx, base, sub_821E8B58, Target(base, kStandingsSlot)).s32();
  if (count < 0) {
    AnswerText(ctx, base, kFallbackText);
    return;
  }
  Call(ctx, base, sub_8259DA78, frame.local(), kCountTextSize - 1, kCountFormat, count);
  rex::StoreU8(base, frame.local(kCountTextSize - 1), 0);
  AnswerText(ctx, base, frame.local());
}

// The results text; the second form falls back while the slot entries are equal or the results
// source is the empty one.
PPC_FUNC_IMPL(__imp__sub_821AA568) { AnswerResultsText(ctx, base); }
PPC_FUNC_IMPL(__imp__sub_821AA598) {
  const rex::GuestRef<game_setup::RaceSeries> series(game_setup::kOnlineSeries);
  if (game_setup::kCurrentRace.Load(base, series) == game_setup::kRaceCount.Load(base, series) ||
      LoadU32(base, kGameModeHolder) == kNoGameMode) {
    AnswerText(ctx, base, kFallbackText);
    return;
  }
  AnswerResultsText(ctx, base);
}

// The standings value in its localised sentence, or the fallback for -1.
PPC_FUNC_IMPL(__imp__sub_821AB758) {
  const uint32_t wide_size = 2 * (kWideCharacters + 1);
  GuestStackFrame frame(ctx, base,
                        kValueTextSize + wide_size + 2 * kValueSentenceUnits + kValueSentenceUnits);
  const uint32_t value_text = frame.local();
  const uint32_t wide = value_text + kValueTextSize;
  const uint32_t sentence = wide + wide_size;
  const uint32_t result = sentence + 2 * kValueSentenceUnits;
  const int32_t value = Call(ctx, base, sub_821E8AB0, Target(base, kStandingsSlot)).s32();
  if (value == -1) {
    AnswerText(ctx, base, kFallbackText);
    return;
  }
  Call(ctx, base, sub_821F8538, value_text, value);
  const uint32_t pattern =
      Call(ctx, base, sub_8210FCF8, main_game::kTextTable, kValueSentenceId).u32();
  Call(ctx, base, sub_82361D08, value_text, wide, kWideCharacters + 1);
  Call(ctx, base, sub_8236B2F8, sentence, pattern, wide, 0u, 0u, 0u, kValueSentenceUnits);
  Call(ctx, base, sub_82361BD8, sentence, result, kValueSentenceUnits);
  AnswerText(ctx, base, result);
}

// Argument 1 as text in its localised sentence, or the fallback without an argument.
PPC_FUNC_IMPL(__imp__sub_821ABF58) {
  if (Argument(base, 1) == 0) {
    AnswerText(ctx, base, kNoArgumentText);
    return;
  }
  uint32_t answer = 0;
  {
    const ArgumentString text(ctx, base, 1);
    GuestStackFrame frame(ctx, base, 2 * kArgumentSentenceUnits + kArgumentSentenceUnits + 16);
    const uint32_t sentence = frame.local();
    const uint32_t result = sentence + 2 * kArgumentSentenceUnits;
    const uint32_t list = result + kArgumentSentenceUnits;
    const uint32_t pattern =
        Call(ctx, base, sub_8210FCF8, main_game::kTextTable, kArgumentSentenceId).u32();
    rex::StoreU32(base, list, text.text());
    Call(ctx, base, sub_821AB1C0, sentence, pattern, list);
    Call(ctx, base, sub_82361BD8, sentence, result, kArgumentSentenceUnits);
    answer = NewStringValue(ctx, base, result);
  }
  ctx.r3.u64 = answer;
}
