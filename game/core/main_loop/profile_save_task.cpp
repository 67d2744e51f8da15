// The profile save task (storage task kind 3): the manager chooses a device and reads the
// profile content, the player chooses one of its three slots and names it on the keyboard,
// the in-memory profile is built into that slot and the whole content is written back. Also
// the slot descriptions the slot choice shows.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/main_loop/storage_messages.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "game/online/online_flow_object_fields.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace storage;

namespace {
constexpr auto G = main_game::kGame;
constexpr uint32_t kNameLength = 9;
constexpr uint32_t kWaitingModeReady = 0x100;
constexpr uint32_t kCountTotal = 0x8281FE68;
constexpr uint32_t kFormatTwoNumbers = 0x82016B1C;
constexpr uint32_t kFormatOneNumber = 0x82016B14;
constexpr uint32_t kNameListEntrySize = 68;
constexpr uint32_t kDescriptionSize = 1024;
constexpr uint32_t kEndState = 31;

bool SystemUiShown(const uint8_t* base) {
  return sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == 1;
}

bool OnlineReady(PPCContext& ctx, uint8_t* base) {
  return ppc::Call(ctx, base, sub_82208310, online_flow::kStorageTaskState).u32() != 0;
}

bool ParentWaits(const uint8_t* base, SystemRef s) {
  return kProfileStartState.Load(base, s) == 16 || kQuestionTaskState.Load(base, s) == 5 ||
         kProfileUpdateState.Load(base, s) == 15;
}

void EmptyAllSlots(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    CopyText(ctx, base, s + kSlotNames + 64 * i, image::kEmptyText, 64);
    StoreU8(base, s + kSlotInUse + i, 0);
    ToDisplayName(ctx, base, s, i, 69);
  }
}

// Reads the three slots from the manager's display-name records and the profile content.
void LoadSlots(PPCContext& ctx, uint8_t* base, SystemRef s) {
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t in_use = s + kSlotInUse + i, damaged = s + kSlotDamaged + i;
    StoreU8(base, in_use, 0);
    CopyText(ctx, base, s + kSlotNames + 64 * i, DisplayNameRecord(base, s, i), 64);
    if (NotEmpty(base, DisplayNameRecord(base, s, i))) {
      StoreU8(base, in_use, 1);
      StoreU8(base, damaged, 1);
      if (kSlotVersion.Load(base, SlotRecord(s, i)) == kProfileVersion) {
        if (ppc::Call(ctx, base, sub_821136B0, SlotRecord(s, i)).u32() != 0)
          StoreU8(base, damaged, 0);
      }
    }
    if (LoadU8(base, in_use) == 0) ToDisplayName(ctx, base, s, i, 69);
  }
}

void WaitingMode(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t on) {
  Manager(ctx, base, s, sub_823633F8, on);
}

// Drops the slot choice after the manager abandoned it.
void Abandon(PPCContext& ctx, uint8_t* base, SystemRef s) {
  kSlotChoiceOpen.Store(base, s, 0);
  ClearMessage(ctx, base, s);
  WaitingMode(ctx, base, s, 0);
}

void BuildAndWrite(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t name = frame.local();
  ppc::Call(ctx, base, sub_82361DD0, s + kTypedName, name, kNameLength);

  const int32_t slot = kChosenSlot.Load(base, s);
  kSlotCopy.Store(base, s, slot);
  ppc::Call(ctx, base, sub_821133E8, kProfileImageRecord, name, 0u);

  const uint32_t i = static_cast<uint32_t>(slot);
  std::memcpy(GuestToHost(base, SlotRecord(s, i).address()),
              GuestToHost(base, kActiveProfileSlot.address()), kProfileSlotSize);
  CopyText(ctx, base, s + kSlotNames + 64 * i, s + kTypedName, 64);
  const uint8_t was_in_use = LoadU8(base, s + kSlotInUse + i);
  StoreU8(base, s + kSlotInUse + i, 1);

  for (uint32_t k = 0; k < 3; ++k) {
    if (LoadU8(base, s + kSlotInUse + k) != 0) {
      CopyText(ctx, base, DisplayNameRecord(base, s, k), s + kSlotNames + 64 * k, 64);
    } else {
      StoreU8(base, s + kSlotNames + 64 * k, 0);
      StoreU8(base, DisplayNameRecord(base, s, k), 0);
    }
  }
  for (uint32_t k = 0; k < 3; ++k) {
    CopyText(ctx, base, s + kDisplayNameCopies + 64 * k, DisplayNameRecord(base, s, k), 64);
  }
  Manager(ctx, base, s, sub_823631C0, ContentName(base, s), s + kProfileContent, was_in_use, 1);
}

