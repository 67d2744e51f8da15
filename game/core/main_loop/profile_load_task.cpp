// The profile load task (storage task kind 4): the manager checks the player's storage and
// reads the profile content, the player chooses one of its three slots, and the chosen record
// becomes the active profile. Entered from the profile start task it skips its opening
// question and hands control back when it ends.
#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/online/online_flow_object_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr auto G = main_game::kGame;
constexpr uint32_t kLastState = 21;
constexpr uint32_t kReplacedState = 20;
constexpr uint32_t kStartTaskReturn = 3;  // the profile start task's state while it hands over
constexpr uint32_t kStartTaskDone = 17;

void EmptySlots(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    StoreU8(base, s + kSlotNames + 64 * i, 0);
    StoreU8(base, s + kSlotInUse + i, 0);
    ToDisplayName(ctx, base, s, i, 5);
  }
}

// A message with the single button of slot 19.
void Notice(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text) {
  ShowSlotText(ctx, base, s, text);
  SetLabelSlots(ctx, base, s, {19});
}

// Gives control back to the profile start task when it handed the request over.
bool ReturnToStartTask(uint8_t* base, SystemRef s) {
  if (kProfileStartState.Load(base, s) != kStartTaskReturn) return false;
  kProfileStartState.Store(base, s, 0);
  kTaskKind.Store(base, s, 2);
  kTaskFinished.Store(base, s, 0);
  return true;
}

void OpenProfileContent(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t word = frame.local();
  const uint32_t status = frame.local(16);
  StoreU32(base, word, 0);
  Manager(ctx, base, s, sub_82363B30, word);
  const uint32_t w = LoadU32(base, word);
  ppc::Call(ctx, base, sub_82090830, status);
  StoreU8(base, status + 16, w == 0 ? 1 : 0);
  OpenContent(ctx, base, s, ContentName(base, s), status, 0, 0);
}

void ReadSlots(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t in_use = s + kSlotInUse + i, invalid = s + kSlotDamaged + i;
    StoreU8(base, in_use, 0);
    const uint32_t name = s + kSlotNames + 64 * i;
    CopyText(ctx, base, name, DisplayNameRecord(base, s, i), 64);
    if (NotEmpty(base, name)) {
      StoreU8(base, in_use, 1);
      StoreU8(base, invalid, 1);
      if (kSlotVersion.Load(base, SlotRecord(s, i)) == kProfileVersion) {
        if (ppc::Call(ctx, base, sub_821136B0, SlotRecord(s, i)).u32() != 0)
          StoreU8(base, invalid, 0);
      }
    }
    if (LoadU8(base, in_use) == 0) ToDisplayName(ctx, base, s, i, 5);
  }
}

// Takes slot m as the active profile; returns the next state.
uint32_t LoadSlot(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t m) {
  kActiveSlot.Store(base, s, static_cast<int32_t>(m));
  CopyText(ctx, base, s + kTypedName, DisplayNameRecord(base, s, m), 64);
  ppc::Call(ctx, base, sub_8259D3A0, kActiveProfileSlot, SlotRecord(s, m), kProfileSlotSize);
  ppc::Call(ctx, base, sub_821134E8, kProfileImageRecord);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t copy = s + kDisplayNameCopies + 64 * i;
    if (LoadU8(base, s + kSlotInUse + i) != 0)
      CopyText(ctx, base, copy, DisplayNameRecord(base, s, i), 64);
    else
      StoreU8(base, copy, 0);
  }
  kSlotCopy.Store(base, s, kActiveSlot.Load(base, s));
  if (main_game::kProfileFollowUpFlag.Load(base, G) == 0) return 15;
  Manager(ctx, base, s, sub_82363348, 1, 0, 0);
  return 14;
}
}  // namespace

