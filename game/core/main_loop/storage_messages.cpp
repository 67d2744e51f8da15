// Work shared by the storage tasks: message block, texts, manager polling and strings.
#include "game/core/main_loop/storage_messages.h"

#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace storage {

uint32_t SlotText(const uint8_t* base, SystemRef s, uint32_t slot) {
  return LoadU32(base, s + kTextTableSlots + 4 * slot);
}

uint32_t LookUpText(PPCContext& ctx, uint8_t* base, uint32_t id) {
  return ppc::Call(ctx, base, sub_8210FCF8, kTextTable, id).u32();
}

void ClearMessage(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::Call(ctx, base, sub_82105D30, s);
}

void SetText(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t a, uint32_t b, uint32_t c) {
  ppc::Call(ctx, base, sub_82105918, s, a, b, c);
}

void SetSlotTexts(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t first, uint32_t second) {
  SetText(ctx, base, s, SlotText(base, s, first), SlotText(base, s, second));
}

void SetLabels(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t a, uint32_t b, uint32_t c,
               uint32_t d) {
  ppc::Call(ctx, base, sub_82105B30, s, a, b, c, d);
}

void SetLabelSlots(PPCContext& ctx, uint8_t* base, SystemRef s,
                   std::initializer_list<uint32_t> slots) {
  uint32_t texts[4] = {0, 0, 0, 0};
  uint32_t i = 0;
  for (uint32_t slot : slots) {
    if (i < 4) texts[i++] = SlotText(base, s, slot);
  }
  SetLabels(ctx, base, s, texts[0], texts[1], texts[2], texts[3]);
}

void ToUtf8(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t dest, uint32_t size) {
  StoreU8(base, dest, 0);
  if (text == 0) return;
  ppc::Call(ctx, base, sub_82361BD8, text, dest, size);
}

void ShowSlotText(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t slot) {
  ToUtf8(ctx, base, SlotText(base, s, slot), s + kMessageText, kMessageTextSize);
  kMessageChanged.Store(base, s, 1);
}

int32_t TakeAnswer(uint8_t* base, SystemRef s) {
  if (kAwaitingAnswer.Load(base, s) != 0) return kNoAnswer;
  const int32_t answer = kChosenButton.Load(base, s);
  kChosenButton.Store(base, s, kNoAnswer);
  return answer;
}

bool ManagerIdle(PPCContext& ctx, uint8_t* base, SystemRef s) {
  return Manager(ctx, base, s, sub_82362F20) != 0;
}

bool PollManager(PPCContext& ctx, uint8_t* base, SystemRef s) {
  if (Manager(ctx, base, s, sub_82362FC0) != 0) {
    ppc::Call(ctx, base, sub_82105E78, s);
  }
  return ManagerIdle(ctx, base, s);
}

void OpenContent(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t name, uint32_t r5,
                 uint32_t r6, uint32_t r7) {
  const ManagerRef m = ManagerOf(s);
  ppc::CallVirtualSlot(ctx, base, m.address(), kManagerContentSlot, name, r5, r6, r7);
}

uint32_t ContentName(const uint8_t* base, SystemRef s) {
  return LoadU32(base, kContentNameAddr.Load(base, s));
}

uint32_t DisplayNameRecord(const uint8_t* base, SystemRef s, uint32_t i) {
  return LoadU32(base, s + kDisplayNameAddrs + 4 * i);
}

void CopyOperationWords(PPCContext& ctx, uint8_t* base, SystemRef s) {
  const uint32_t op = Manager(ctx, base, s, sub_82363B18);
  kOperationWord16.Store(base, s, LoadU32(base, op + 16));
  kOperationWord20.Store(base, s, LoadU32(base, op + 20));
}

void StoreOperationWord(PPCContext& ctx, uint8_t* base, SystemRef s) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t word = frame.local();
  StoreU32(base, word, 0);
  Manager(ctx, base, s, sub_82363B30, word);
  Manager(ctx, base, s, sub_82363B20, LoadU32(base, word));
}

bool NotEmpty(const uint8_t* base, uint32_t text) { return LoadU8(base, text) != 0; }

void CopyText(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  ppc::Call(ctx, base, sub_8259D2A0, dest, src, count);
}

void OpenKeyboard(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t length,
                  uint32_t default_text, uint32_t title, uint32_t description, uint32_t callback) {
  ppc::Call(ctx, base, sub_8210D978, main_game::kGame + main_game::kKeyboardRequest, 0x30000064u,
            length, default_text, title, description, callback, s);
}

void AskQuestion(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text,
                 std::initializer_list<uint32_t> buttons) {
  ShowSlotText(ctx, base, s, text);
  SetLabelSlots(ctx, base, s, buttons);
  kMessageChanged.Store(base, s, 1);
}

void ShowSlotMessage(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text,
                     std::initializer_list<uint32_t> buttons) {
  ClearMessage(ctx, base, s);
  ShowSlotText(ctx, base, s, text);
  SetLabelSlots(ctx, base, s, buttons);
}

void ToDisplayName(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t i, uint32_t slot) {
  ppc::Call(ctx, base, sub_82361BD8, SlotText(base, s, slot), DisplayNameRecord(base, s, i), 64u);
}

}  // namespace storage