// Appends a UTF-16 text as UTF-8 to a description with the room that is left.
void AppendText16(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t text) {
  const uint32_t used = static_cast<uint32_t>(
      strnlen(reinterpret_cast<const char*>(GuestToHost(base, buffer)), kDescriptionSize));
  if (text == 0 || used + 1 >= kDescriptionSize) return;
  ppc::Call(ctx, base, sub_82361BD8, text, buffer + used, kDescriptionSize - used);
}

void AppendText8(uint8_t* base, uint32_t buffer, uint32_t text) {
  uint32_t used = static_cast<uint32_t>(
      strnlen(reinterpret_cast<const char*>(GuestToHost(base, buffer)), kDescriptionSize));
  for (uint32_t i = 0; used + 1 < kDescriptionSize; ++i, ++used) {
    const uint8_t c = LoadU8(base, text + i);
    if (c == 0) break;
    StoreU8(base, buffer + used, c);
  }
  StoreU8(base, buffer + used, 0);
}

void AppendLineFeed(uint8_t* base, uint32_t buffer) {
  StoreU8(base, buffer + kDescriptionSize - 1, 0);
  const uint8_t lf[2] = {10, 0};
  const uint32_t used = static_cast<uint32_t>(
      strnlen(reinterpret_cast<const char*>(GuestToHost(base, buffer)), kDescriptionSize));
  if (used + 1 < kDescriptionSize) std::memcpy(GuestToHost(base, buffer + used), lf, 2);
}

// _snprintf of a number pair or a single number into a 64-byte local, appended.
void AppendNumbers(PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t scratch,
                   uint32_t format, uint32_t a, uint32_t b) {
  ppc::Call(ctx, base, sub_8259DA78, scratch, 64u, format, a, b);
  StoreU8(base, scratch + 63, 0);
  AppendText8(base, buffer, scratch);
}
}  // namespace