// Profile load task. r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_8211E310) {
  const SystemRef s(ctx.r3.u32);
  const ManagerRef mgr = ManagerOf(s);
  const uint32_t state = kProfileLoadState.Load(base, s);
  auto set = [&](uint32_t next) { kProfileLoadState.Store(base, s, next); };
  if (state > kLastState) {
    set(kReplacedState);
    return;
  }
  switch (state) {
    case 0:
      if (kProfileStartState.Load(base, s) == kStartTaskReturn) {
        set(2);
      } else {
        AskQuestion(ctx, base, s, 33, {10, 11});
        kBusy.Store(base, s, 0);
        kMenuValue.Store(base, s, 1);
        set(1);
      }
      break;
    case 1: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        ClearMessage(ctx, base, s);
        set(a == 0 ? 2 : 20);
      }
      break;
    }
    case 2:
    case 3:
      kBusy.Store(base, s, 1);
      Manager(ctx, base, s, sub_82363178);
      set(4);
      break;
    case 4: {
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      const uint32_t r = kManagerResult.Load(base, mgr);
      if (r == 0 || r == 2) {
        kBusy.Store(base, s, 1);
        if (ppc::Call(ctx, base, sub_82208310, online_flow::kStorageTaskState).u32() != 0)
          Manager(ctx, base, s, sub_82360680);
        set(7);
      } else if (r == 1 || r == 3) {
        set(5);
      } else if (r == 4) {
        EmptySlots(ctx, base, s);
        AskQuestion(ctx, base, s, 16, {12, 66});
        set(9);
      }
      break;
    }
    case 5:
      ClearMessage(ctx, base, s);
      AskQuestion(ctx, base, s, 40, {66, 9});
      set(6);
      break;
    case 6: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        Manager(ctx, base, s, sub_82360620, 1);
        ClearMessage(ctx, base, s);
        set(7);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        set(19);
      }
      break;
    }
    case 7:
      OpenProfileContent(ctx, base, s);
      set(8);
      break;
    case 8: {
      kBusy.Store(base, s, sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == 0 ? 1 : 0);
      if (!PollManager(ctx, base, s)) break;
      if (sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == 1) break;
      kBusy.Store(base, s, 0);
      if (Manager(ctx, base, s, sub_82360698) != 0) {
        Manager(ctx, base, s, sub_82360620, 0);
        StoreOperationWord(ctx, base, s);
      }
      const uint32_t r = kManagerResult.Load(base, mgr);
      if (r == 0) {
        CopyOperationWords(ctx, base, s);
        set(10);
      } else if (r == 1 || r == 2 || r == 7 || r == 11) {
        ClearMessage(ctx, base, s);
        set(19);
      } else if (r == 3) {
        ClearMessage(ctx, base, s);
        Notice(ctx, base, s, 43);
        set(18);
      } else if (r == 9) {
        EmptySlots(ctx, base, s);
        AskQuestion(ctx, base, s, 16, {8, 66});
        set(9);
      }
      break;
    }
    case 9: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        set(20);
        ReturnToStartTask(base, s);
      } else if (a == 1) {
        Manager(ctx, base, s, sub_82360620, 1);
        ClearMessage(ctx, base, s);
        set(7);
      }
      break;
    }
    case 10:
      kBusy.Store(base, s, 1);
      Manager(ctx, base, s, sub_82363248, ContentName(base, s), s + kProfileContent, 0, 1);
      set(11);
      break;
    case 11: {
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      if (kManagerOutcome.Load(base, mgr) != 1) {
        ReadSlots(ctx, base, s);
        set(12);
        break;
      }
      const uint32_t r = kManagerResult.Load(base, mgr);
      if (r == 1 || r == 3) {
        ClearMessage(ctx, base, s);
        Notice(ctx, base, s, 43);
        set(18);
      } else if (r == 2 || r == 9) {
        set(19);
      } else if (r == 7 || r == 8) {
        kOperationWord16.Store(base, s, 0);
        kOperationWord20.Store(base, s, 0);
        for (uint32_t i = 0; i < 3; ++i) {
          StoreU8(base, s + kSlotInUse + i, 1);
          StoreU8(base, s + kSlotDamaged + i, 1);
          ToDisplayName(ctx, base, s, i, 5);
        }
        set(12);
      }
      break;
    }
    case 12: {
      const uint32_t slot = ppc::Call(ctx, base, sub_82106068, s).u32();
      kMenuValue.Store(base, s, slot);
      ppc::Call(ctx, base, sub_8211BEE0, s, slot);
      SetLabelSlots(ctx, base, s, {49, 50, 51, 9});
      set(13);
      break;
    }
    case 13: {
      if (kMessageChanged.Load(base, s) != 0) break;
      kSlotChoiceOpen.Store(base, s, 1);
      const int32_t a = TakeAnswer(base, s);
      if (a == kNoAnswer) break;
      ClearMessage(ctx, base, s);
      if (a == 3) {
        kSlotChoiceOpen.Store(base, s, 0);
        set(19);
      } else if (a >= 0 && a <= 2) {
        kSlotChoiceOpen.Store(base, s, 0);
        const uint32_t m = static_cast<uint32_t>(a);
        const bool in_use = LoadU8(base, s + kSlotInUse + m) != 0;
        if (!in_use || LoadU8(base, s + kSlotDamaged + m) == 1) {
          Notice(ctx, base, s, in_use ? 18 : 53);
          kMessageChanged.Store(base, s, 1);
          set(17);
        } else {
          set(LoadSlot(ctx, base, s, m));
        }
      }
      break;
    }
    case 14:
      if (PollManager(ctx, base, s)) set(15);
      break;
    case 15:
      ClearMessage(ctx, base, s);
      Notice(ctx, base, s, 7);
      set(16);
      break;
    case 16:
    case 17:
    case 18:
      if (TakeAnswer(base, s) != kNoAnswer) {
        ClearMessage(ctx, base, s);
        set(state == 16 ? 20 : state == 17 ? 12 : 19);
      }
      break;
    case 19:
      if (!ReturnToStartTask(base, s)) set(20);
      break;
    case 20:
      if (ppc::Call(ctx, base, sub_82118F68, s).u32() != 2) set(kLastState);
      break;
    default:  // 21: done
      kProfileStartState.Store(base, s, kStartTaskDone);
      kTaskFinished.Store(base, s, 1);
      break;
  }
}
