// Service natives with arguments: texts the front end's routines compute from a number, the
// current player's name in a localised sentence, the list that stays empty here, and a sound
// played with its number parameter.
#include <cstdint>

#include "game/core/main_game_object.h"
#include "game/frontend/front_end_manager_fields.h"
#include "game/frontend/native_values.h"
#include "game/frontend/services/service_objects.h"
#include "game/online/net_session_fields.h"
#include "game/pim/builtins/builtin_records.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace front_end_values;
using front_end_services::ServiceDataSlotOf;
using rex::LoadU32;
using rex::ppc::Call;
using rex::ppc::GuestStackFrame;

namespace {

constexpr uint32_t kSoundService = 0;
constexpr uint32_t kOptionsService = 1;
constexpr uint32_t kEventListService = 8;
constexpr uint32_t kListService = 21;
constexpr uint32_t kFigureService = 24;
constexpr uint32_t kStandingsService = 25;

constexpr uint32_t kFigureTextSize = 40;
constexpr uint32_t kListBufferSize = 120;
constexpr uint32_t kOptionTextSize = 136;
constexpr uint32_t kArraySize = 44;

// The player-name sentence: its pattern, the pattern without a player and the empty text.
constexpr uint32_t kPlayerSentenceId = 0x8202E008;
constexpr uint32_t kNoPlayerId = 0x8202DFF4;
constexpr uint32_t kEmptyText = 0x82010E58;
constexpr uint32_t kNameUnits = 16;
constexpr uint32_t kSentenceUnits = 128;
constexpr uint32_t kSentenceBytes = 128;
constexpr uint32_t kPlayerNameSlot = 2;  // class table slot answering the player's name
// The number conversion's answer for a missing value.
constexpr uint32_t kMissingNumber = 0x82000B30;

uint32_t Record(const uint8_t* base, uint32_t service) {
  return LoadU32(base, ServiceDataSlotOf(service));
}

// A figure routine writes its text for argument 1 into a 40-byte buffer.
void AnswerFigureText(PPCContext& ctx, uint8_t* base, PPCFunc* routine, uint32_t service) {
  GuestStackFrame frame(ctx, base, kFigureTextSize);
  const float x = FloatArgument(ctx, base, 1);
  Call(ctx, base, routine, Record(base, service), x, frame.local());
  ctx.r3.u64 = NewStringValue(ctx, base, frame.local());
}

}  // namespace

// The current player's name in its sentence; the empty text for the states 6 and 7.
PPC_FUNC_IMPL(__imp__sub_821AB820) {
  const int32_t f = Call(ctx, base, sub_821E8B00, Record(base, kStandingsService)).s32();
  if (f == 6 || f == 7) {
    ctx.r3.u64 = NewStringValue(ctx, base, kEmptyText);
    return;
  }
  GuestStackFrame frame(ctx, base, 2 * kNameUnits + 2 * kSentenceUnits + kSentenceBytes);
  const uint32_t name = frame.local();
  const uint32_t sentence = name + 2 * kNameUnits;
  const uint32_t result = sentence + 2 * kSentenceUnits;
  const int32_t players = net_session::kSessionPlayerCount.Load(base, net_session::kNetSession);
  uint32_t player = 0;
  if (f >= 0 && f < players) {
    player = Call(ctx, base, sub_82365758, front_end_manager::kSessionPlayerList,
                  static_cast<uint32_t>(f))
                 .u32();
  }
  if (player != 0) {
    const uint32_t text = rex::ppc::CallVirtualSlot(ctx, base, player, kPlayerNameSlot).u32();
    Call(ctx, base, sub_82361D08, text, name, kNameUnits);
    const uint32_t pattern =
        Call(ctx, base, sub_8210FCF8, main_game::kTextTable, kPlayerSentenceId).u32();
    Call(ctx, base, sub_8212E660, kSentenceUnits, sentence, pattern, name);
    Call(ctx, base, sub_82361BD8, sentence, result, kSentenceBytes);
  } else {
    const uint32_t text = Call(ctx, base, sub_8210FCF8, main_game::kTextTable, kNoPlayerId).u32();
    Call(ctx, base, sub_82361BD8, text, result, kSentenceBytes);
  }
  ctx.r3.u64 = NewStringValue(ctx, base, result);
}

// Texts of a number from the standings and figure services.
PPC_FUNC_IMPL(__imp__sub_821AB930) { AnswerFigureText(ctx, base, sub_821E8640, kStandingsService); }
PPC_FUNC_IMPL(__imp__sub_821AC0A8) { AnswerFigureText(ctx, base, sub_821E9970, kFigureService); }

// The list of argument 1, which the shared query leaves empty: an array without elements.
PPC_FUNC_IMPL(__imp__sub_821AC570) {
  GuestStackFrame frame(ctx, base, kListBufferSize);
  const int32_t n = IntegerArgument(ctx, base, 1);
  Call(ctx, base, sub_82103ED8, Record(base, kListService), n, frame.local());
  const uint32_t block =
      Call(ctx, base, sub_8242B338, pim::builtins::ObjectHeap(base), kArraySize).u32();
  ctx.r3.u64 = block == 0 ? 0 : Call(ctx, base, sub_824519F8, block).u32();
}

// The event list's text for argument 1 taken as a 16-bit value.
PPC_FUNC_IMPL(__imp__sub_821AC850) {
  const int16_t n = ShortArgument(ctx, base, 1);
  const uint32_t text = Call(ctx, base, sub_821ECD50, Record(base, kEventListService), n).u32();
  ctx.r3.u64 = NewStringValue(ctx, base, text);
}

// The options text for argument 1.
PPC_FUNC_IMPL(__imp__sub_821ACF88) {
  GuestStackFrame frame(ctx, base, kOptionTextSize);
  const int32_t n = IntegerArgument(ctx, base, 1);
  Call(ctx, base, sub_821E6838, Record(base, kOptionsService), n, frame.local());
  ctx.r3.u64 = NewStringValue(ctx, base, frame.local());
}

// Plays front-end sound argument 1 with argument 2 as its number parameter (the image's
// missing-number value without one); the integer 0.
PPC_FUNC_IMPL(__imp__sub_821AFF18) {
  const uint32_t count = ctx.r4.u32;
  const int32_t n = IntegerArgument(ctx, base, 1);
  const float x = count >= 2 && Argument(base, 2) != 0 ? FloatArgument(ctx, base, 2)
                                                       : rex::LoadF32(base, kMissingNumber);
  // The sound routine's third integer register is not set by the game; 0 here.
  ctx.r5.u64 = 0;
  Call(ctx, base, sub_821E6D20, Record(base, kSoundService), n, x);
  ctx.r3.u64 = NewInteger(ctx, base, 0);
}