// Profile save task. r3 = the storage record.
PPC_FUNC_IMPL(__imp__sub_8211CDD8) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t state = kProfileSaveState.Load(base, s);
  auto set = [&](uint32_t next) { kProfileSaveState.Store(base, s, next); };
  if (state > kEndState) {
    set(kEndState);
    return;
  }
  const ManagerRef m = ManagerOf(s);
  auto result = [&] { return kManagerResult.Load(base, m); };
  auto outcome = [&] { return kManagerOutcome.Load(base, m); };

  switch (state) {
    case 0:
      set(1);
      break;
    case 1:
      kBusy.Store(base, s, 0);
      if (OnlineReady(ctx, base)) {
        Manager(ctx, base, s, sub_82360620, 1);
        set(6);
      } else {
        set(2);
      }
      break;
    case 2:
      kBusy.Store(base, s, 1);
      Manager(ctx, base, s, sub_82363178);
      set(3);
      break;
    case 3: {
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      const uint32_t r = result();
      if (r == 0 || r == 2 || r == 3) {
        if (OnlineReady(ctx, base)) Manager(ctx, base, s, sub_82360680);
        set(6);
      } else if (r == 1) {
        set(4);
      } else if (r == 4) {
        EmptyAllSlots(ctx, base, s);
        set(13);
      }
      break;
    }
    case 4:
      ShowSlotMessage(ctx, base, s, 40, {66, 17});
      set(5);
      break;
    case 5: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        Manager(ctx, base, s, sub_82360620, 1);
        set(6);
      } else if (a == 1) {
        set(29);
      }
      break;
    }
    case 6:
      if (SystemUiShown(base)) break;
      if (kSkipQuestions.Load(base, s) == 0) {
        OpenContent(ctx, base, s, ContentName(base, s), 0, 0, 0);
        set(7);
      } else {
        ClearMessage(ctx, base, s);
        ppc::GuestStackFrame frame(ctx, base, 512);
        const uint32_t text = frame.local();
        ppc::Call(ctx, base, sub_8210D9F8, 256u, text, SlotText(base, s, 31), kMessageNumber.at(s));
        ToUtf8(ctx, base, text, s + kMessageText, kMessageTextSize);
        kMessageChanged.Store(base, s, 1);
        SetLabelSlots(ctx, base, s, {32, 17});
        Manager(ctx, base, s, sub_82360620, 0);
        set(9);
      }
      break;
    case 7: {
      kBusy.Store(base, s, sign_in::kSystemUiShown.Load(base, sign_in::kWatcher) == 0 ? 1 : 0);
      if (!PollManager(ctx, base, s) || SystemUiShown(base)) break;
      kBusy.Store(base, s, 0);
      if (Manager(ctx, base, s, sub_82360698) != 0) {
        Manager(ctx, base, s, sub_82360620, 0);
        StoreOperationWord(ctx, base, s);
      }
      const uint32_t r = result();
      if (outcome() == 1 && (r == 1 || r == 2)) {
        set(28);
      } else if (r == 0) {
        set(11);
      } else if (r == 1 || r == 2 || r == 7 || r == 11) {
        set(28);
      } else if (r == 3) {
        ShowSlotMessage(ctx, base, s, 43, {8});
        set(18);
      } else if (r == 9) {
        EmptyAllSlots(ctx, base, s);
        Manager(ctx, base, s, sub_823632E8, ContentName(base, s));
        set(8);
      }
      break;
    }
    case 8: {
      if (!PollManager(ctx, base, s)) break;
      const uint32_t r = result();
      if (r == 0) {
        set(13);
      } else if (r >= 1 && r <= 3) {
        set(outcome() == 0 ? 29 : 1);
      } else if (r == 11) {
        kProfileFollowUp.Store(base, s, 0);
        main_game::kProfileFollowUpFlag.Store(base, G, 0);
        set(outcome() == 2 ? 1 : 29);
      }
      break;
    }
    case 9: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ShowSlotMessage(ctx, base, s, 39, {10, 17});
        set(10);
      } else if (a == 1) {
        set(28);
      }
      break;
    }
    case 10: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0)
        ClearMessage(ctx, base, s);
      else if (a == 1)
        set(28);
      break;
    }
    case 11:
      kBusy.Store(base, s, 1);
      Manager(ctx, base, s, sub_82363248, ContentName(base, s), s + kProfileContent, 0, 1);
      set(12);
      break;
    case 12: {
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      if (outcome() == 1) {
        const uint32_t r = result();
        if (r == 1 || r == 3) {
          ShowSlotMessage(ctx, base, s, 43, {8});
          set(18);
        } else if (r == 2 || r == 9) {
          set(28);
        } else if (r == 8) {
          for (uint32_t i = 0; i < 3; ++i) {
            StoreU8(base, s + kSlotInUse + i, 1);
            StoreU8(base, s + kSlotDamaged + i, 1);
            ToDisplayName(ctx, base, s, i, 69);
          }
          kOperationWord16.Store(base, s, 0);
          kOperationWord20.Store(base, s, 0);
          set(13);
        }
      } else {
        LoadSlots(ctx, base, s);
        set(13);
      }
      break;
    }
    case 13: {
      const uint32_t newest = ppc::Call(ctx, base, sub_82106068, s).u32();
      kMenuValue.Store(base, s, newest);
      ppc::Call(ctx, base, sub_8211BEE0, s, newest);
      SetLabelSlots(ctx, base, s, {49, 50, 51});
      const bool parent =
          kProfileStartState.Load(base, s) == 16 || kQuestionTaskState.Load(base, s) == 5;
      ppc::Call(ctx, base, sub_82105C68, s, 3u, SlotText(base, s, parent ? 17 : 9));
      set(14);
      break;
    }
    case 14:
      WaitingMode(ctx, base, s, 1);
      set(15);
      break;
    case 15:
      if (kManagerBusyWord.Load(base, m) == kWaitingModeReady) set(19);
      break;
    case 16:
      set(kEndState);
      break;
    case 17:
      if (ManagerIdle(ctx, base, s)) {
        ClearMessage(ctx, base, s);
        set(1);
      }
      break;
    case 18:
      if (kAwaitingAnswer.Load(base, s) != 0) break;
      if (TakeAnswer(base, s) != kNoAnswer) {
        ClearMessage(ctx, base, s);
        set(28);
      }
      break;
    case 19: {
      if (kMessageChanged.Load(base, s) != 0) break;
      kSlotChoiceOpen.Store(base, s, 1);
      if (kManagerAbandon.Load(base, m) != 0) {
        Abandon(ctx, base, s);
        set(17);
        break;
      }
      const int32_t a = TakeAnswer(base, s);
      if (a >= 0 && a <= 2) {
        kChosenSlot.Store(base, s, a);
        kSlotChoiceOpen.Store(base, s, 0);
        ClearMessage(ctx, base, s);
        if (kActiveSlot.Load(base, s) == -1) {
          WaitingMode(ctx, base, s, 0);
          set(22);
        } else {
          set(20);
        }
      } else if (a == 3) {
        kSlotChoiceOpen.Store(base, s, 0);
        WaitingMode(ctx, base, s, 0);
        set(28);
      }
      break;
    }
    case 20: {
      if (kMessageChanged.Load(base, s) != 0) break;
      const uint32_t name = s + kSlotNames + 64 * static_cast<uint32_t>(kChosenSlot.Load(base, s));
      uint32_t default_text;
      if (!NotEmpty(base, name)) {
        default_text = LookUpText(ctx, base, kProfileKeyboardDefaultId);
      } else {
        ppc::Call(ctx, base, sub_82361D08, name, s + kKeyboardDefault, 64u);
        default_text = s + kKeyboardDefault;
      }
      const uint32_t title = LookUpText(ctx, base, kProfileKeyboardTitleId);
      const uint32_t description = LookUpText(ctx, base, kProfileKeyboardDescriptionId);
      OpenKeyboard(ctx, base, s, kNameLength, default_text, title, description,
                   kProfileKeyboardCallback);
      kKeyboardOpen.Store(base, s, 1);
      set(21);
      break;
    }
    case 21:
      if (kKeyboardClosed.Load(base, s) == 0) break;
      kKeyboardClosed.Store(base, s, 0);
      kKeyboardOpen.Store(base, s, 0);
      if (kManagerAbandon.Load(base, m) != 0) {
        Abandon(ctx, base, s);
        set(17);
      } else if (!NotEmpty(base, s + kTypedName)) {
        set(13);
      } else {
        WaitingMode(ctx, base, s, 0);
        set(22);
      }
      break;
    case 22:
      if (ManagerIdle(ctx, base, s)) {
        Manager(ctx, base, s, sub_82363348, 0, 0, 0);
        set(23);
      }
      break;
    case 23:
      if (ManagerIdle(ctx, base, s)) {
        kOperationWord16.Store(base, s, 0);
        kOperationWord20.Store(base, s, 0);
        kProfileFollowUp.Store(base, s, main_game::kProfileFollowUpFlag.Load(base, G) != 0 ? 1 : 0);
        set(24);
      }
      break;
    case 24:
      if (ManagerIdle(ctx, base, s)) {
        BuildAndWrite(ctx, base, s);
        set(25);
      }
      break;
    case 25: {
      if (!PollManager(ctx, base, s)) break;
      const uint32_t o = outcome();
      if (o == 1 || o == 2) {
        if (result() == 0) {
          set(29);
        } else {
          set(ppc::Call(ctx, base, sub_82362FA8).boolean() ? 1 : 29);
        }
      } else {
        kActiveSlot.Store(base, s, kChosenSlot.Load(base, s));
        if (kProfileFollowUp.Load(base, s) == 0) {
          set(kEndState);
        } else {
          kBusy.Store(base, s, 1);
          Manager(ctx, base, s, sub_82363348, 1, 1, 0);
          set(26);
        }
        ClearMessage(ctx, base, s);
      }
      break;
    }
    case 26: {
      if (!PollManager(ctx, base, s)) break;
      kBusy.Store(base, s, 0);
      const uint32_t o = outcome(), r = result();
      if (o == 1 && (r == 1 || r == 3)) {
        ShowSlotMessage(ctx, base, s, 45, {10, 11});
        main_game::kProfileFollowUpFlag.Store(base, G, 0);
        set(27);
      } else if (o == 0 && kManagerResult24.Load(base, m) == 1) {
        CopyOperationWords(ctx, base, s);
        set(kEndState);
      }
      kProfileFollowUp.Store(base, s, 0);
      break;
    }
    case 27: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0 || a == 1) {
        ClearMessage(ctx, base, s);
        set(a == 0 ? 1 : kEndState);
      }
      break;
    }
    case 28:
      set(ParentWaits(base, s) ? 29 : kEndState);
      break;
    case 29:
      ClearMessage(ctx, base, s);
      SetSlotTexts(ctx, base, s, 46, 29);
      SetLabelSlots(ctx, base, s, {10, 11});
      kMenuValue.Store(base, s, 1);
      set(30);
      break;
    case 30: {
      const int32_t a = TakeAnswer(base, s);
      if (a == 0) {
        ClearMessage(ctx, base, s);
        if (ParentWaits(base, s)) {
          main_game::kProfileFollowUpFlag.Store(base, G, 0);
          kProfileFollowUp.Store(base, s, 0);
        }
        set(kEndState);
      } else if (a == 1) {
        ClearMessage(ctx, base, s);
        set(1);
      }
      break;
    }
    default:  // 31: the end, repeated on every later call
      kBusy.Store(base, s, 0);
      kProfileStartState.Store(base, s, 17);
      kMessageTaskState.Store(base, s, 3);
      kQuestionTaskState.Store(base, s, 6);
      kProfileUpdateState.Store(base, s, 16);
      kTaskFinished.Store(base, s, 1);
      break;
  }
}

