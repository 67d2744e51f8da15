// Start values of the globals that the initialisers from 0x825C39E8 to 0x825C4500 set: single
// floats, a scaled integer, flag bytes, two static arrays of small sound objects and the
// construction of the audio system object.
#include "game/core/globals/initialiser_families.h"
#include "game/core/main_game_object.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
// `AudioSystemObject` (the audio manager) and the members its initialiser builds.
constexpr uint32_t kAudioSystemObject = main_game::kAudioManager;
constexpr uint32_t kVoiceArray = 0x8;   // 64 elements of 5232 bytes
constexpr uint32_t kMemberA = 0x51C48;  // built by its constructor
constexpr uint32_t kMemberB = 0x7E0C4;  // only its class table is set here
constexpr uint32_t kMemberC = 0x7E170;  // built by its constructor
constexpr uint32_t kMemberBTable = 0x82042344;
constexpr uint32_t kAudioSystemTable = 0x82043868;

// Sound objects of the two static arrays: +0 class table, +12 a flag byte.
constexpr uint32_t kSoundObjectTable = 0x8200ED6C;
constexpr uint32_t kSoundObjectFlag = 12;
constexpr uint32_t kArrayA = 0x82AAF9A0;  // 100 elements of 28 bytes
constexpr uint32_t kArrayB = 0x82AB1A64;  // 5 elements of 68 bytes
// An element of array B: two float triples at +20 and +32, four floats from +52.
constexpr uint32_t kTriples = 20;
constexpr uint32_t kScales = 52;

void ClearFlagAndSetTable(uint8_t* base, uint32_t element) {
  StoreByte(base, element + kSoundObjectFlag, 0);
  StoreWord(base, element, kSoundObjectTable);
}
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C39E8) { StoreProduct(base, 0x82A5C88C, 0x825F8318, 0x82039BA8); }
PPC_FUNC_IMPL(__imp__sub_825C3A28) { StoreQuotient(base, 0x82A5C880, 0x82000B34, 0x825F8320); }
PPC_FUNC_IMPL(__imp__sub_825C3A68) { StoreProduct(base, 0x82AA33D4, 0x825F8808, 0x82039EC8); }
PPC_FUNC_IMPL(__imp__sub_825C3AC8) { StoreDifference(base, 0x82AA33D8, 0x825F8860, 0x82039F98); }
PPC_FUNC_IMPL(__imp__sub_825C3B60) { StoreDifference(base, 0x82A66810, 0x825F8864, 0x82A66824); }
PPC_FUNC_IMPL(__imp__sub_825C3BE8) { StoreProduct(base, 0x82AA8BF8, 0x825F9128, 0x8203BEE4); }
PPC_FUNC_IMPL(__imp__sub_825C3C08) { StoreSum(base, 0x82AA8C14, 0x825F916C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C3C28) { StoreDifference(base, 0x82AA8C1C, 0x825F9180, 0x8203C7F8); }
PPC_FUNC_IMPL(__imp__sub_825C3C80) { StoreProduct(base, 0x82AA8BF4, 0x825F9184, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C3CC0) { StoreDifference(base, 0x82AA54C0, 0x825F9184, 0x82AA8BF0); }
PPC_FUNC_IMPL(__imp__sub_825C3CE0) { StoreQuotient(base, 0x82AA54D4, 0x82000B34, 0x825F9194); }
PPC_FUNC_IMPL(__imp__sub_825C3D50) { StoreDifference(base, 0x82AA54D0, 0x825F900C, 0x825F9010); }
PPC_FUNC_IMPL(__imp__sub_825C3DF0) { StoreProduct(base, 0x82AB1A60, 0x825FB708, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C3EE8) { StoreQuotient(base, 0x82AB11D0, 0x82000B34, 0x825FB774); }
// The audio system object: its voice array and first member, the class tables, then its last
// member, whose constructor's answer is this initialiser's.
PPC_FUNC_IMPL(__imp__sub_825C3F68) {
  rex::ppc::Call(ctx, base, sub_822CBE40, kAudioSystemObject + kVoiceArray);
  rex::ppc::Call(ctx, base, sub_822D08B0, kAudioSystemObject + kMemberA);
  StoreWord(base, kAudioSystemObject + kMemberB, kMemberBTable);
  StoreWord(base, kAudioSystemObject, kAudioSystemTable);
  rex::ppc::Call(ctx, base, sub_822D0960, kAudioSystemObject + kMemberC);
}
PPC_FUNC_IMPL(__imp__sub_825C4078) { StoreByteEvery(base, 0x82AB136C, 352, 6, 0); }
PPC_FUNC_IMPL(__imp__sub_825C41B8) {
  for (uint32_t k = 0; k < 100; ++k) ClearFlagAndSetTable(base, kArrayA + 28 * k);
}
// Each element: flag, class table, its two triples through their element function, then four
// floats of one.
PPC_FUNC_IMPL(__imp__sub_825C4348) {
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t element = kArrayB + 68 * k;
    ClearFlagAndSetTable(base, element);
    ConstructArray(ctx, base, element + kTriples, 12, 2, 0x822A0000);
    FillFloat(base, element + kScales, 4, 0x82000B34);
  }
}
PPC_FUNC_IMPL(__imp__sub_825C4408) { StoreSum(base, 0x82AB1E20, 0x8268E53C, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C4448) { StoreDifference(base, 0x82AB1E0C, 0x8268E554, 0x820439F8); }
PPC_FUNC_IMPL(__imp__sub_825C4468) { CopyFloat(base, 0x82AB1E04, 0x8268E55C); }
PPC_FUNC_IMPL(__imp__sub_825C44C0) { StoreDifference(base, 0x82AB1E00, 0x8268E554, 0x82AB1E14); }
PPC_FUNC_IMPL(__imp__sub_825C4500) {
  StoreWord(base, 0x82AB1E10, rex::LoadU32(base, 0x8268E568) << 2);
}
