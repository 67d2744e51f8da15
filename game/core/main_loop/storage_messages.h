// Work shared by the storage tasks: the message block the menus show and answer, the texts of
// `StorageTextTable`, polling the `StorageManager` and the C runtime's string routines.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/core/storage_system.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"

namespace storage {

using main_game::kTextTable;  // `TextTableObject`
constexpr int32_t kNoAnswer = -1;

// The console keyboard of the profile tasks: id strings of its texts and its callback.
constexpr uint32_t kProfileKeyboardDescriptionId = 0x82013008;
constexpr uint32_t kProfileKeyboardTitleId = 0x82012FEC;
constexpr uint32_t kProfileKeyboardDefaultId = 0x82013028;
constexpr uint32_t kProfileKeyboardCallback = 0x82106160;

// The UTF-16 text address in slot `slot` of `StorageTextTable` (0 when the slot has none).
uint32_t SlotText(const uint8_t* base, SystemRef s, uint32_t slot);
// The UTF-16 text of an id string of the game image (0 when there is none).
uint32_t LookUpText(PPCContext& ctx, uint8_t* base, uint32_t id);
// Clears the message block.
void ClearMessage(PPCContext& ctx, uint8_t* base, SystemRef s);
// Sets the message text from up to three UTF-16 texts (0 = none).
void SetText(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t a, uint32_t b = 0,
             uint32_t c = 0);
// Sets the message text from one slot's text, or one slot's, a blank line and another's.
void SetSlotTexts(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t first, uint32_t second);
// Sets up to four labels from UTF-16 texts (0 = empty).
void SetLabels(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t a, uint32_t b = 0,
               uint32_t c = 0, uint32_t d = 0);
// Sets the labels from the texts of the given slots, in order; the others are empty.
void SetLabelSlots(PPCContext& ctx, uint8_t* base, SystemRef s,
                   std::initializer_list<uint32_t> slots);
// Puts the text of one slot into the message text as UTF-8 and marks the message changed.
void ShowSlotText(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t slot);
// Shows one slot's text as a question with the labels of the given slots and marks the
// message changed.
void AskQuestion(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text,
                 std::initializer_list<uint32_t> buttons);
// Clears the message block, then shows one slot's text with the labels of the given slots.
void ShowSlotMessage(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t text,
                     std::initializer_list<uint32_t> buttons);
// Puts the text of one slot into the manager's display-name record of profile slot i.
void ToDisplayName(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t i, uint32_t slot);
// Puts a UTF-16 text into a UTF-8 buffer (emptied first; left empty when the text is 0).
void ToUtf8(PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t dest, uint32_t size);
// Takes the player's answer: kNoAnswer while the menus have not taken the buttons or no
// button has been chosen; a taken answer is reset.
int32_t TakeAnswer(uint8_t* base, SystemRef s);
// Copies the manager's message when it has a new one; true when the manager is idle.
bool PollManager(PPCContext& ctx, uint8_t* base, SystemRef s);
// True when the manager is idle.
bool ManagerIdle(PPCContext& ctx, uint8_t* base, SystemRef s);
// Calls a manager routine with r3 = the manager and the further arguments from r4; returns r3.
template <typename... Args>
uint32_t Manager(PPCContext& ctx, uint8_t* base, SystemRef s, PPCFunc* routine, Args... args) {
  return rex::ppc::Call(ctx, base, routine, ManagerOf(s), args...).u32();
}
// The manager's virtual method that opens the profile content.
void OpenContent(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t name, uint32_t r5,
                 uint32_t r6, uint32_t r7);
// The address of the content display name (word 0 of the manager's content name record).
uint32_t ContentName(const uint8_t* base, SystemRef s);
// The address of the manager's display-name record of slot i.
uint32_t DisplayNameRecord(const uint8_t* base, SystemRef s, uint32_t i);
// Copies words +16 and +20 of the manager's current-operation record into the storage record.
void CopyOperationWords(PPCContext& ctx, uint8_t* base, SystemRef s);
// Moves the word of the current operation into the manager's word +204.
void StoreOperationWord(PPCContext& ctx, uint8_t* base, SystemRef s);
// True when the first byte of a text is not zero.
bool NotEmpty(const uint8_t* base, uint32_t text);
// C runtime strncpy over guest memory.
void CopyText(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count);
// Opens the console keyboard for the typed name of a profile task.
void OpenKeyboard(PPCContext& ctx, uint8_t* base, SystemRef s, uint32_t length,
                  uint32_t default_text, uint32_t title, uint32_t description, uint32_t callback);

}  // namespace storage