// Slot description: the fourth label, or the text for an empty, damaged or valid slot.
// r3 = the storage record, r4 = the slot (3 = the fourth button).
PPC_FUNC_IMPL(__imp__sub_8211BEE0) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t b = ctx.r4.u32;
  if (b == 3) {
    CopyText(ctx, base, s + kMessageText, s + kFourthLabel, kMessageTextSize);
    kMessageChanged.Store(base, s, 1);
  } else if (LoadU8(base, s + kSlotInUse + b) == 0) {
    ShowSlotText(ctx, base, s, 53);
  } else if (LoadU8(base, s + kSlotDamaged + b) != 0) {
    ShowSlotText(ctx, base, s, 52);
  } else {
    ppc::Call(ctx, base, sub_82118B10, s, b);
  }
}

// Full description of a valid slot: name, date, play time, counts and a number.
// r3 = the storage record, r4 = the slot.
PPC_FUNC_IMPL(__imp__sub_82118B10) {
  const SystemRef s(ctx.r3.u32);
  const uint32_t b = ctx.r4.u32;
  const SlotRef slot = SlotRecord(s, b);
  ppc::GuestStackFrame frame(ctx, base, kDescriptionSize + 64 + 11 * kNameListEntrySize);
  const uint32_t text = frame.local();
  const uint32_t scratch = frame.local(kDescriptionSize);
  const uint32_t names = frame.local(kDescriptionSize + 64);
  StoreU8(base, text, 0);

  ppc::Call(ctx, base, sub_821FD0C0, main_game::kFrontEndData, names);
  ppc::Call(ctx, base, sub_82111258, s, kSlotTimestamp.at(slot),
            static_cast<double>(kSlotDuration.Load(base, slot)));

  const uint32_t total = LoadU32(base, kCountTotal);
  AppendText16(ctx, base, text, SlotText(base, s, 54));
  AppendText8(base, text, s + kSlotNames + 64 * b);
  AppendLineFeed(base, text);
  AppendText16(ctx, base, text, SlotText(base, s, 55));
  AppendText16(ctx, base, text, s + kDateText);
  AppendLineFeed(base, text);
  AppendText16(ctx, base, text, SlotText(base, s, 56));
  AppendText16(ctx, base, text, s + kDurationText);
  AppendLineFeed(base, text);
  AppendText16(ctx, base, text, SlotText(base, s, 57));
  AppendNumbers(ctx, base, text, scratch, kFormatTwoNumbers, kSlotCountA.Load(base, slot), total);
  AppendText16(ctx, base, text, SlotText(base, s, 58));
  AppendNumbers(ctx, base, text, scratch, kFormatTwoNumbers, kSlotCountB.Load(base, slot), total);
  AppendText16(ctx, base, text, SlotText(base, s, 59));
  const uint32_t entry = kSlotNameIndex.Load(base, slot) - 1;
  if (entry < 11) AppendText8(base, text, names + kNameListEntrySize * entry + 4);
  AppendLineFeed(base, text);
  AppendText16(ctx, base, text, SlotText(base, s, 60));
  AppendNumbers(ctx, base, text, scratch, kFormatOneNumber, kSlotNumber.Load(base, slot), 0);

  CopyText(ctx, base, s + kMessageText, text, kMessageTextSize);
  kMessageChanged.Store(base, s, 1);
}

// Description refresh while the player moves between the slot buttons.
// r3 = the storage record, r4 = the highlighted button.
PPC_FUNC_IMPL(__imp__sub_8211F318) {
  if (kSlotChoiceOpen.Load(base, SystemRef(ctx.r3.u32)) == 0) return;
  sub_8211BEE0(ctx, base);
}
