// The profile start task (storage task kind 2): asks whether to load a profile (and hands over
// to the profile load task), otherwise reads the player's profile setting, asks whether to save
// to storage, takes a name from the keyboard, runs the content check and ends or hands over to
// the profile save task. Also the content check step shared with the profile load task.
#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/profile_save_fields.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr auto G = main_game::kGame;
constexpr uint32_t kNameLength = 9;
constexpr uint32_t kLastState = 17;
constexpr uint32_t kContentCheckState = 0x828E3E2C;
enum CheckResult : uint32_t { kCheckRunning = 2 };

void Question(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t first, uint32_t second) {
  SetSlotTexts(ctx, base, s, first, second);
  SetLabelSlots(ctx, base, s, {10, 11});
}

void ReadProfileSetting(PPCContext& ctx, uint8_t* base) {
  ppc::Call(ctx, base, sub_821016C8,
            profile_save::kCurrentProgressBlock.Load(base, profile_save::kProfileHolder));
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t result = frame.local();
  StoreU32(base, result, 0);
  StoreU32(base, result + 4, 0);
  ppc::Call(ctx, base, sub_8210D6C0, sign_in::kWatcher,
            sign_in::kCurrentUser.Load(base, sign_in::kWatcher), result);
  main_game::kProfileSettingByte.Store(base, G, LoadU8(base, result));
  main_game::kProfileSettingWord.Store(base, G, static_cast<uint8_t>(LoadU32(base, result + 4)));
}
}  // namespace

// Profile start task. r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_8211B8C8) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t state = kProfileStartState.Load(base, s);
  auto set = [&](uint32_t next) { kProfileStartState.Store(base, s, next); };
  if (state > kLastState) return;
  switch (state) {
    case 0:
      set(1);
      break;
    case 1:
      ShowSlotText(ctx, base, s, 13);
      SetLabelSlots(ctx, base, s, {3, 4});
      kMessageChanged.Store(base, s, 1);
      set(2);
      break;
    case 2: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        ClearMessage(ctx, base, s);
        set(a == 0 ? 3 : 4);
      }
      break;
    }
    case 3:
      ppc::Call(ctx, base, sub_821057E8, s);
      break;
    case 4:
    case 5:
      ReadProfileSetting(ctx, base);
      if (kSkipQuestions.Load(base, s) != 0) {
        ClearMessage(ctx, base, s);
        set(8);
      } else {
        Question(ctx, base, s, 22, 23);
        set(6);
      }
      break;
    case 6: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        main_game::kProfileFollowUpFlag.Store(base, G, 1);
        kProfileFollowUp.Store(base, s, 1);
        set(8);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        Question(ctx, base, s, 24, 25);
        set(7);
      }
      break;
    }
    case 7: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        main_game::kProfileFollowUpFlag.Store(base, G, 0);
        set(8);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        set(4);
      }
      break;
    }
    case 8: {
      if (kMessageChanged.Load(base, s) != 0) break;
      const uint32_t description = LookUpText(ctx, base, kProfileKeyboardDescriptionId);
      const uint32_t title = LookUpText(ctx, base, kProfileKeyboardTitleId);
      const uint32_t default_text = LookUpText(ctx, base, kProfileKeyboardDefaultId);
      OpenKeyboard(ctx, base, s, kNameLength, default_text, title, description,
                   kProfileKeyboardCallback);
      kKeyboardOpen.Store(base, s, 1);
      set(9);
      break;
    }
    case 9:
      if (kKeyboardClosed.Load(base, s) == 0) break;
      kKeyboardClosed.Store(base, s, 0);
      kKeyboardOpen.Store(base, s, 0);
      if (!NotEmpty(base, s + kTypedName)) {
        set(kMessageTaskState.Load(base, s) == 2 ? 4 : 1);
        break;
      }
      set(11);
      if (main_game::kProfileFollowUpFlag.Load(base, G) == 0 && kSkipQuestions.Load(base, s) == 0) {
        ShowSlotText(ctx, base, s, 30);
        SetLabelSlots(ctx, base, s, {10, 11});
        kMessageChanged.Store(base, s, 1);
        set(10);
      }
      break;
    case 10: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        kSaveAnswer.Store(base, s, a == 0 ? 1 : 0);
        ClearMessage(ctx, base, s);
        set(11);
      }
      break;
    }
    case 11:
      if (ppc::Call(ctx, base, sub_82118F68, s).u32() != kCheckRunning) set(15);
      break;
    case 12:
    case 13:
    case 14:
      break;
    case 15:
      set(kSkipQuestions.Load(base, s) != 0 ||
                  (main_game::kProfileFollowUpFlag.Load(base, G) == 0 &&
                   kSaveAnswer.Load(base, s) == 0)
              ? kLastState
              : 16);
      break;
    case 16:
      kActiveSlot.Store(base, s, -1);
      for (uint32_t i = 0; i < 6; ++i) StoreU8(base, s + kSlotInUse + i, 0);
      kProfileSaveState.Store(base, s, 0);
      kTaskFinished.Store(base, s, 0);
      kTaskKind.Store(base, s, 3);
      break;
    default:  // 17: done
      kTaskFinished.Store(base, s, 1);
      break;
  }
}

// Content check step: drives the content check to its end and handles its one question.
// r3 = the storage record; returns 2 while running, else 0 or 1.
PPC_FUNC_IMPL(__imp__sub_82118F68) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t g = LoadU32(base, kContentCheckState);
  auto set = [&](uint32_t v) { StoreU32(base, kContentCheckState, v); };
  uint32_t result = kCheckRunning;
  if (g == 0) {
    const uint32_t r = ppc::Call(ctx, base, sub_821114D0, s).u32();
    if (r == 0) {
      set(2);
      result = 0;
    } else if (r == 1) {
      set(2);
    } else if (r == 3) {
      set(1);
    }
  } else if (g == 1) {
    const int32_t a = TakeAnswer(base, s);
    if (a == 0) {
      ClearMessage(ctx, base, s);
      set(0);
    } else if (a != kNoAnswer) {
      set(2);
    }
  } else if (g == 2) {
    set(0);
    result = 1;
  }
  ctx.r3.u64 = result;
}
