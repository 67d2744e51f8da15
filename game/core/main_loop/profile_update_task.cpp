// The profile update task (storage task kind 6): writes the active profile back into its slot
// of the profile content. The manager opens the content; when the content is still the one
// the slots were read from, the active record goes into its slot and the whole content is
// written. With saving switched off the task ends at once.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/storage_system.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr auto G = main_game::kGame;
constexpr uint32_t kLastState = 16;
constexpr uint32_t kNameLength = 9;

void ContentStep(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t r7) {
  kBusy.Store(base, s, 1);
  OpenContent(ctx, base, s, ContentName(base, s), 0, 1, r7);
}

void Question(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text, uint32_t b0,
              uint32_t b1) {
  AskQuestion(ctx, base, s, text, {b0, b1});
}

bool OperationUnchanged(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t op = Manager(ctx, base, s, sub_82363B18);
  return kOperationWord16.Load(base, s) == LoadU32(base, op + 16) &&
         kOperationWord20.Load(base, s) == LoadU32(base, op + 20);
}

void WriteRecord(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t name = frame.local();
  ppc::Call(ctx, base, sub_82361DD0, s + kTypedName, name, kNameLength);
  ppc::Call(ctx, base, sub_821133E8, kProfileImageRecord, name, 0u);

  const uint32_t slot = static_cast<uint32_t>(kSlotCopy.Load(base, s));
  ppc::Call(ctx, base, sub_8259D3A0, SlotRecord(s, slot), kActiveProfileSlot, kProfileSlotSize);
  for (uint32_t i = 0; i < 3; ++i) {
    CopyText(ctx, base, DisplayNameRecord(base, s, i), s + kDisplayNameCopies + 64 * i, 64);
  }
  Manager(ctx, base, s, sub_823631C0, ContentName(base, s), s + kProfileContent, 0, 1);
}
}  // namespace

// Profile update task. r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_821181E8) {
  const SystemRef s(ctx.r3.u32);
  const ManagerRef m = ManagerOf(s);
  const uint32_t state = kProfileUpdateState.Load(base, s);
  auto set = [&](uint32_t next) { kProfileUpdateState.Store(base, s, next); };
  if (state > kLastState) {
    set(kLastState);
    return;
  }
  switch (state) {
    case 0:
      set(1);
      break;
    case 1:
      if (main_game::kProfileFollowUpFlag.Load(base, G) == 0) {
        Manager(ctx, base, s, sub_82360620, 0);
        set(kLastState);
      } else {
        const uint32_t word = Manager(ctx, base, s, sub_82363B28);
        Manager(ctx, base, s, sub_82363B38, word);
        ContentStep(ctx, base, s, kContentNameAddr.Load(base, s));
        set(2);
      }
      break;
    case 2: {
      if (!PollManager(ctx, base, s)) break;
      if (Manager(ctx, base, s, sub_82360698) != 0) {
        Manager(ctx, base, s, sub_82360620, 0);
        StoreOperationWord(ctx, base, s);
        CopyOperationWords(ctx, base, s);
      }
      kBusy.Store(base, s, 0);
      const uint32_t r = kManagerResult.Load(base, m);
      if (r > 12 || r == 6 || r == 10) break;
      if (r == 0 || r == 9) {
        if (OperationUnchanged(ctx, base, s))
          set(Manager(ctx, base, s, sub_82362F40) == 0 ? 7 : 9);
        else
          set(3);
      } else {
        set(3);
      }
      break;
    }
    case 3:
      Question(ctx, base, s, 40, 66, 9);
      set(4);
      break;
    case 4: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        Manager(ctx, base, s, sub_82360620, 1);
        ContentStep(ctx, base, s, kContentNameAddr.Load(base, s));
        set(2);
      } else if (a == 1) {
        set(5);
      }
      break;
    }
    case 5:
      ClearMessage(ctx, base, s);
      SetSlotTexts(ctx, base, s, 27, 25);
      SetLabelSlots(ctx, base, s, {10, 11});
      set(6);
      break;
    case 6: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        main_game::kProfileFollowUpFlag.Store(base, G, 0);
        set(kLastState);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        set(1);
      }
      break;
    }
    case 7:
      Manager(ctx, base, s, sub_82363348, 1, 0, 0);
      set(8);
      break;
    case 8:
      if (!PollManager(ctx, base, s)) break;
      set(kManagerOutcome.Load(base, m) == 0 && kManagerResult24.Load(base, m) == 1 ? 9 : 3);
      break;
    case 9:
      WriteRecord(ctx, base, s);
      set(10);
      break;
    case 10: {
      if (!PollManager(ctx, base, s)) break;
      const uint32_t r = kManagerOutcome.Load(base, m);
      if (r == 0) {
        kActiveSlot.Store(base, s, kChosenSlot.Load(base, s));
        ContentStep(ctx, base, s, static_cast<uint32_t>(kChosenSlot.Load(base, s)));
        set(12);
        ClearMessage(ctx, base, s);
      } else if (r == 1 || r == 2) {
        kActiveSlot.Store(base, s, kChosenSlot.Load(base, s));
        ClearMessage(ctx, base, s);
        Question(ctx, base, s, 41, 10, 11);
        set(11);
      }
      break;
    }
    case 11: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        ClearMessage(ctx, base, s);
        set(a == 0 ? 1 : kLastState);
      }
      break;
    }
    case 12:
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      if (kManagerResult.Load(base, m) == 0) {
        CopyOperationWords(ctx, base, s);
        set(kLastState);
      } else {
        Question(ctx, base, s, 48, 10, 11);
        set(13);
      }
      break;
    case 13: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        set(15);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        Question(ctx, base, s, 29, 11, 10);
        set(14);
      }
      break;
    }
    case 14: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        ClearMessage(ctx, base, s);
        set(a == 0 ? 15 : kLastState);
      }
      break;
    }
    case 15:
      for (uint32_t i = 0; i < 6; ++i) StoreU8(base, s + kSlotInUse + i, 0);
      kProfileSaveState.Store(base, s, 0);
      kTaskFinished.Store(base, s, 0);
      kTaskKind.Store(base, s, 3);
      break;
    default:  // 16: done
      kTaskFinished.Store(base, s, 1);
      break;
  }
}
